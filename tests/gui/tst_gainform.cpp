// The gain entry window: what an opening shows, typing and the "<-" buttons mirrored into
// the boxes, the four layouts, Apply / OK / Cancel and the address box.

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "TestHarness.h"
#include "app/Mainunit.h"
#include "regimage/Configdataunit.h"
#include "windows/GainForm.h"

using namespace vqm::gui;

namespace {

TGainForm& Form(TestApp& app) { return *app.Main().GainForm(); }
QLineEdit* Edit(TestApp& app, const QString& name) {
    return Form(app).findChild<QLineEdit*>(name);
}
QString Text(TestApp& app, const QString& name) { return Edit(app, name)->text(); }
QPushButton* Button(TestApp& app, const QString& name) {
    return Form(app).findChild<QPushButton*>(name);
}
QString Bytes(TestApp& app, int word) {
    QStringList parts;
    for (int b = 1; b <= 4; ++b) parts << Text(app, QStringLiteral("Byte%1Edit%2").arg(b).arg(word));
    return parts.join(' ');
}
void Type(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
}
void SetRegister(TestApp& app, int sub, std::vector<uint8_t> bytes) {
    bytes.resize(app.Main().Image().GetRegisterSize(sub), 0);
    app.Main().Image().SetRegister(sub, bytes);
}
void Click(TestApp& app, const QString& glyphButton) {
    app.Find<QToolButton>(glyphButton)->click();
}

}  // namespace

class GainFormTest : public QObject {
    Q_OBJECT
  private slots:
    void isATopLevelNonModalWindowWithItsTitle() {
        TestApp app;
        QVERIFY(Form(app).parent() == nullptr);
        QVERIFY(!Form(app).isModal());
        QCOMPARE(Form(app).windowTitle(), QString("Mixer Settings"));
        QVERIFY(Button(app, "ApplyBitBtn")->isDefault());
        QCOMPARE(Text(app, "Description8"), QString("Description"));
    }

    void openingShowsEveryWordThreeWays() {
        TestApp app;
        SetRegister(app, 0x41, {0x00, 0xCC, 0xCC, 0xCD, 0, 0, 0, 0, 0x00, 0x80, 0x00, 0x00, 0x0F,
                                0x80, 0x00, 0x00});
        Click(app, "DAP1Ch3SpeedButton");
        QVERIFY(Form(app).isVisible());
        QCOMPARE(Bytes(app, 1), QString("00 cc cc cc"));
        QCOMPARE(Text(app, "FloatEdit1"), QString("1.60000002"));
        QCOMPARE(Text(app, "dBEdit2"), QString("Negative Infinity"));
        QCOMPARE(Bytes(app, 3), QString("00 80 00 00"));
        QCOMPARE(Text(app, "FloatEdit3"), QString("1.00000000"));
        QCOMPARE(Text(app, "dBEdit3"), QString("0.00000000"));
        QCOMPARE(Text(app, "FloatEdit4"), QString("-1.00000000"));
        QCOMPARE(Bytes(app, 4), QString("0f 80 00 00"));
        QCOMPARE(Text(app, "Description3"), QString("r_C_to_ipmix[1]"));
        QCOMPARE(Text(app, "Address"), QString("41"));

        // No level to convert: the zero word's decibel button leaves everything as it is.
        Button(app, "DBEnterBitBtn2")->click();
        QCOMPARE(Text(app, "FloatEdit2"), QString("0.00000000"));
        QCOMPARE(Bytes(app, 2), QString("00 00 00 00"));
    }

    void enterGoesToTheFocusedButtonElseToApply() {
        // The screen and the device must agree: Enter on a "<-" button converts, and only
        // with the focus elsewhere does it apply.
        TestApp app;
        Click(app, "DAP1Ch1SpeedButton");
        Type(Edit(app, "dBEdit2"), "-6");
        app.ClearTrace();
        QPushButton* convert = Button(app, "DBEnterBitBtn2");
        convert->setFocus();
        QTest::keyClick(convert, Qt::Key_Return);
        QCOMPARE(Bytes(app, 2), QString("00 40 26 e7"));
        QVERIFY(app.Writes().isEmpty());
        QVERIFY(Button(app, "ApplyBitBtn")->isDefault() || convert->isDefault());

        Edit(app, "dBEdit2")->setFocus();
        QTest::keyClick(Edit(app, "dBEdit2"), Qt::Key_Enter);
        QCOMPARE(app.Writes().size(), 1);
        QVERIFY(app.Writes().first().startsWith("41:00 80 00 00 00 40 26 e7"));
        QVERIFY(Button(app, "ApplyBitBtn")->isDefault());
    }

