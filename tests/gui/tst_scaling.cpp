// Run at scale factor 2 (CTest sets QT_SCALE_FACTOR): the glyphs and the bass-management
// diagram reach the screen at its own resolution, not as blurred enlargements of their
// 1x pixels.

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QToolButton>

#include "TestHarness.h"
#include "app/Mainunit.h"
#include "widgets/PictureWidget.h"

using namespace vqm::gui;

namespace {

QSet<QRgb> Colours(const QImage& image) {
    QSet<QRgb> out;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) out.insert(rgb.pixel(x, y));
    return out;
}

}  // namespace

class ScalingTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (qgetenv("QT_SCALE_FACTOR").toDouble() < 2.0) QSKIP("needs QT_SCALE_FACTOR=2");
    }

    void glyphButtonsShowTheGlyphsPixelsOnly() {
        // Enlarged by whole pixels, a glyph keeps the colours of its file; a smoothed one
        // adds blends of them along every edge.
        TestApp app;
        app.Main().show();
        app.Find<QPushButton>("BassMansuiButton")->click();
        QApplication::processEvents();
        auto* button = app.Find<QToolButton>("BassManCh1toCh8MixButton");
        QVERIFY(button && button->isVisible());
        const QImage shown = button->grab().toImage();
        QCOMPARE(shown.devicePixelRatio(), 2.0);
        QCOMPARE(shown.size(), QSize(24, 24));
        const int glyph = button->property("gainGlyph").toInt();
        const char* const files[] = {"RedMultiply.BMP", "GreenMultiply.BMP", "BlueMultiply.BMP"};
        QVERIFY(glyph >= 0 && glyph < 3);
        const QImage file(app.Path(files[glyph]));
        QVERIFY(!file.isNull());
        const QSet<QRgb> extra = Colours(shown) - Colours(file);
        QVERIFY2(extra.isEmpty(), qPrintable(QStringLiteral("%1 colours not in the glyph file").arg(extra.size())));
    }

    void theDiagramIsTheLargePictureOneToOne() {
        TestApp app;
        app.Main().show();
        app.Find<QPushButton>("BassMansuiButton")->click();
        QApplication::processEvents();
        auto* picture = app.Find<PictureWidget>("BassManagementImage");
        QVERIFY(picture && picture->hasPicture());
        const QImage shown = picture->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage large = QImage(app.Path("VQM7740BassMan8Ch@2x.jpg")).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(large.size(), QSize(880, 600));
        QCOMPARE(shown.size(), large.size());
        // The buttons on top of it are not in a grab of the picture alone.
        QVERIFY(shown == large);
    }
};

QTEST_MAIN(ScalingTest)
#include "tst_scaling.moc"
