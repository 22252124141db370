// The equaliser panel: byte boxes, APPLY/AllPass, LOAD of EQ files into a channel, the
// high-rate channel rule, and the response graphs of one biquad and of a channel.

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QValueAxis>
#include <cmath>

#include "TestHarness.h"
#include "app/Mainunit.h"
#include "charts/EqChart.h"
#include "link/SimulatedDevice.h"
#include "panels/EqPanel.h"
#include "regimage/Configdataunit.h"
#include "widgets/RadioGroup.h"
#include "widgets/UpDown.h"

using namespace vqm::gui;

namespace {

const QStringList kRows{"BQb1", "BQb2", "BQb3", "BQa1", "BQa2"};

// The twenty boxes in register order, as one text: "00 80 00 00 00 ...".
QString BoxTexts(TestApp& app) {
    QStringList texts;
    for (const QString& row : kRows)
        for (int col = 3; col >= 0; --col)
            texts << app.Find<QLineEdit>(row + "Edit" + QString::number(col))->text();
    return texts.join(' ');
}

// Types into the boxes in register order; a row given as fewer texts leaves the rest.
void SetBoxes(TestApp& app, const QStringList& bytes) {
    for (int k = 0; k < bytes.size(); ++k)
        app.Find<QLineEdit>(kRows[k / 4] + "Edit" + QString::number(3 - k % 4))
            ->setText(bytes[k]);
}

template <class Bytes>
QString Hex(const Bytes& bytes, std::size_t count) {
    QStringList parts;
    for (std::size_t i = 0; i < count && i < bytes.size(); ++i)
        parts << QString::asprintf("%02x", bytes[i]);
    return parts.join(' ');
}
QString RegisterHex(TestApp& app, int sub) {
    return Hex(app.Main().Image().GetRegister(sub),
               static_cast<std::size_t>(app.Main().Image().GetRegisterSize(sub)));
}

RadioGroup* Dap(TestApp& app) { return app.Find<RadioGroup>("EQDAPCHRadioGroup"); }
RadioGroup* Bq(TestApp& app) { return app.Find<RadioGroup>("EQEQRadioGroup"); }
void Click(TestApp& app, const char* button) {
    QTest::mouseClick(app.Find<QPushButton>(button), Qt::LeftButton);
}
void ClickItem(RadioGroup* group, int index) {
    // click() rather than a mouse click at the centre: the blank high-rate items are
    // only an indicator, and their centre may lie beside it.
    group->button(index)->click();
}
EqChart& Chart(TestApp& app) { return app.Find<EqPanel>("EqPanel")->Chart(); }
QString Comment(TestApp& app) { return app.Find<QLabel>("HelpfulCommentsLabel")->text(); }

const QString kPassThrough = "00 80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

}  // namespace

class TstEq : public QObject {
    Q_OBJECT
private slots:
    void startsWithTheInitialBoxesAndTheFileList() {
        TestApp app;
        // The first refresh builds the "DAP" items, whose selection shows channel 1's
        // biquad 1 from the image in place of the boxes' initial texts.
        QCOMPARE(BoxTexts(app), RegisterHex(app, 0x51));
        QCOMPARE(Dap(app)->itemIndex(), 0);
        QCOMPARE(Bq(app)->itemIndex(), 0);
        auto* files = app.Find<QComboBox>("EQFileLoadComboBox");
        // Five curves at five rates each, sorted without regard to case.
        QCOMPARE(files->count(), 25);
        QCOMPARE(files->itemText(0), QString("COUNTRY192.EQ774X"));
        QCOMPARE(files->itemText(24), QString("RAP96.EQ774X"));
        QCOMPARE(files->currentIndex(), 0);
        QCOMPARE(app.Find<QLabel>("LabelBiquadUnits")->text(), QString("NONE"));
    }

    void noEqFileGivesTheMessageAndKeepsTheList() {
        TestApp::Options o;
        o.leaveOut = QDir(VQM_DATA_DIR).entryList({"*.EQ774X"}, QDir::Files);
        QVERIFY(!o.leaveOut.isEmpty());
        TestApp app(o);
        QCOMPARE(app.dialogs.shown.size(), std::size_t{1});
        QCOMPARE(app.dialogs.shown[0].text, QString("No EQ (*.EQ774X) Files Exist"));
    }

    void allPassSendsThePassThroughBiquad() {
        TestApp app;
        ClickItem(Dap(app), 1);
        app.ClearTrace();
        Click(app, "suiButton3");
        QCOMPARE(app.Writes(), QStringList{"58:" + kPassThrough});
        QCOMPARE(BoxTexts(app), kPassThrough);
        QCOMPARE(RegisterHex(app, 0x58), kPassThrough);
    }

