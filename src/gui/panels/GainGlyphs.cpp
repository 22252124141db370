#include "panels/GainGlyphs.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QPen>
#include <QToolButton>

#include "widgets/PixelIcon.h"

namespace vqm::gui {

namespace {

constexpr int kGlyphSize = 12;

std::size_t Slot(vqm::GainGlyph glyph) { return static_cast<std::size_t>(glyph); }

QColor ColourOf(vqm::GainGlyph glyph) {
    switch (glyph) {
        case vqm::GainGlyph::Zero:
            return QColor(0xFF, 0x30, 0x30);
        case vqm::GainGlyph::One:
            return QColor(0x20, 0xE0, 0x20);
        case vqm::GainGlyph::Other:
            break;
    }
    return QColor(0x40, 0xA0, 0xFF);
}

}  // namespace

GainGlyphs::GainGlyphs(const QString& startDirectory) {
    for (vqm::GainGlyph g : {vqm::GainGlyph::Zero, vqm::GainGlyph::One, vqm::GainGlyph::Other}) {
        const QString name = QDir(startDirectory).filePath(vqm::TMixers::GlyphFileName(g));
        // Only a regular file is read: opening a named pipe would wait for a writer forever.
        QPixmap file = QFileInfo(name).isFile() ? QPixmap(name) : QPixmap();
        fromFile_[Slot(g)] = !file.isNull();
        pixmaps_[Slot(g)] = file.isNull() ? Drawn(g) : file;
    }
}

const QPixmap& GainGlyphs::Of(vqm::GainGlyph glyph) const { return pixmaps_[Slot(glyph)]; }

bool GainGlyphs::FromFile(vqm::GainGlyph glyph) const { return fromFile_[Slot(glyph)]; }

void GainGlyphs::Show(QToolButton* button, vqm::GainGlyph glyph) const {
    button->setIcon(PixelIcon(Of(glyph)));
    // Tests and the legend read what a button shows from here.
    button->setProperty("gainGlyph", static_cast<int>(glyph));
}

QPixmap GainGlyphs::Drawn(vqm::GainGlyph glyph) {
    QPixmap pm(kGlyphSize, kGlyphSize);
    pm.fill(QColor(0x00, 0x00, 0x80));
    QPainter p(&pm);
    p.setPen(QPen(ColourOf(glyph), 2));
    p.drawLine(2, 2, kGlyphSize - 3, kGlyphSize - 3);
    p.drawLine(2, kGlyphSize - 3, kGlyphSize - 3, 2);
    return pm;
}

QToolButton* MakeGlyphButton(QWidget* parent, const QString& name, int x, int y) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setGeometry(x, y, kGlyphSize, kGlyphSize);
    button->setIconSize(QSize(kGlyphSize, kGlyphSize));
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    button->setProperty("gainGlyph", -1);
    return button;
}

}  // namespace vqm::gui
