/*
 * Builds the System window's widget tree and stores the pointers that other code needs in the
 * members of SystemFormUi. Three child layouts and the chart are stacked in one vertical layout: a
 * control row, a grid with one row per output, the chart with a wrapped note under it, and a
 * message row with buttons. Widgets are created as children of window, so Qt deletes them with it
 * and the struct owns nothing. No signal is connected here, and the view list, the rate and the
 * label texts start empty for the caller to fill.
 */
#include "windows/SystemFormUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "blocks/Mixersunit.h"
#include "charts/SystemChart.h"

namespace vqm::gui {

// Call it once, on a widget that has no layout yet, because Qt will not install a second one. The
// background rule in the style sheet matches only a widget named SystemForm, and that name is not
// set here, so the caller has to give it.
void SystemFormUi::setupUi(QWidget* window) {
    window->setWindowTitle("System");
    // The application's dark-blue look for this window only; the shared style sheet and
    // Qt's own dialogs stay as they are.
    window->setStyleSheet(
        "QWidget#SystemForm { background-color: #0a1633; }"
        "QLabel#SystemMessageLabel { color: #00ff00; }"
        "QLabel#NotModelledLabel { color: #ffd040; }"
        "QDoubleSpinBox { background-color: #ffffff; color: #000000; }");
    window->resize(1000, 880);
    auto* layout = new QVBoxLayout(window);

    // This row has no parent until addLayout takes it into the window's layout below, while its
    // widgets already belong to window.
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    auto* inputLabel = new QLabel("&Input", window);
    InputComboBox = new QComboBox(window);
    InputComboBox->setObjectName("SystemInputComboBox");
    InputComboBox->setToolTip("The serial input whose paths to the outputs are shown");
    // Two consecutive letters share one label entry, the even one taking the first channel and the
    // odd one the second: k = 5 reads entry 2 and its secondChannel.
    for (std::size_t k = 0; k < vqm::kInputLetters.size(); ++k) {
        const vqm::SerialInputLabels& l = vqm::kSerialInputLabels[k / 2];
        // "CH1 (A)" names the letter again: the channel's name alone follows it.
        const QString channel =
            QString::fromLatin1(k % 2 == 0 ? l.firstChannel : l.secondChannel).section(' ', 0, 0);
        // Items go in by ascending k, so an item's index is also the index of its letter in
        // kInputLetters. The last arg call fills %2 and %3 together, so a percent sign in the
        // input's name cannot be taken for a place marker.
        InputComboBox->addItem(QStringLiteral("%1  (%2 %3)")
                                   .arg(QChar(vqm::kInputLetters[k]))
                                   .arg(QString::fromLatin1(l.input), channel));
    }
    inputLabel->setBuddy(InputComboBox);
    auto* viewLabel = new QLabel("Vi&ew", window);
    ViewComboBox = new QComboBox(window);
    ViewComboBox->setObjectName("SystemViewComboBox");
    // The list is still empty here, so the box has to widen when its entries arrive or change.
    ViewComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    viewLabel->setBuddy(ViewComboBox);
    // The delay taken out of the phase (the phase view "without delay" only).
    DelayLabel = new QLabel("De&lay", window);
    DelaySpinBox = new QDoubleSpinBox(window);
    DelaySpinBox->setObjectName("DelaySpinBox");
    DelaySpinBox->setRange(-100.0, 100.0);
    DelaySpinBox->setDecimals(4);
    // The arrows move by 0.01 ms (10 µs), while a typed value keeps four decimals, down to 0.0001
    // ms (0.1 µs).
    DelaySpinBox->setSingleStep(0.01);
    DelaySpinBox->setSuffix(" ms");
    DelaySpinBox->setToolTip(
        "The delay taken out of every phase curve (the same for all, so the ways' "
        "phases stay comparable)");
    DelayLabel->setBuddy(DelaySpinBox);
    DelayFitButton = new QPushButton("&Fit", window);
    DelayFitButton->setObjectName("DelayFitButton");
    // Screen readers announce this name in place of the bare "Fit", which says little without the
    // spin box beside it.
    DelayFitButton->setAccessibleName("Fit delay to the sum");
    DelayFitButton->setToolTip(
        "The delay that leaves the sum's phase flattest from 100 Hz to 20 kHz");
    RateLabel = new QLabel(window);
    RateLabel->setObjectName("SystemRateLabel");
    SumCheckBox = new QCheckBox("Su&m", window);
    SumCheckBox->setObjectName("SumCheckBox");
    SumCheckBox->setToolTip(
        "The ways added as the air adds them: with their phases (coherent sum)");
    SumCheckBox->setChecked(true);
    PowerSumCheckBox = new QCheckBox("&Power sum", window);
    PowerSumCheckBox->setObjectName("PowerSumCheckBox");
    PowerSumCheckBox->setToolTip(
        "The ways added without interference (sum of powers): where the sum "
        "falls below it, the ways cancel");
    PowerSumCheckBox->setChecked(true);
    AcousticCheckBox = new QCheckBox("&Drivers", window);
    AcousticCheckBox->setObjectName("AcousticCheckBox");
    AcousticCheckBox->setToolTip(
        "Show each way with a measured driver as the driver's response through "
        "the chip's path (the predicted acoustic response), and the sum of those");
    AcousticCheckBox->setChecked(true);
    top->addWidget(inputLabel);
    top->addWidget(InputComboBox);
    top->addSpacing(12);
    top->addWidget(viewLabel);
    top->addWidget(ViewComboBox);
    top->addSpacing(12);
    top->addWidget(DelayLabel);
    top->addWidget(DelaySpinBox);
    top->addWidget(DelayFitButton);
    top->addSpacing(12);
    top->addWidget(RateLabel);
    // The stretch takes the spare width, which keeps the three curve switches at the right edge.
    top->addStretch(1);
    top->addWidget(SumCheckBox);
    top->addWidget(PowerSumCheckBox);
    top->addWidget(AcousticCheckBox);
    layout->addLayout(top);

    // One row per output, created row by row so that Tab reads them in order.
    auto* ways = new QGridLayout;
    ways->setHorizontalSpacing(6);
    ways->setVerticalSpacing(2);
    // p is the grid row, the index into the five arrays and, plus one, the PWM number shown, so
    // kOutputMappings needs at least kOutputs entries in that order.
    for (int p = 0; p < kOutputs; ++p) {
        const vqm::OutputMapping& m = vqm::kOutputMappings[static_cast<std::size_t>(p)];
        const QString letter(QChar(m.letter));
        // The & makes the output's letter its Alt shortcut. The letters S..Z do not collide with
        // I, E, L, F, M, P, D, C and A, which the other controls here use.
        auto* check = new QCheckBox(QStringLiteral("PWM %1 (&%2)").arg(p + 1).arg(letter), window);
        // The object names end in the letter, so that findChild can pick out one row's control,
        // such as WayCheckBoxS.
        check->setObjectName("WayCheckBox" + letter);
        check->setToolTip(QStringLiteral("Take output %1 as a way of the loudspeaker").arg(letter));
        auto* name = new QLineEdit(window);
        name->setObjectName("WayNameEdit" + letter);
        name->setAccessibleName(QStringLiteral("Name of way %1").arg(letter));
        name->setPlaceholderText(p == 0   ? QStringLiteral("e.g. woofer")
                                 : p == 1 ? QStringLiteral("e.g. tweeter")
                                          : QString());
        name->setMaxLength(24);
        name->setMaximumWidth(160);
        auto* measure = new QPushButton("Driver...", window);
        measure->setObjectName("WayMeasurementButton" + letter);
        measure->setAccessibleName(QStringLiteral("Driver measurement for %1").arg(letter));
        measure->setToolTip(QStringLiteral("Read the measured response of the driver on output %1: "
                                           "REW's text export, .frd, CSV, "
                                           "Klippel or Audio Precision text")
                                .arg(letter));
        auto* clear = new QPushButton("Clear", window);
        clear->setObjectName("WayClearButton" + letter);
        clear->setAccessibleName(QStringLiteral("Clear driver of %1").arg(letter));
        clear->setToolTip(QStringLiteral("Forget the driver measurement of output %1").arg(letter));
        auto* label = new QLabel(window);
        label->setObjectName("WayMeasurementLabel" + letter);
        // All five arrays take the same index, so the position of a widget in one of them finds
        // the rest of its row.
        WayCheckBoxes[static_cast<std::size_t>(p)] = check;
        WayNameEdits[static_cast<std::size_t>(p)] = name;
        MeasurementButtons[static_cast<std::size_t>(p)] = measure;
        ClearButtons[static_cast<std::size_t>(p)] = clear;
        MeasurementLabels[static_cast<std::size_t>(p)] = label;
        ways->addWidget(check, p, 0);
        ways->addWidget(name, p, 1);
        ways->addWidget(measure, p, 2);
        ways->addWidget(clear, p, 3);
        ways->addWidget(label, p, 4);
    }
    // Only the measurement text grows with the window; the check boxes, names and buttons keep
    // their widths.
    ways->setColumnStretch(4, 1);
    layout->addLayout(ways);

    // The chart is the only item with a stretch factor in the vertical layout, so it receives the
    // height the other rows leave over.
    Chart = new SystemChart(window);
    layout->addWidget(Chart, 1);

    NotModelledLabel = new QLabel(window);
    // The style sheet colours this label and the message label by object name, so renaming either
    // one loses its colour.
    NotModelledLabel->setObjectName("NotModelledLabel");
    NotModelledLabel->setWordWrap(true);
    NotModelledLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(NotModelledLabel);

    auto* bottom = new QHBoxLayout;
    MessageLabel = new QLabel(window);
    MessageLabel->setObjectName("SystemMessageLabel");
    MessageLabel->setWordWrap(true);
    // The label keeps at least 34 pixels without any text, so a message that fits in them takes no
    // height from the chart.
    MessageLabel->setMinimumHeight(34);
    CrossoverButton = new QPushButton("&Crossover...", window);
    CrossoverButton->setObjectName("SystemCrossoverButton");
    CrossoverButton->setAccessibleName("Design the crossover");
    CrossoverButton->setToolTip("Design high, low and band passes across the ways' DAP channels");
    AlignButton = new QPushButton("&Align...", window);
    AlignButton->setObjectName("SystemAlignButton");
    AlignButton->setAccessibleName("Align two ways");
    AlignButton->setToolTip("Choose the polarity and all-pass sections that make the sum of two "
                            "measured ways flattest");
    CloseButton = new QPushButton("Close", window);
    CloseButton->setObjectName("SystemCloseButton");
    bottom->addWidget(MessageLabel, 1);
    // Aligned to the top, the buttons keep their place and height when a long message wraps and
    // the row grows.
    bottom->addWidget(CrossoverButton, 0, Qt::AlignTop);
    bottom->addWidget(AlignButton, 0, Qt::AlignTop);
    bottom->addWidget(CloseButton, 0, Qt::AlignTop);
    layout->addLayout(bottom);
}

}  // namespace vqm::gui
