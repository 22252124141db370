// The mixer panel: cells opening the gain window, the output lists carrying their channel
// into it, glyphs following the register image, the lists' refresh and its exception
// while the user is choosing, and the two views.

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "TestHarness.h"
#include "app/Mainunit.h"
#include "blocks/Mixersunit.h"
#include "panels/GainGlyphs.h"
#include "regimage/Configdataunit.h"
#include "windows/GainForm.h"

using namespace vqm::gui;

namespace {

TGainForm& Form(TestApp& app) { return *app.Main().GainForm(); }
QString GainText(TestApp& app, const QString& name) {
    return Form(app).findChild<QLineEdit*>(name)->text();
}
void SetRegister(TestApp& app, int sub, std::vector<uint8_t> bytes) {
    bytes.resize(app.Main().Image().GetRegisterSize(sub), 0);
    app.Main().Image().SetRegister(sub, bytes);
}
int Glyph(TestApp& app, const QString& button) {
    return app.Find<QToolButton>(button)->property("gainGlyph").toInt();
}
int G(vqm::GainGlyph g) { return static_cast<int>(g); }
QComboBox* List(TestApp& app, const QString& name) { return app.Find<QComboBox>(name); }
// The user steps a closed list one item down with the keyboard.
void ChooseNext(QComboBox* list) { QTest::keyClick(list, Qt::Key_Down); }

}  // namespace

class MixerTest : public QObject {
    Q_OBJECT
  private slots:
    void everyCellAndListExistsInsideThePanel() {
        TestApp app;
        app.Find<QPushButton>("MixersuiButton")->click();
        auto* panel = app.Find<QFrame>("PanelMixer");
        for (int n = 1; n <= 8; ++n)
            for (int k = 1; k <= 8; ++k)
                QVERIFY(panel->findChild<QToolButton*>(QStringLiteral("DAP%1Ch%2SpeedButton").arg(n).arg(k)));
        QVERIFY(panel->findChild<QComboBox*>("PWM8DAPcsuiComboBox"));
        QVERIFY(!panel->findChild<QComboBox*>("PWM6DAPcsuiComboBox"));
        QCOMPARE(List(app, "PWM1DAPasuiComboBox")->currentText(), QString("DAP Ch1  "));
        QCOMPARE(List(app, "PWM1DAPasuiComboBox")->itemText(7), QString("DAP Ch8  "));
        QVERIFY(app.Find<QGroupBox>("MixerBlankGroupBox")->isHidden());
    }

    void inputCellOpensItsRegisterFocusedOnItsWord() {
        TestApp app;
        app.Find<QPushButton>("MixersuiButton")->click();
        app.ClearTrace();
        app.Find<QToolButton>("DAP3Ch5SpeedButton")->click();
        QVERIFY(Form(app).isVisible());
        QCOMPARE(GainText(app, "Address"), QString("43"));
        QCOMPARE(GainText(app, "Description1"), QString("r_A_to_ipmix[3]"));
        QCOMPARE(GainText(app, "Description8"), QString("r_H_to_ipmix[3]"));
        auto* focused = Form(app).findChild<QLineEdit*>("FloatEdit5");
        QCOMPARE(Form(app).focusWidget(), focused);
        QCOMPARE(focused->selectedText(), focused->text());
        QVERIFY(app.Writes().isEmpty());
    }

    void choosingAChannelReopensTheRegisterAndWritesOnlyOnApply() {
        TestApp app;
        SetRegister(app, 0xB0, {0x00, 0x80, 0x00, 0x00, 0x10, 0x40, 0x00, 0x00, 0x20, 0, 0, 0});
        app.Main().RefreshControlsFromImage();
        QComboBox* list = List(app, "PWM7DAPbsuiComboBox");
        QCOMPARE(list->currentIndex(), 1);
        list->setCurrentIndex(4);  // as a refresh would: nothing opens
        QVERIFY(Form(app).isHidden());
        app.ClearTrace();
        ChooseNext(list);
        QCOMPARE(list->currentText(), QString("DAP Ch6  "));
        QVERIFY(Form(app).isVisible());
        QCOMPARE(GainText(app, "Address"), QString("b0"));
        QVERIFY(Form(app).findChild<QGroupBox*>("GainValueGroupBox3")->isVisible());
        QVERIFY(!Form(app).findChild<QGroupBox*>("GainValueGroupBox4")->isVisible());
        QCOMPARE(GainText(app, "Byte1Edit2"), QString("50"));
        QCOMPARE(GainText(app, "Byte2Edit2"), QString("40"));
        QCOMPARE(GainText(app, "Description2"), QString("sel op1-8 and Mix to Y"));
        QCOMPARE(Form(app).focusWidget(), Form(app).findChild<QLineEdit*>("FloatEdit2"));
        QVERIFY(app.Writes().isEmpty());
        QCOMPARE(app.Main().Image().GetRegister(0xB0)[4], uint8_t{0x10});

        Form(app).findChild<QPushButton*>("ApplyBitBtn")->click();
        QCOMPARE(app.Writes().value(0), QString("b0:00 80 00 00 50 40 00 00 20 00 00 00"));
    }