    void applyAndCancel() {
        TestApp app;
        ClickItem(Dap(app), 4);
        ClickItem(Bq(app), 2);  // channel 5, biquad 3
        SetBoxes(app, {"F", "7g", "123", ""});
        app.ClearTrace();
        Click(app, "EQBQApplysuiButton");
        QCOMPARE(app.Writes(),
                 QStringList{"6f:f0 70 12 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"});
        SetBoxes(app, {"11"});
        Click(app, "EQBQCancelsuiButton");
        QCOMPARE(BoxTexts(app).left(11), QString("f0 70 12 00"));
    }

    void loadLandsOnTheSelectedChannel() {
        TestApp app;
        ClickItem(Dap(app), 2);
        ClickItem(Bq(app), 1);
        app.Find<QComboBox>("EQFileLoadComboBox")->setCurrentText("JAZZ48.EQ774X");
        app.ClearTrace();
        Click(app, "EQFileLoadsuiButton");
        const QStringList writes = app.Writes();
        QCOMPARE(writes.size(), 7);
        for (int q = 0; q < 7; ++q)
            QVERIFY2(writes[q].startsWith(QString::asprintf("%02x:", 0x5F + q)),
                     qPrintable(writes[q]));
        QCOMPARE(app.Find<QLabel>("LabelBiquadUnits")->text(), QString("Jazz"));
        // The boxes show what landed in biquad 2 of channel 3.
        QCOMPARE(BoxTexts(app), RegisterHex(app, 0x60));
        QVERIFY(BoxTexts(app).startsWith("00 7f a4 ef"));  // Q2 of the file
    }

