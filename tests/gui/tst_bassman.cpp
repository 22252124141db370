// The bass-management panel: routing buttons opening the gain window, the jumps into the
// EQ and mixer panels, the presets list and the channel-mode step.

#include <QComboBox>
#include <QDir>
#include <functional>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "TestHarness.h"
#include "app/Mainunit.h"
#include "link/SimulatedDevice.h"
#include "regimage/Configdataunit.h"
#include "widgets/PictureWidget.h"
#include "widgets/RadioGroup.h"
#include "windows/GainForm.h"

using namespace vqm::gui;

namespace {

TGainForm& Form(TestApp& app) { return *app.Main().GainForm(); }
QString GainText(TestApp& app, const QString& name) {
    return Form(app).findChild<QLineEdit*>(name)->text();
}
QComboBox* Presets(TestApp& app) { return app.Find<QComboBox>("BassMansuiComboBox"); }

// The writes between the mute and the unmute of a preset load.
QStringList LoadTrace(TestApp& app, const std::function<void()>& act) {
    app.ClearTrace();
    act();
    return app.Writes();
}

}  // namespace

class BassManTest : public QObject {
    Q_OBJECT
  private slots:
    void routeButtonOpensItsOneWord() {
        TestApp app;
        app.Find<QPushButton>("BassMansuiButton")->click();
        app.ClearTrace();
        app.Find<QToolButton>("BassManCh7toCh1and2MixButton")->click();
        QVERIFY(Form(app).isVisible());
        QCOMPARE(Form(app).size(), QSize(471, 193));
        QCOMPARE(GainText(app, "Description1"), QString("r_ipmix_7_to_Ch01"));
        QCOMPARE(GainText(app, "Address"), QString("4b"));
        auto* first = Form(app).findChild<QLineEdit*>("FloatEdit1");
        QCOMPARE(Form(app).focusWidget(), first);
        QCOMPARE(first->selectedText(), first->text());
        QVERIFY(app.Writes().isEmpty());
    }

    void eqButtonSelectsTheBiquadAndShowsTheEqPanel() {
        TestApp app;
        app.Find<QPushButton>("BassMansuiButton")->click();
        app.Find<QPushButton>("EQDAPCh8EQ5BitBtn")->click();
        QCOMPARE(app.Find<RadioGroup>("EQDAPCHRadioGroup")->itemIndex(), 7);
        QCOMPARE(app.Find<RadioGroup>("EQEQRadioGroup")->itemIndex(), 2);
        QVERIFY(!app.Find<QFrame>("PanelBiquad")->isHidden());
        QVERIFY(app.Find<QFrame>("PanelBassManagement")->isHidden());
    }

    void mixerButtonsShowTheMixerPanelWithTheirView() {
        TestApp app;
        app.Find<QPushButton>("BassMansuiButton")->click();
        app.Find<QPushButton>("OutputMixerBitBtn")->click();
        auto* panel = app.Find<QFrame>("PanelMixer");
        QVERIFY(!panel->isHidden());
        const QPoint inside = app.Find<QGroupBox>("MixerInputGroupBox")->geometry().topLeft() +
                              QPoint(2, 2);
        QCOMPARE(panel->childAt(inside), app.Find<QGroupBox>("MixerOutputGroupBox"));
    }

    void presetIsLoadedBetweenMuteAndUnmute() {
        TestApp app;
        app.Main().Image().SetRegister(0x0F, std::vector<uint8_t>{0x04});
        const QStringList trace = LoadTrace(app, [&] {
            Presets(app)->setCurrentIndex(1);
            QTest::keyClick(Presets(app), Qt::Key_Down);  // the user picks item 2
        });
        QCOMPARE(Presets(app)->currentText(), QString("Bass Management 3"));
        // The file's records in its order, each sent once, inside the mute.
        QCOMPARE(trace.first(), QString("0f:ff"));
        QCOMPARE(trace.mid(1, 3),
                 (QStringList{"49:00 40 00 00", "4a:00 40 00 00", "4b:00 5a 82 79"}));
        const qsizetype unmute = trace.indexOf("0f:00");
        QVERIFY(unmute > 8);
        QCOMPARE(trace.count("0f:ff"), 1);
        QCOMPARE(app.Main().Image().GetRegister(0x0F)[0], uint8_t{0x00});
        QCOMPARE(app.Main().Image().GetRegister(0x4B)[1], uint8_t{0x5A});
    }

