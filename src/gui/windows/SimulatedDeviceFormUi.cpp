/*
 * Builds the controls of the Simulated Device window: a group for the clock, a group for the
 * adapter and the device, a note and a Close button. The window that calls setupUi connects the
 * buttons and supplies the texts that depend on state. The position of an entry in either clock
 * list serves as the register code, so the order in which the lists are filled matters.
 */
#include "windows/SimulatedDeviceFormUi.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "blocks/Dataclocksunit.h"

namespace vqm::gui {

namespace {

// Code 7 names no ratio; the tool shows it as 256 * fs, which is worth trying out.
constexpr int kUnnamedRatioCode = 7;
// Used both to fix the width and to work out the height, which must refer to the same width.
constexpr int kWidth = 340;

}  // namespace

// Call it once, before the members are used. The form and its group boxes own the widgets, so the
// pointers must not be deleted.
void SimulatedDeviceFormUi::setupUi(QWidget* form) {
    form->setWindowTitle("Simulated Device");

    auto* clocks = new QGroupBox("Clock the device measures (register 0x00)", form);
    clocks->setObjectName("ClockGroupBox");
    SampleRateComboBox = new QComboBox(clocks);
    SampleRateComboBox->setObjectName("SampleRateComboBox");
    // Keep the table's order and leave no entry out: the index is written to the device as the
    // sample rate code.
    for (const vqm::SampleRate& rate : vqm::kSampleRates)
        SampleRateComboBox->addItem(QString::fromLatin1(rate.text));
    ClockRatioComboBox = new QComboBox(clocks);
    ClockRatioComboBox->setObjectName("ClockRatioComboBox");
    // Every code from 0 up gets an item, so index and code stay equal. The suffix for code 7
    // changes only the text shown.
    for (int code = 0; code < vqm::kMclkRatioCodeCount; ++code) {
        QString text = QString::fromLatin1(vqm::kMclkRatioTexts[static_cast<std::size_t>(code)]);
        if (code == kUnnamedRatioCode) text += QStringLiteral("  (code 7)");
        ClockRatioComboBox->addItem(text);
    }
    ApplyClockButton = new QPushButton("Apply", clocks);
    ApplyClockButton->setObjectName("ApplyClockButton");
    auto* clockForm = new QFormLayout(clocks);
    clockForm->addRow("Sample rate", SampleRateComboBox);
    clockForm->addRow("Mclk ratio", ClockRatioComboBox);
    // The empty label puts the button in the field column, under the two lists.
    clockForm->addRow(QString(), ApplyClockButton);

    auto* link = new QGroupBox("Adapter and device", form);
    link->setObjectName("LinkGroupBox");
    DeviceStateLabel = new QLabel(link);
    DeviceStateLabel->setObjectName("DeviceStateLabel");
    DeviceStateLabel->setStyleSheet(
        "QLabel#DeviceStateLabel { color: #00ffff; font-weight: bold; }");
    // This button and the next are created without captions, because their texts change with the
    // link state.
    PlugButton = new QPushButton(link);
    PlugButton->setObjectName("PlugButton");
    AnswerButton = new QPushButton(link);
    AnswerButton->setObjectName("AnswerButton");
    auto* linkButtons = new QHBoxLayout;
    linkButtons->addWidget(PlugButton);
    linkButtons->addWidget(AnswerButton);
    auto* linkBox = new QVBoxLayout(link);
    linkBox->addWidget(DeviceStateLabel);
    linkBox->addLayout(linkButtons);

    NoteLabel = new QLabel(
        "The tool sees a new clock at its next poll (Tools > Automatic Fs Detection) or when "
        "a panel is shown. After the device answers again, press RESET.",
        form);
    NoteLabel->setObjectName("SimulatedDeviceNoteLabel");
    // Wrapping makes the label's height depend on its width, so the form's height has to be
    // computed for a given width below.
    NoteLabel->setWordWrap(true);

    CloseButton = new QPushButton("Close", form);
    CloseButton->setObjectName("CloseButton");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CloseButton);

    auto* column = new QVBoxLayout(form);
    column->addWidget(clocks);
    column->addWidget(link);
    column->addWidget(NoteLabel);
    column->addLayout(buttons);
    form->setFixedWidth(kWidth);
    // Never shorter than its rows need at that width: Qt gives a new window at most two
    // thirds of the screen, which on a small screen at scale factor 2 squeezed the buttons.
    form->ensurePolished();
    // Must stay after the last row is added and after the polishing, so that the style's fonts and
    // sizes count. It sets a lower limit only; the form can still grow taller.
    form->setMinimumHeight(column->totalHeightForWidth(kWidth));
}

}  // namespace vqm::gui
