/*
 * Builds the widgets of the Parametric EQ window and publishes them as plain pointers in the
 * struct. One call to setupUi creates everything from top to bottom: the channel row, the chart,
 * the filter table, the buttons and the message line. No signal is connected here and no filter
 * value is filled in, so the window using the struct has to do both after the call. Every widget
 * gets a Qt parent that deletes it, so the pointers own nothing and must not be used once the
 * window is gone.
 */
#include "windows/ParametricEqFormUi.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "charts/PeqChart.h"
#include "coeff/FilterDesign.h"

namespace vqm::gui {

namespace {

// The parent owns the button. The object name makes it findable and addressable from style sheets;
// an empty hint leaves the tooltip unset, as for Close.
QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty()) b->setToolTip(hint);
    return b;
}

}  // namespace

// Call it once per window and before any member is read, since all pointers are null until then. A
// second call would overwrite the pointers, and Qt refuses a second layout on the same widget.
void ParametricEqFormUi::setupUi(QWidget* window) {
    // The first style rule matches by object name, which is not set here: the window itself must
    // be named ParametricEqForm for it to apply.
    window->setWindowTitle("Parametric EQ");
    // The application's dark-blue look for this window and its table; set here so the
    // shared style sheet stays as it is.
    window->setStyleSheet(
        "QWidget#ParametricEqForm { background-color: #0a1633; }"
        "QTableWidget { background-color: #ffffff; color: #000000; gridline-color: #9fb0d8;"
        "  selection-background-color: #3a5fc0; selection-color: #ffffff; }"
        "QHeaderView::section { background-color: #122454; color: #e8eefc; border: 1px solid #2c4a96;"
        "  padding: 2px; }"
        "QTableCornerButton::section { background-color: #122454; border: 1px solid #2c4a96; }"
        "QLabel#MessageLabel { color: #00ff00; }");
    window->resize(900, 700);
    auto* layout = new QVBoxLayout(window);

    auto* top = new QHBoxLayout;
    auto* channelLabel = new QLabel("DAP channel", window);
    ChannelComboBox = new QComboBox(window);
    ChannelComboBox->setObjectName("ChannelComboBox");
    // The item index is the channel number minus one: Ch1 is index 0 and Ch8 is index 7.
    for (int c = 1; c <= 8; ++c) ChannelComboBox->addItem(QStringLiteral("Ch%1").arg(c));
    channelLabel->setBuddy(ChannelComboBox);
    RateLabel = new QLabel(window);
    RateLabel->setObjectName("RateLabel");
    LiveCheckBox = new QCheckBox("&Live", window);
    LiveCheckBox->setObjectName("LiveCheckBox");
    LiveCheckBox->setToolTip("Write every edit to the chip while you drag (each biquad at most every 50 ms)");
    AllChannelsCheckBox = new QCheckBox("&All channels", window);
    AllChannelsCheckBox->setObjectName("AllChannelsCheckBox");
    AllChannelsCheckBox->setToolTip("Show the cascades of all channels as the chip holds them");
    top->addWidget(channelLabel);
    top->addWidget(ChannelComboBox);
    top->addSpacing(16);
    top->addWidget(RateLabel);
    top->addStretch(1);
    top->addWidget(LiveCheckBox);
    top->addWidget(AllChannelsCheckBox);
    layout->addLayout(top);

    Chart = new PeqChart(window);
    // The chart is the only row with a stretch factor, so the extra height of an enlarged window
    // goes to it.
    layout->addWidget(Chart, 3);

    // kColumns comes last in the Column enum, so it equals the number of columns before it. The
    // header labels below must keep the enum's order, or a caption would stand over another
    // column's values.
    FilterTable = new QTableWidget(7, kColumns, window);
    FilterTable->setObjectName("FilterTable");
    FilterTable->setAccessibleName("Filters");
    FilterTable->setHorizontalHeaderLabels(
        {"On", "Type", "Frequency (Hz)", "Gain (dB)", "Q", "Order", "Deviation (dB)"});
    QStringList rows;
    // These row captions number the biquads, so row 0 is Q1; they are unrelated to the column
    // titled Q.
    for (int q = 1; q <= 7; ++q) rows << QStringLiteral("Q%1").arg(q);
    FilterTable->setVerticalHeaderLabels(rows);
    // The call without a section number sets every column, so it must come before the exceptions
    // for kOn here and kType further down; placed after them it would undo both.
    FilterTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    FilterTable->horizontalHeader()->setSectionResizeMode(kOn, QHeaderView::ResizeToContents);
    FilterTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FilterTable->verticalHeader()->setDefaultSectionSize(26);
    // Minimum and maximum are equal, which fixes the height: 7 rows of 26 pixels make 182, plus 30
    // beyond the rows gives 212. Another row count or row height has to be changed in both lines.
    FilterTable->setMinimumHeight(7 * 26 + 30);
    FilterTable->setMaximumHeight(7 * 26 + 30);
    // The type column is as wide as its longest name ("Butterworth high pass") needs.
    int typeWidth = 0;
    // One type list per row, placed as a cell widget that the table then owns. Object names count
    // from 1 while the array counts from 0, so row 0 holds TypeComboBox1.
    for (int r = 0; r < 7; ++r) {
        auto* combo = new QComboBox(FilterTable);
        combo->setObjectName(QStringLiteral("TypeComboBox%1").arg(r + 1));
        // Each item carries the filter type's enum value as its data, so a type can be looked up
        // by value and need not match its position in the list.
        for (vqm::FilterType t : vqm::SelectableFilterTypes())
            combo->addItem(QString::fromLatin1(vqm::FilterTypeName(t)), static_cast<int>(t));
        FilterTable->setCellWidget(r, kType, combo);
        TypeComboBoxes[static_cast<std::size_t>(r)] = combo;
        typeWidth = std::max(typeWidth, combo->sizeHint().width());
    }
    // The column has to leave Stretch mode first, because a stretched column gets its width from
    // the header and would not keep the one set next.
    FilterTable->horizontalHeader()->setSectionResizeMode(kType, QHeaderView::Fixed);
    FilterTable->setColumnWidth(kType, typeWidth + 4);
    layout->addWidget(FilterTable);

    auto* buttons = new QHBoxLayout;
    // The underlined letters are unique across the window, check boxes included: Apply uses P
    // because All channels has A. Two controls sharing a letter would make the shortcut ambiguous
    // in Qt.
    ApplyButton = Button(window, "ApplyButton", "A&pply", "Write the channel's seven biquads to the chip");
    RevertButton = Button(window, "RevertButton", "&Revert", "Show the channel as the chip holds it");
    ImportButton = Button(window, "ImportButton", "&Import...", "Read REW or Equalizer APO filter text");
    ExportButton = Button(window, "ExportButton", "&Export...", "Write the filters as Equalizer APO text");
    OpenButton = Button(window, "OpenButton", "&Open...", "Open a channel file (*.EQ774X)");
    SaveButton = Button(window, "SaveButton", "&Save...", "Save a channel file with the parameters");
    CopyTargetComboBox = new QComboBox(window);
    CopyTargetComboBox->setObjectName("CopyTargetComboBox");
    // Same numbering as ChannelComboBox, index 0 for Ch1. The channel being shown is listed too.
    for (int c = 1; c <= 8; ++c) CopyTargetComboBox->addItem(QStringLiteral("Ch%1").arg(c));
    CopyButton = Button(window, "CopyButton", "&Copy to", "Write this design to another channel");
    WriteBanksButton = Button(window, "WriteBanksButton", "Write to all &banks",
                              "Write this design into every bank the rate table of the Bank Select "
                              "panel uses, designed at each bank's rate");
    CloseButton = Button(window, "CloseButton", "Close", QString());
    for (QWidget* w : std::initializer_list<QWidget*>{ApplyButton, RevertButton, ImportButton,
                                                      ExportButton, OpenButton, SaveButton})
        buttons->addWidget(w);
    buttons->addSpacing(12);
    buttons->addWidget(CopyButton);
    buttons->addWidget(CopyTargetComboBox);
    buttons->addSpacing(12);
    buttons->addWidget(WriteBanksButton);
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);
    layout->addLayout(buttons);

    MessageLabel = new QLabel(window);
    MessageLabel->setObjectName("MessageLabel");
    MessageLabel->setWordWrap(true);
    // Keeps room for the message while the label is empty, so the chart above does not change
    // height whenever a short text appears.
    MessageLabel->setMinimumHeight(34);
    layout->addWidget(MessageLabel);
}

}  // namespace vqm::gui