    // A preset the start directory lacks ends unmuted as before, and the message line says
    // it could not be read instead of the choice passing for a load.
    void missingPresetSaysSoOnTheMessageLine() {
        TestApp app(TestApp::Without("VQM7740BassManTwo.cfg"));
        const QStringList trace = LoadTrace(app, [&] {
            Presets(app)->setCurrentIndex(0);
            QTest::keyClick(Presets(app), Qt::Key_Down);
        });
        QCOMPARE(trace, (QStringList{"0f:ff", "0f:00"}));
        QCOMPARE(app.Main().HelpfulCommentsLabel()->text(),
                 QStringLiteral("Loading the bass management preset stopped: cannot read %1: No "
                                "such file or directory")
                     .arg(QDir(app.Dir()).filePath("VQM7740BassManTwo.cfg")));
        // The path runs past the line's end; pointing at the line shows all of it.
        QCOMPARE(app.Main().HelpfulCommentsLabel()->toolTip(),
                 app.Main().HelpfulCommentsLabel()->text());
    }

    void typedTextLoadsTheFirstPreset() {
        TestApp first;
        const QStringList expected = LoadTrace(first, [&] {
            Presets(first)->setCurrentIndex(1);
            QTest::keyClick(Presets(first), Qt::Key_Up);
        });
        TestApp typed;
        const QStringList trace = LoadTrace(typed, [&] {
            Presets(typed)->lineEdit()->selectAll();
            QTest::keyClicks(Presets(typed)->lineEdit(), "x");
        });
        QVERIFY(expected.size() > 2);
        QCOMPARE(trace, expected);
    }

    void enterSendsNothingAndTypedTextNeverBecomesAnItem() {
        TestApp app;
        QComboBox* list = Presets(app);
        list->lineEdit()->selectAll();
        QTest::keyClicks(list->lineEdit(), "Bass Management 2");
        app.ClearTrace();
        QTest::keyClick(list, Qt::Key_Return);
        QTest::keyClick(list, Qt::Key_Enter);
        QVERIFY(app.Writes().isEmpty());
        QCOMPARE(list->count(), 3);
        list->lineEdit()->selectAll();
        QTest::keyClicks(list->lineEdit(), "my own");
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(list->count(), 3);
        // Choosing another item still loads it.
        list->setCurrentIndex(0);
        app.ClearTrace();
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentText(), QString("Bass Management 2"));
        QVERIFY(app.Writes().contains("0f:ff"));
    }

    void highRateShowsTheThreeChannelDiagram() {
        TestApp app;
        app.Device().SetClockCodes(7, 3);
        app.Find<QPushButton>("BassMansuiButton")->click();
        QVERIFY(app.Find<PictureWidget>("BassManagementImage")->hasPicture());
        for (const char* hidden : {"BassManCh1toCh8MixButton", "BassManCh7toCh1and2MixButton",
                                   "BassManCh8EQ2InlineButton", "BassManCh8EQ2BypassButton"})
            QVERIFY(app.Find<QWidget>(hidden)->isHidden());
        QVERIFY(app.Find<QWidget>("EQDAPCh7EQ2BitBtn")->isHidden());
        QVERIFY(!app.Find<QWidget>("EQDAPCh8EQ5BitBtn")->isHidden());

        app.Device().SetClockCodes(3, 3);
        app.Find<QPushButton>("BassMansuiButton")->click();
        QVERIFY(!app.Find<QWidget>("BassManCh7toCh1and2MixButton")->isHidden());
        QVERIFY(!app.Find<QWidget>("EQDAPCh7EQ5BitBtn")->isHidden());
    }
};

QTEST_MAIN(BassManTest)
#include "tst_bassman.moc"