    void anXEntryLandsAbsolute() {
        TestApp app;
        {
            QFile f(app.Path("ABS.EQ774X"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("! one absolute record\r\nX5A " + kPassThrough.toLatin1() + "\r\n");
        }
        ClickItem(Dap(app), 6);
        app.Find<QComboBox>("EQFileLoadComboBox")->setCurrentText("ABS.EQ774X");
        app.ClearTrace();
        Click(app, "EQFileLoadsuiButton");
        QCOMPARE(app.Writes(), QStringList{"5a:" + kPassThrough});
        QCOMPARE(app.Find<QLabel>("LabelBiquadUnits")->text(), QString("N/A"));
    }

    // A typed name the start directory lacks loads nothing and names no EQ, and the
    // message line says it could not be read instead of the LOAD passing for done.
    void aMissingFileSaysSoOnTheMessageLine() {
        TestApp app;
        app.Find<QComboBox>("EQFileLoadComboBox")->setCurrentText("MISSING.EQ774X");
        app.ClearTrace();
        Click(app, "EQFileLoadsuiButton");
        QVERIFY(app.Writes().isEmpty());
        QCOMPARE(app.Find<QLabel>("LabelBiquadUnits")->text(), QString("N/A"));
        QCOMPARE(app.Find<QLabel>("HelpfulCommentsLabel")->text(),
                 QStringLiteral("Loading the EQ file stopped: cannot read %1: No such file or "
                                "directory")
                     .arg(app.Dir() + "/MISSING.EQ774X"));
    }

    void highRateKeepsChannelOne() {
        TestApp app;
        app.Device().SetClockCodes(7, 3);
        app.Main().RefreshChannelMode();
        QCOMPARE(Dap(app)->items(),
                 (QStringList{"Ch1", "Ch2", "", "", "", "", "", "Ch8"}));
        ClickItem(Bq(app), 3);
        ClickItem(Dap(app), 4);
        QCOMPARE(Dap(app)->itemIndex(), 0);
        QCOMPARE(BoxTexts(app), RegisterHex(app, 0x54));
        ClickItem(Dap(app), 7);
        QCOMPARE(Dap(app)->itemIndex(), 7);
        QCOMPARE(BoxTexts(app), RegisterHex(app, 0x85));
    }

    void examplesDocument() {
        TestApp app;
        Click(app, "EQExamplesuiButton");
        QCOMPARE(app.launcher.paths, QStringList{app.Path("VQM7740EQ.PDF")});
        QVERIFY(Comment(app) != "Error Reading VQM7740EQ.PDF");
        app.launcher.result = -1;
        Click(app, "EQExamplesuiButton");
        QCOMPARE(Comment(app), QString("Error Reading VQM7740EQ.PDF"));
    }

    void passThroughGraphIsFlatAtEveryFrequency() {
        TestApp app;
        SetBoxes(app, kPassThrough.split(' '));
        Click(app, "EQBQGraphsuiButton");
        QCOMPARE(Comment(app), QString("Initialized OK"));
        const vqm::MagnitudeResponse& r = Chart(app).Response();
        QCOMPARE(r.frequencies.size(), std::size_t{24000});
        QCOMPARE(r.frequencies.front(), 1.0);
        QCOMPARE(r.frequencies.back(), 24000.0);
        for (double db : r.decibels) QVERIFY(std::abs(db) < 1e-9);
        QCOMPARE(Chart(app).FrequencyAxis()->max(), 24000.0);
        // The line holds a thinned copy: at most two points per pixel column.
        const qsizetype drawn = Chart(app).Series1()->count();
        QVERIFY(drawn > 0);
        QVERIFY(drawn <= 2 * (Chart(app).View()->width() + 1));
        QCOMPARE(app.Find<QLineEdit>("DummyEdit")->text().toDouble(), 0.0);
    }

    void zeroBiquadDrawsNoLineButDoesNotBreak() {
        TestApp app;
        SetBoxes(app, QString(kPassThrough).replace("80", "00").split(' '));  // no level anywhere
        Click(app, "EQBQGraphsuiButton");
        QCOMPARE(Comment(app), QString("Initialized OK"));
        QCOMPARE(Chart(app).Series1()->count(), 0);
    }

    void unstableWarning_data() {
        QTest::addColumn<QString>("a1");
        QTest::addColumn<QString>("a2");
        QTest::addColumn<bool>("unstable");
        QTest::newRow("pole at 1") << "00 80 00 00" << "00 00 00 00" << true;
        QTest::newRow("poles at 0.5 and 0") << "00 40 00 00" << "00 00 00 00" << false;
        QTest::newRow("poles at +j and -j") << "00 00 00 00" << "ff 80 00 00" << true;
    }
    void unstableWarning() {
        QFETCH(QString, a1);
        QFETCH(QString, a2);
        QFETCH(bool, unstable);
        TestApp app;
        SetBoxes(app, ("00 80 00 00 00 00 00 00 00 00 00 00 " + a1 + " " + a2).split(' '));
        Click(app, "EQBQGraphsuiButton");
        QCOMPARE(Comment(app),
                 unstable ? QString("Warning: Unstable BQ Filter") : QString("Initialized OK"));
    }

    void graphEqTakesUnappliedBoxesOfBiquadOne() {
        TestApp app;
        // Channel 1 all pass-through in the image, biquad 3 unstable.
        const QStringList pass = kPassThrough.split(' ');
        for (int q = 0; q < 7; ++q) {
            ClickItem(Bq(app), q);
            SetBoxes(app, pass);
            Click(app, "EQBQApplysuiButton");
        }
        ClickItem(Bq(app), 0);
        // b0 = 0.5 typed into biquad 1 and not applied: the composite is -6.02 dB.
        SetBoxes(app, {"00", "40"});
        app.ClearTrace();
        Click(app, "EQGraphsuiButton");
        QCOMPARE(Comment(app), QString("Initialized OK"));
        QCOMPARE(Bq(app)->itemIndex(), 0);
        for (double db : Chart(app).Response().decibels)
            QVERIFY(std::abs(db - 20.0 * std::log10(0.5)) < 1e-9);
        // Back on BQ1 the boxes show the stored biquad again; nothing was written.
        QCOMPARE(BoxTexts(app), kPassThrough);
        QVERIFY(app.Writes().isEmpty());

        // One unstable biquad in the cascade warns.
        ClickItem(Bq(app), 2);
        SetBoxes(app, QString("00 80 00 00 00 00 00 00 00 00 00 00 00 80 00 00").split(' '));
        Click(app, "EQBQApplysuiButton");
        Click(app, "EQGraphsuiButton");
        QCOMPARE(Comment(app), QString("Warning: Unstable BQ Filter"));
        QCOMPARE(Bq(app)->itemIndex(), 0);
    }

    void upDownsSetTheGainAxisOnly() {
        TestApp app;
        EqChart& chart = Chart(app);
        chart.MaxScaleUpDown()->click(UpDown::Button::Up);
        chart.MinScaleUpDown()->click(UpDown::Button::Down);
        QCOMPARE(chart.GainAxis()->max(), 21.0);
        QCOMPARE(chart.GainAxis()->min(), -121.0);
        QCOMPARE(chart.FrequencyAxis()->max(), 24000.0);
        QCOMPARE(chart.GainAxis()->tickInterval(), 20.0);

        // Zoomed in to a tonal curve's range, the labelled lines come closer together.
        for (int i = 0; i < 11; ++i) chart.MaxScaleUpDown()->click(UpDown::Button::Down);
        for (int i = 0; i < 111; ++i) chart.MinScaleUpDown()->click(UpDown::Button::Up);
        QCOMPARE(chart.GainAxis()->max(), 10.0);
        QCOMPARE(chart.GainAxis()->min(), -10.0);
        QCOMPARE(chart.GainAxis()->tickInterval(), 5.0);
    }
};

QTEST_MAIN(TstEq)
#include "tst_eq.moc"
