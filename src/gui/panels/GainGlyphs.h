#pragma once

#include <QPixmap>
#include <QString>
#include <array>

#include "blocks/Mixersunit.h"

class QToolButton;

namespace vqm::gui {

// The three gain glyphs (zero, one, other) as one refresh of the glyph buttons uses them:
// each file read once from the start directory. A file that is missing or unreadable
// gets a drawn stand-in of the same colour and shape, so a button never keeps the colour
// of a value it no longer has.
class GainGlyphs {
public:
    explicit GainGlyphs(const QString& startDirectory);

    const QPixmap& Of(vqm::GainGlyph glyph) const;
    // Whether the glyph came from its file rather than the stand-in.
    bool FromFile(vqm::GainGlyph glyph) const;
    void Show(QToolButton* button, vqm::GainGlyph glyph) const;

    static QPixmap Drawn(vqm::GainGlyph glyph);

private:
    std::array<QPixmap, 3> pixmaps_;
    std::array<bool, 3> fromFile_{};
};

// A 12 x 12 flat glyph button of the mixer and bass-management panels.
QToolButton* MakeGlyphButton(QWidget* parent, const QString& name, int x, int y);

}  // namespace vqm::gui
