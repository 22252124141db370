// Every panel and tool window is a view of the register image: whichever road changes a
// register it shows (a panel, undo, redo, A/B, a load, RESET, REINIT, the register or gain
// window, the Parametric EQ window, a poll), its controls show what the chip holds once
// the event is handled, and following the change writes nothing to the chip.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <vector>

#include "TestHarness.h"
#include "app/Application.h"
#include "app/EditActions.h"
#include "app/Mainunit.h"
#include "blocks/Configcontrolunit.h"
#include "blocks/Dataclocksunit.h"
#include "blocks/Equnit.h"
#include "blocks/Mixersunit.h"
#include "blocks/Toneunit.h"
#include "blocks/Volumeunit.h"
#include "coeff/FilterDesign.h"
#include "link/SimulatedDevice.h"
#include "ops/ChangeHistory.h"
#include "ops/Gainformunit.h"
#include "regimage/Configdataunit.h"
#include "widgets/RadioGroup.h"
#include "windows/GainForm.h"
#include "windows/ParametricEqForm.h"
#include "windows/ParametricEqFormUi.h"

using namespace vqm::gui;

namespace {

using Bytes = std::vector<uint8_t>;

// The ways a register can change under a view. A value travels through the test table as an int
// and comes back by a cast, so a new one needs a case in RoadName and in TakeRoad, and a place in
// the roads of at least one View; without that place no test row takes it.
enum class Road {
    Panel,
    Undo,
    Redo,
    Snapshot,
    Load,
    Reset,
    Reinit,
    RegisterWindow,
    GainWindow,
    ParametricEq,
    Poll,
};

// Gives the road its part of the test row's name, as in "volume after undo". The switch has no
// default, so a compiler that warns about unhandled enumerators can point out a forgotten one.
const char* RoadName(Road road) {
    switch (road) {
        case Road::Panel:
            return "panel";
        case Road::Undo:
            return "undo";
        case Road::Redo:
            return "redo";
        case Road::Snapshot:
            return "A/B";
        case Road::Load:
            return "load";
        case Road::Reset:
            return "RESET";
        case Road::Reinit:
            return "REINIT";
        case Road::RegisterWindow:
            return "register window";
        case Road::GainWindow:
            return "gain window";
        case Road::ParametricEq:
            return "Parametric EQ";
        case Road::Poll:
            return "poll";
    }
    return "?";
}

// The roads that write arbitrary bytes into any register of the map.
const std::vector<Road> kWritingRoads{Road::Panel,    Road::Undo,           Road::Redo,
                                      Road::Snapshot, Road::Load,           Road::Reset,
                                      Road::Reinit,   Road::RegisterWindow, Road::GainWindow};

// Two lower-case digits a byte with a space between, so {0x00, 0x40} becomes "00 40". Joined
// builds the same form from the edit boxes, which lets the two be compared as plain text, and the
// Load road writes it into its file.
QString Hex(const Bytes& bytes) {
    QStringList parts;
    for (uint8_t b : bytes) parts << QString::asprintf("%02x", b);
    return parts.join(' ');
}

// The container from GetRegister can be longer than the register, so the copy is cut to the size
// the map gives. Without the cut, Hex would add bytes that no box shows and the comparisons would
// fail.
Bytes ImageBytes(TestApp& app, int sub) {
    const vqm::TConfigDataUnit& image = app.Main().Image();
    const vqm::RegisterBytes held = image.GetRegister(sub);
    return Bytes(held.begin(), held.begin() + image.GetRegisterSize(sub));
}

// Takes one byte from each named box, so the names must be listed in the register's byte order.
// The text is lowered because Hex writes lower-case digits.
QString Joined(TestApp& app, const QStringList& names) {
    QStringList texts;
    for (const QString& name : names) texts << app.Find<QLineEdit>(name)->text().toLower();
    return texts.join(' ');
}

// The button carries its glyph as a dynamic property. One that was never set reads as 0 here, not
// as an error.
int Glyph(TestApp& app, const char* button) {
    return app.Find<QToolButton>(button)->property("gainGlyph").toInt();
}

// Works the glyph out afresh from the register bytes through a TMixers of its own, so the expected
// value does not depend on what the panel last drew.
int GlyphFromImage(TestApp& app, const char* button) {
    for (const vqm::GlyphButton& g : vqm::TMixers(app.Main().Image()).MixerButtonGlyphs())
        if (g.buttonName == button) return static_cast<int>(g.glyph);
    // A button the mixers do not list gives -1, while an unset property reads as 0 in Glyph, so
    // two failed look-ups do not pass as a match.
    return -1;
}

// The gain window as the DAP1 input-mixer cell opens it.
vqm::GainWindowRequest CellRequest() { return vqm::TMixers::InputCellRequest(1, 1); }

// Searches inside the gain window only. Its box names are not unique in the program: the loudness
// view reads a Byte1Edit1 too, through the application-wide Find.
QLineEdit* GainBox(TestApp& app, const QString& name) {
    return app.Main().GainForm()->findChild<QLineEdit*>(name);
}

// One row of the table: a register, the bytes to bring into it and two ways to describe the
// result. shown reads the widgets and fromImage works from the register image; both must format
// alike, as the test compares their texts. An empty newBytes makes the clock roads use rate code
// 2, and an empty open means the view needs no setting-up.
struct View {
    const char* name;
    int subaddress;
    Bytes newBytes;  // differ from the start-up value and fit the controls
    std::vector<Road> roads;
    // What the view's controls show, and what they should show for the image's bytes.
    std::function<QString(TestApp&)> shown;
    std::function<QString(TestApp&)> fromImage;
    // Brings the view up before anything changes (a tool window is opened).
    std::function<void(TestApp&)> open;
};

// Builds the table anew on each call. The data function stores a view's position and the test
// calls Views again to look it up, so the order must not depend on anything that varies between
// calls. The lambdas get the application as an argument because the table is also built when none
// exists.
std::vector<View> Views() {
    std::vector<View> views;
    // Only the EQ view adds this road, since applying a filter design is of use only to a view
    // that shows biquad coefficients.
    std::vector<Road> withEq = kWritingRoads;
    withEq.push_back(Road::ParametricEq);
    std::vector<Road> noGain = kWritingRoads;
    // Drops Road::GainWindow, which works only while that is the last entry of kWritingRoads. A
    // road appended there would be removed in its place.
    noGain.pop_back();

    views.push_back({"volume",
                     vqm::kMasterVolumeSubaddress,
                     {0x00, 0x00, 0x00, 0x30},
                     kWritingRoads,
                     [](TestApp& app) {
                         return QString::number(app.Find<QSlider>("MasterVTrackBar")->value());
                     },
                     [](TestApp& app) {
                         return QString::number(
                             app.Main().Volume().GetStep(vqm::kMasterVolumeSubaddress));
                     },
                     {}});
    views.push_back({"tone level",
                     vqm::kBassValueSubaddress,
                     {0x05, 0x12, 0x12, 0x12},
                     kWritingRoads,
                     [](TestApp& app) {
                         return QString::number(app.Find<QSlider>("BassToneTrackBar1")->value());
                     },
                     [](TestApp& app) {
                         return QString::number(
                             app.Main().Tone().GetToneValue(vqm::kBassValueSubaddress, 1));
                     },
                     {}});
    views.push_back(
        {"tone in-line",
         vqm::TTone::BypassSubaddress(8),
         Bytes(vqm::kToneInlineBytes.begin(), vqm::kToneInlineBytes.end()),
         kWritingRoads,
         [](TestApp& app) { return app.Find<QPushButton>("BassTonesuiButton1")->text(); },
         [](TestApp& app) {
             // The button counts as ON only when the whole register equals the in-line pattern;
             // any other bytes mean OFF. As newBytes is that very pattern, the text has to change
             // when the road ends on it.
             const Bytes on(vqm::kToneInlineBytes.begin(), vqm::kToneInlineBytes.end());
             return ImageBytes(app, vqm::TTone::BypassSubaddress(8)) == on ? QStringLiteral("ON")
                                                                           : QStringLiteral("OFF");
         },
         {}});
    views.push_back(
        {"loudness",
         0x91,
         {0x00, 0x40, 0x00, 0x00},
         kWritingRoads,
         [](TestApp& app) {
             return Joined(app, {"Byte1Edit1", "Byte2Edit1", "Byte3Edit1", "Byte4Edit1"});
         },
         [](TestApp& app) { return Hex(ImageBytes(app, 0x91)); },
         {}});
    views.push_back({"compression",
                     0x98,
                     {0x00, 0x10, 0x00, 0x00, 0x00, 0x70, 0x00, 0x00},
                     kWritingRoads,
                     [](TestApp& app) {
                         QStringList names;
                         for (int b = 1; b <= 8; ++b) names << QString("AlphaEHexEdit%1").arg(b);
                         return Joined(app, names);
                     },
                     [](TestApp& app) { return Hex(ImageBytes(app, 0x98)); },
                     {}});
    // Five coefficients of four bytes each. Only byte 1 is set, so the first coefficient reads 00
    // 40 00 00 and the other four are zero.
    Bytes biquad(20, 0);
    biquad[1] = 0x40;
    views.push_back(
        {"EQ",
         vqm::TEQ::BiquadSubaddress(0, 0),
         biquad,
         withEq,
         [](TestApp& app) {
             QStringList names;
             // The boxes of a row count down while the bytes go up: BQb1Edit3 shows byte 0 and
             // BQb1Edit0 byte 3. The 0x40 in byte 1 is therefore expected in BQb1Edit2. Counting
             // upwards would reverse the bytes within each coefficient.
             for (const char* row : {"BQb1", "BQb2", "BQb3", "BQa1", "BQa2"})
                 for (int col = 3; col >= 0; --col) names << QString("%1Edit%2").arg(row).arg(col);
             return Joined(app, names);
         },
         [](TestApp& app) { return Hex(ImageBytes(app, vqm::TEQ::BiquadSubaddress(0, 0))); },
         {}});
    // Eight words of four bytes. The gain window and register window views below use the same
    // bytes, but compare the first word only.
    Bytes inputMixer(32, 0);
    inputMixer[1] = 0x40;  // input A at half: neither zero nor one
    views.push_back(
        {"input mixer",
         0x41,
         inputMixer,
         kWritingRoads,
         [](TestApp& app) { return QString::number(Glyph(app, "DAP1Ch1SpeedButton")); },
         [](TestApp& app) { return QString::number(GlyphFromImage(app, "DAP1Ch1SpeedButton")); },
         {}});
    views.push_back(
        {"output mapping",
         0xB0,
         {0x00, 0x80, 0x00, 0x00, 0x10, 0x40, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00},
         kWritingRoads,
         [](TestApp& app) {
             return QString::number(app.Find<QComboBox>("PWM7DAPbsuiComboBox")->currentIndex());
         },
         [](TestApp& app) {
             // The box stands for the second selection of the register, hence index 1. at() throws
             // if the list is shorter, where [] would read past its end.
             return QString::number(vqm::TMixers(app.Main().Image()).GetMapSelections(0xB0).at(1));
         },
         {}});
    views.push_back(
        {"bass management",
         0x49,
         {0x00, 0x80, 0x00, 0x00},
         kWritingRoads,
         [](TestApp& app) { return QString::number(Glyph(app, "BassManCh1toCh8MixButton")); },
         [](TestApp& app) {
             return QString::number(GlyphFromImage(app, "BassManCh1toCh8MixButton"));
         },
         {}});
    // The button index and the label text are joined, so a radio group that follows the register
    // while its label stays behind still fails the test. The channel count and bank select views
    // combine their controls for the same reason.
    views.push_back({"data format",
                     vqm::kSerialFormatSubaddress,
                     {0x02},
                     kWritingRoads,
                     [](TestApp& app) {
                         return QString::number(
                                    app.Find<RadioGroup>("SerialFormatRadioGroup")->itemIndex()) +
                                " " + app.Find<QLabel>("LabelFormatType")->text();
                     },
                     [](TestApp& app) {
                         const int index =
                             app.Main().DataClocks().GetSerialFormat(vqm::kSerialFormatSubaddress);
                         return QString::number(index) + " " +
                                QString::fromStdString(vqm::TDataClocks::FormatTypeText(index));
                     },
                     {}});
    views.push_back({"channel count", vqm::kChannelConfigSubaddress, {0x00, 0x00, 0x00, 0x02},
                     kWritingRoads,
                     [](TestApp& app) {
                         // isHidden tells whether the label itself was hidden. isVisible would
                         // also be false whenever the panel around it is not on show, and this
                         // test never brings that panel to the front.
                         return QString::number(
                                    app.Find<RadioGroup>("NumOfChannelsRadioGroup")->itemIndex()) +
                                (app.Find<QLabel>("SixChVolumeLabel")->isHidden() ? " eight"
                                                                                  : " six");
                     },
                     [](TestApp& app) {
                         const int item = app.Main().ConfigControl().GetChannelCountSelection(
                             vqm::kChannelConfigSubaddress);
                         return QString::number(item) +
                                (item == vqm::kEightChannelItem ? " eight" : " six");
                     },
                     {}});
    views.push_back(
        {"bank select",
         vqm::kBankControlSubaddress,
         {0x00, 0x03, 0xF0, 0x0C},
         kWritingRoads,
         [](TestApp& app) {
             QStringList parts{
                 QString::number(app.Find<RadioGroup>("BankSelectRadioGroup")->itemIndex())};
             // The groups are read in rising order of sample rate, which must be the order in
             // which RateBanksOf returns the banks, because the two lists are compared position by
             // position.
             for (const char* rate : {"Bank32kRadioGroup", "Bank38kRadioGroup", "Bank44kRadioGroup",
                                      "Bank48kRadioGroup", "Bank88kRadioGroup", "Bank96kRadioGroup",
                                      "Bank176kRadioGroup", "Bank192kRadioGroup"})
                 parts << QString::number(app.Find<RadioGroup>(rate)->itemIndex());
             parts << app.Find<QLabel>("LabelBankAutoMan")->text();
             return parts.join(' ');
         },
         [](TestApp& app) {
             const vqm::RegisterBytes bytes =
                 app.Main().Image().GetRegister(vqm::kBankControlSubaddress);
             // The mode byte is used directly as the expected index in the radio group, with no
             // table between them.
             QStringList parts{QString::number(bytes[vqm::kBankModeByte])};
             for (int bank : vqm::TConfigControl::RateBanksOf(bytes))
                 parts << QString::number(bank);
             parts << QString::fromStdString(
                 vqm::TConfigControl::BankModeText(bytes[vqm::kBankModeByte]));
             return parts.join(' ');
         },
         {}});
    // The gain window road is left out because it opens this same form for a request of its own
    // and hides it at the end, so it would disturb the view it is meant to test.
    views.push_back({"gain window", 0x41, inputMixer, noGain,
                     [](TestApp& app) {
                         QStringList texts;
                         for (int b = 1; b <= 4; ++b)
                             texts << GainBox(app, QString("Byte%1Edit1").arg(b))->text().toLower();
                         return texts.join(' ');
                     },
                     [](TestApp& app) {
                         // A second model, opened on the same request, supplies the expected
                         // texts, so they do not come from the form's own state. Words count from
                         // 1 here: Word(1) belongs to the boxes ending in Edit1.
                         vqm::GainWordModel model;
                         model.Open(CellRequest(), app.Main().Image());
                         QStringList texts;
                         for (const std::string& b : model.Word(1).bytes)
                             texts << QString::fromStdString(b).toLower();
                         return texts.join(' ');
                     },
                     [](TestApp& app) { app.Main().GainForm()->Open(CellRequest()); }});
    views.push_back({"register window", 0x41, inputMixer, kWritingRoads,
                     [](TestApp& app) {
                         return Joined(app, {"ReadDataWord0Byte1", "ReadDataWord0Byte2",
                                             "ReadDataWord0Byte3", "ReadDataWord0Byte4"});
                     },
                     [](TestApp& app) {
                         // The register has 32 bytes but only the boxes of word 0 are compared, so
                         // the rest is cut off. This window counts its words from 0, unlike the
                         // gain window.
                         Bytes word = ImageBytes(app, 0x41);
                         word.resize(4);
                         return Hex(word);
                     },
                     [](TestApp& app) {
                         // The window shows a register only after it was read, so opening the view
                         // means one read of 0x41. The address and the read mode must be set
                         // before GO, which acts on them.
                         app.Find<QLineEdit>("RegAddrEdit")->setText("41");
                         app.Find<QRadioButton>("ReadRadioButton")->setChecked(true);
                         app.Find<QPushButton>("GOBitBtn")->click();
                     }});
    // Only the poll and RESET are used, because these roads change the clock codes in the device
    // itself instead of sending bytes from the image.
    views.push_back(
        {"sample rate",
         vqm::kClockControlSubaddress,
         {},
         {Road::Poll, Road::Reset},
         [](TestApp& app) { return app.Find<QLabel>("LabelFsUnits")->text(); },
         [](TestApp& app) {
             const int code = (app.Main().Image().GetRegister(0x00)[0] & vqm::kSampleRateMask) >>
                              vqm::kSampleRateShift;
             return QString::fromStdString(vqm::kSampleRates[static_cast<size_t>(code)].text);
         },
         {}});
    // The rate code 7 (192 kHz) leaves channels 3-7 out: the volume panel covers them.
    views.push_back({"high-rate layout", vqm::kClockControlSubaddress, {kRate192k}, {Road::Poll, Road::Reset},
                     [](TestApp& app) {
                         return app.Find<QWidget>("BlankVolumePanel")->isHidden() ? "all channels"
                                                                                  : "1, 2, 8";
                     },
                     [](TestApp& app) {
                         return app.Main().DataClocks().ImageIsHighRate() ? "1, 2, 8"
                                                                          : "all channels";
                     },
                     {}});
    return views;
}

// A change the history keeps as a step of its own.
void Send(TestApp& app, int sub, const Bytes& bytes, const char* label) {
    vqm::TConfigDataUnit& image = app.Main().Image();
    // The scope lives to the end of the function, so both the store and the send run under its
    // cause. The Undo road depends on two such calls staying separate steps: merged into one, they
    // would lead from the old bytes to the old bytes and the undo would change nothing.
    vqm::TConfigDataUnit::CauseScope scope(image, {vqm::ChangeKind::FileLoad, label});
    image.SetRegister(sub, bytes);
    image.SendRegister(sub);
}

void Trigger(TestApp& app, const char* action) { app.Find<QAction>(action)->trigger(); }

// Sends real key events over the selected text, so the box reacts as to a user. setText would
// replace the text without emitting textEdited.
void TypeInto(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Takes the road to a change of the view's register. The setting-up it needs (a first
// change to undo, a snapshot to switch to) is done and followed before the road itself;
// before then holds what the view showed just before the road.
void TakeRoad(TestApp& app, const View& view, Road road, QString& before) {
    vqm::TConfigDataUnit& image = app.Main().Image();
    const int sub = view.subaddress;
    // Read before anything changes, because the Undo and Snapshot roads send these bytes back as
    // their second step.
    const Bytes old = ImageBytes(app, sub);
    // Lets the views catch up and then records their text. Roads call it after their preparations,
    // so that before describes the state the last action starts from.
    auto settle = [&] {
        QApplication::processEvents();
        before = view.shown(app);
    };
    before = view.shown(app);
    switch (road) {
        case Road::Panel:
            // As every panel control writes: store, then send, outside any scope.
            image.SetRegister(sub, view.newBytes);
            image.SendRegister(sub);
            break;
        // The register goes from old to new and back to old, so undoing the second step lands on
        // newBytes. With a single change, the undo would end at the start-up value.
        case Road::Undo:
            Send(app, sub, view.newBytes, "first");
            Send(app, sub, old, "second");
            settle();
            Trigger(app, "UndoAction");
            break;
        // Here one change is enough: the undo returns to the old bytes, the second settle records
        // them in before, and the redo brings newBytes again.
        case Road::Redo:
            Send(app, sub, view.newBytes, "first");
            settle();
            Trigger(app, "UndoAction");
            settle();
            Trigger(app, "RedoAction");
            break;
        // Snapshot A holds newBytes and B the old bytes. B is stored last and matches the chip, so
        // the toggle goes to A and the view has to change.
        case Road::Snapshot:
            Send(app, sub, view.newBytes, "first");
            Trigger(app, "StoreAAction");
            Send(app, sub, old, "second");
            Trigger(app, "StoreBAction");
            settle();
            Trigger(app, "ToggleABAction");
            break;
        case Road::Load: {
            QFile file(app.Path("views.cfg"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One line in the form of a configuration file: for the loudness view it reads "X91 00
            // 40 00 00 " and a line end.
            file.write(
                QString::asprintf("X%02x %s \r\n", sub, qPrintable(Hex(view.newBytes))).toLatin1());
            file.close();
            // The answer must be queued before the action runs, because the action asks for a file
            // name as soon as it is triggered.
            app.dialogs.openAnswers.push_back(file.fileName());
            Trigger(app, "ConfigFileL");
            break;
        }
        case Road::Reset:
            // The chip's reset values come back; what the tool sent before goes.
            if (sub == vqm::kClockControlSubaddress)
                app.Device().SetClockCodes(view.newBytes.empty() ? 2 : view.newBytes[0], kRatio256);
            else
                Send(app, sub, view.newBytes, "first");
            // For most registers before now shows newBytes, and the reset has to take them away
            // again. For the clock register the new codes are so far only in the device, so before
            // still shows the old rate and RESET brings the new one in.
            settle();
            app.Find<QPushButton>("RESETsuiButton")->click();
            break;
        case Road::Reinit:
            // The image holds bytes the chip has not had yet; REINIT puts them there.
            image.SetRegister(sub, view.newBytes);
            // There is no settle after the store: before keeps the text taken at the top of the
            // function, ahead of the new bytes.
            app.Find<QPushButton>("REINITsuiButton")->click();
            break;
        case Road::RegisterWindow:
            // Words count from 0 and bytes from 1, so k = 5 goes to WriteDataWord1Byte2.
            for (size_t k = 0; k < view.newBytes.size(); ++k)
                app.Find<QLineEdit>(QString("WriteDataWord%1Byte%2").arg(k / 4).arg(k % 4 + 1))
                    ->setText(QString::asprintf("%02x", view.newBytes[k]));
            app.Find<QLineEdit>("RegAddrEdit")->setText(QString::asprintf("%02x", sub));
            app.Find<QRadioButton>("WriteRadioButton")->setChecked(true);
            app.Find<QPushButton>("GOBitBtn")->click();
            break;
        case Road::GainWindow: {
            vqm::GainWindowRequest request;
            request.subaddress = sub;
            request.wordCount = vqm::kGainWordCount;
            request.descriptions.assign(vqm::kGainWordCount, "");
            TGainForm* form = app.Main().GainForm();
            form->Open(request);
            // Both numbers count from 1 here, so k = 5 goes to Byte2Edit2. Only as many boxes are
            // typed into as newBytes has bytes; the data format view fills just Byte1Edit1.
            for (size_t k = 0; k < view.newBytes.size(); ++k)
                TypeInto(GainBox(app, QString("Byte%1Edit%2").arg(k % 4 + 1).arg(k / 4 + 1)),
                         QString::asprintf("%02x", view.newBytes[k]));
            form->findChild<QPushButton*>("ApplyBitBtn")->click();
            form->hide();
            break;
        }
        // newBytes plays no part on this road: the form computes the coefficients from the design.
        // That is enough, because the test compares the view with the image afterwards and not
        // with newBytes.
        case Road::ParametricEq: {
            app.Find<QAction>("ParametricEqMenuItem")->trigger();
            auto* form = app.Main().findChild<ParametricEqForm*>("ParametricEqForm");
            QVERIFY(form);
            vqm::ChannelDesign design;
            design.rows[0].type = vqm::FilterType::Peak;
            design.rows[0].frequencyHz = 1000;
            design.rows[0].gainDb = 6;
            design.rows[0].q = 2;
            form->SetDesign(design);
            form->Ui().ApplyButton->click();
            break;
        }
        case Road::Poll:
            app.Device().SetClockCodes(view.newBytes.empty() ? 2 : view.newBytes[0], kRatio256);
            // Calls the timer's handler directly, so the test does not have to wait for the
            // interval to pass.
            app.Main().FsPollTimerTimer();
            break;
    }
}

}  // namespace

// Two table-driven tests. The first takes each view through its listed roads; the second checks
// that following a change does not wipe out text waiting to be sent.
class ViewsTest : public QObject {
    Q_OBJECT
  private slots:
    void everyViewFollowsEveryRoad_data() {
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("road");
        const std::vector<View> views = Views();
        for (size_t v = 0; v < views.size(); ++v)
            for (Road road : views[v].roads)
                QTest::newRow(
                    qPrintable(QStringLiteral("%1 after %2").arg(views[v].name, RoadName(road))))
                    << static_cast<int>(v) << static_cast<int>(road);
    }
    void everyViewFollowsEveryRoad() {
        QFETCH(int, view);
        QFETCH(int, road);
        // A copy, not a reference: the vector that Views returns is gone at the end of this
        // statement.
        const View v = Views()[static_cast<size_t>(view)];
        TestApp app;
        QApplication::processEvents();
        // An empty std::function tests false, and calling one would throw.
        if (v.open) v.open(app);
        // The controls exist and show the chip before the change.
        QCOMPARE(v.shown(app), v.fromImage(app));
        QString before;
        TakeRoad(app, v, static_cast<Road>(road), before);
        // A QVERIFY that fails inside TakeRoad returns from that function only, so the failure has
        // to be looked up here to stop the test as well.
        if (QTest::currentTestFailed()) return;
        // What the road itself wrote is its own; once the event is handled the views
        // have followed, and following wrote nothing.
        app.ClearTrace();
        QApplication::processEvents();
        QCOMPARE(app.Writes(), QStringList());

        // The view is compared with the image below, so the image must first be shown to agree
        // with the device; otherwise both could be wrong together.
        QCOMPARE(Hex(ImageBytes(app, v.subaddress)),
                 Hex(app.Device().Register(static_cast<uint8_t>(v.subaddress))));
        QCOMPARE(v.shown(app), v.fromImage(app));
        // Guards against a road that changed nothing, for which the comparison above would hold
        // with the controls still at their earlier state.
        QVERIFY2(v.shown(app) != before, qPrintable("still shows " + before));
    }

    // What the user typed into boxes that are sent with a button stays while a change
    // elsewhere is followed; a change of the registers the boxes show replaces it.
    void typingStaysUntilItsRegistersChange_data() {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("shown");
        QTest::newRow("compression") << "DRCsuiButton" << "EnergyAlpha" << 0x98;
        QTest::newRow("loudness") << "LoudnesssuiButton" << "LGEdit" << 0x91;
        QTest::newRow("EQ") << "EQsuiButton" << "BQb1Edit3" << 0x51;
    }
    void typingStaysUntilItsRegistersChange() {
        QFETCH(QString, panel);
        QFETCH(QString, box);
        QFETCH(int, shown);
        TestApp app;
        app.Find<QPushButton>(panel)->click();
        QLineEdit* edit = app.Find<QLineEdit>(box);
        // The panel's button is not pressed, so the text exists only in the box and the register
        // keeps its bytes.
        edit->setText("0.25");
        vqm::TConfigDataUnit& image = app.Main().Image();
        image.SetRegister(vqm::kMasterVolumeSubaddress, Bytes{0x00, 0x00, 0x00, 0x30});
        image.SendRegister(vqm::kMasterVolumeSubaddress);
        QApplication::processEvents();
        QCOMPARE(edit->text(), QString("0.25"));

        Bytes bytes = ImageBytes(app, shown);
        // Flipping a bit makes the register differ from what it holds, whatever that is: 0x00
        // becomes 0x10 and 0x10 becomes 0x00. A fixed value could equal the present one and leave
        // nothing to follow.
        bytes[1] ^= 0x10;
        Send(app, shown, bytes, "another window");
        QApplication::processEvents();
        QVERIFY(edit->text() != QString("0.25"));
    }
};

// Supplies main with a QApplication, which the widgets need, and runs the private slots as tests.
// The moc output is included below because the Q_OBJECT class is defined in a source file and not
// in a header.
QTEST_MAIN(ViewsTest)
#include "tst_views.moc"