    void glyphsAndListsFollowTheImage() {
        struct Row {
            const char* button;
            int sub;
            int offset;
            std::vector<uint8_t> word;
            vqm::GainGlyph glyph;
        };
        const std::vector<Row> rows = {
            {"DAP1Ch1SpeedButton", 0x41, 0, {0x00, 0x80, 0x00, 0x00}, vqm::GainGlyph::One},
            {"DAP1Ch2SpeedButton", 0x41, 4, {0x00, 0x00, 0x00, 0x00}, vqm::GainGlyph::Zero},
            {"DAP1Ch3SpeedButton", 0x41, 8, {0x00, 0x40, 0x00, 0x00}, vqm::GainGlyph::Other},
            // In the input mixer the top bits belong to the gain.
            {"DAP1Ch4SpeedButton", 0x41, 12, {0x10, 0x80, 0x00, 0x00}, vqm::GainGlyph::Other},
            // In the output mapping they select the channel and do not count.
            {"PWM1DAPCHaSpeedButton", 0xAA, 0, {0x30, 0x80, 0x00, 0x00}, vqm::GainGlyph::One},
            {"PWM1DAPCHbSpeedButton", 0xAA, 4, {0x30, 0x00, 0x00, 0x00}, vqm::GainGlyph::Zero},
            {"BassManCh7EQ2InlineButton", 0x4D, 0, {0x00, 0x40, 0x00, 0x00}, vqm::GainGlyph::Other},
        };
        TestApp app;
        for (const Row& r : rows) {
            std::vector<uint8_t> reg(app.Main().Image().GetRegisterSize(r.sub));
            const auto stored = app.Main().Image().GetRegister(r.sub);
            std::copy(stored.begin(), stored.begin() + static_cast<long>(reg.size()), reg.begin());
            std::copy(r.word.begin(), r.word.end(), reg.begin() + r.offset);
            app.Main().Image().SetRegister(r.sub, reg);
        }
        SetRegister(app, 0xAB, {0x90, 0x80, 0, 0});
        app.Main().RefreshMixerButtons();
        app.Main().RefreshControlsFromImage();
        for (const Row& r : rows) QCOMPARE(Glyph(app, r.button), G(r.glyph));
        QCOMPARE(List(app, "PWM1DAPasuiComboBox")->currentText(), QString("DAP Ch4  "));
        QCOMPARE(List(app, "PWM2DAPasuiComboBox")->currentText(), QString("DAP Ch1  "));
        QVERIFY(!app.Find<QToolButton>("DAP1Ch1SpeedButton")->icon().isNull());

        // A later change shows at the next refresh.
        SetRegister(app, 0x41, {0, 0, 0, 0});
        app.Main().RefreshMixerButtons();
        QCOMPARE(Glyph(app, "DAP1Ch1SpeedButton"), G(vqm::GainGlyph::Zero));
    }

    void aMissingGlyphFileIsDrawnInstead() {
        TestApp app(TestApp::Without("GreenMultiply.BMP"));
        const GainGlyphs glyphs(app.Dir());
        QVERIFY(!glyphs.FromFile(vqm::GainGlyph::One));
        QVERIFY(glyphs.FromFile(vqm::GainGlyph::Zero));
        QVERIFY(!glyphs.Of(vqm::GainGlyph::One).isNull());
        SetRegister(app, 0x41, {0x00, 0x80, 0x00, 0x00});
        app.Main().RefreshMixerButtons();
        QCOMPARE(Glyph(app, "DAP1Ch1SpeedButton"), G(vqm::GainGlyph::One));
        QVERIFY(!app.Find<QToolButton>("DAP1Ch1SpeedButton")->icon().isNull());
    }

    void aPollLeavesTheListsAloneWhileThePanelIsUp() {
        TestApp app;
        app.Find<QAction>("AutomaticFsDetection")->trigger();
        app.Find<QPushButton>("MixersuiButton")->click();
        QComboBox* list = List(app, "PWM3DAPasuiComboBox");
        const int fromImage = list->currentIndex();
        ChooseNext(list);
        const int chosen = list->currentIndex();
        QVERIFY(chosen != fromImage);
        app.Main().FsPollTimerTimer();
        QCOMPARE(list->currentIndex(), chosen);

        // Another panel up: the poll brings the list back to the image.
        app.Find<QPushButton>("TonesuiButton")->click();
        ChooseNext(list);
        app.Main().FsPollTimerTimer();
        QCOMPARE(list->currentIndex(), fromImage);
    }

    void viewButtonsBringTheirGroupToTheFront() {
        TestApp app;
        auto* panel = app.Find<QFrame>("PanelMixer");
        auto* input = app.Find<QGroupBox>("MixerInputGroupBox");
        auto* output = app.Find<QGroupBox>("MixerOutputGroupBox");
        const QPoint inside = input->geometry().topLeft() + QPoint(2, 2);
        app.Find<QPushButton>("MixerOutputsuiButton")->click();
        QCOMPARE(panel->childAt(inside), output);
        app.Find<QPushButton>("MixerInputsuiButton")->click();
        QCOMPARE(panel->childAt(inside), input);
    }
};

QTEST_MAIN(MixerTest)
#include "tst_mixer.moc"