    void typedEntriesConvertIntoTheOtherBoxes() {
        TestApp app;
        Click(app, "DAP1Ch1SpeedButton");
        // The decimal box converts as the user types.
        Type(Edit(app, "FloatEdit1"), "-1");
        QCOMPARE(Bytes(app, 1), QString("0f 80 00 00"));
        QCOMPARE(Text(app, "FloatEdit1"), QString("-1"));
        // Decibel boxes wait for their button.
        Type(Edit(app, "dBEdit2"), "-6");
        QCOMPARE(Bytes(app, 2), QString("00 00 00 00"));
        Button(app, "DBEnterBitBtn2")->click();
        QCOMPARE(Bytes(app, 2), QString("00 40 26 e7"));
        QCOMPARE(Text(app, "dBEdit2"), QString("-6.00000041"));
        // Byte boxes too.
        Type(Edit(app, "Byte2Edit3"), "40");
        QCOMPARE(Text(app, "FloatEdit3"), QString("0.00000000"));
        Button(app, "HexEnterBitBtn3")->click();
        QCOMPARE(Text(app, "FloatEdit3"), QString("0.50000000"));
    }

    void layoutsFollowTheRegistersWordCount() {
        struct Row {
            const char* button;
            int words;
            QSize size;
        };
        const Row rows[] = {
            {"BassManCh7toCh1and2MixButton", 1, {471, 193}},
            {"PWM1DAPCHaSpeedButton", 2, {471, 193}},
            {"PWM7DAPCHcSpeedButton", 3, {557, 193}},
            {"DAP2Ch2SpeedButton", 8, {715, 329}},
        };
        TestApp app;
        for (const Row& r : rows) {
            Click(app, r.button);
            QCOMPARE(Form(app).size(), r.size);
            for (int k = 1; k <= 8; ++k) {
                QCOMPARE(Form(app).findChild<QGroupBox*>(QStringLiteral("GainValueGroupBox%1").arg(k))
                             ->isVisible(),
                         k <= r.words);
            }
        }
    }

    void applyWritesTheBoxesToTheAddressBoxRegister() {
        TestApp app;
        SetRegister(app, 0x4A, {0x00, 0x11, 0x22, 0x33});
        Click(app, "DAP1Ch1SpeedButton");
        Type(Edit(app, "Byte2Edit1"), "8");
        Type(Edit(app, "Address"), "4a");
        app.ClearTrace();
        QTest::keyClick(Edit(app, "Byte2Edit1"), Qt::Key_Return);  // Enter applies
        QCOMPARE(app.Writes(), QStringList{"4a:00 80 00 00"});
        QCOMPARE(app.Main().Image().GetRegister(0x4A)[1], uint8_t{0x80});
        QVERIFY(Form(app).isVisible());
    }

    void okWritesAndHidesCancelOnlyHides() {
        TestApp app;
        Click(app, "BassManCh1toCh8MixButton");
        Type(Edit(app, "FloatEdit1"), "0.5");
        app.ClearTrace();
        Button(app, "AOKBitBtn")->click();
        QCOMPARE(app.Writes(), QStringList{"49:00 40 00 00"});
        QVERIFY(Form(app).isHidden());

        Click(app, "BassManCh1toCh8MixButton");
        Type(Edit(app, "FloatEdit1"), "1");
        app.ClearTrace();
        Button(app, "CancelBitBtn")->click();
        QVERIFY(Form(app).isHidden());
        Click(app, "BassManCh1toCh8MixButton");
        QTest::keyClick(&Form(app), Qt::Key_Escape);
        QVERIFY(Form(app).isHidden());
        QVERIFY(app.Writes().isEmpty());
        QCOMPARE(app.Main().Image().GetRegister(0x49)[1], uint8_t{0x40});
    }
};

QTEST_MAIN(GainFormTest)
#include "tst_gainform.moc"
