/*
 * Builds the configuration comparison window's widgets in code and stacks them top to bottom: one
 * row per slot, a note with its button, the differences panel and the closing button. The work is
 * done in one pass over the dialog handed in, and the pointers land in the struct's members for
 * other code to use. No signals are connected here, so the buttons do nothing until the caller
 * wires them. Widgets have the dialog or one of its group boxes as parent, so Qt deletes them with
 * the dialog.
 */
#include "windows/ConfigCompareFormUi.h"
#include "widgets/ComboBox.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vqm::gui {

namespace {

const char* const kNoteText =
    "\"File Diff\" runs ExamDiff.exe from the program's folder: a file comparison program "
    "made by PrestoSoft (www.prestosoft.com), not supplied with this tool. The Compare "
    "buttons below list the registers two configurations set differently, without it.";

// Sizes in pixels. The two byte columns have no width here because they stretch.
constexpr int kListMinimumWidth = 560;
constexpr int kTableMinimumHeight = 170;
constexpr int kRegisterColumnWidth = 40;
constexpr int kNameColumnWidth = 200;
constexpr int kWhatColumnWidth = 110;

// The two # selectors match object names given in setupUi; renaming a label there loses its colour
// without any error.
const char* const kFormStyle = R"(
QLabel#NoteLabel { color: #c0c0c0; }
QLabel#CompareSummaryLabel { color: #00ffff; font-weight: bold; }
QTableWidget { background-color: #ffffff; color: #000000; gridline-color: #c0c8e0; }
QTableWidget { font-size: 8pt; }
QHeaderView::section { background-color: #122454; color: #e8eefc; border: 1px solid #2c4a96; padding: 2px 4px; font-weight: bold; }
QPushButton { padding: 3px 10px; }
)";

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // Enter in a list must not press a button: typing a name is not a command.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// Slots count from 0, so 0 gives "A" and 2 gives "C"; past 25 the result is no longer a letter.
QString ConfigCompareFormUi::SlotLetter(int slot) { return QString(QChar('A' + slot)); }

// Call once per dialog: a second call would create a second set of widgets and overwrite the
// pointers to the first.
void ConfigCompareFormUi::setupUi(QDialog* form) {
    form->setWindowTitle("Compare Audio Configurations");
    form->setStyleSheet(kFormStyle);

    auto* column = new QVBoxLayout(form);
    for (int i = 0; i < kSlotCount; ++i) {
        const QString letter = SlotLetter(i);
        Slot& s = Slots[static_cast<size_t>(i)];
        s.box = new QGroupBox(letter + " configuration", form);
        s.box->setObjectName(letter + "FileGroupBox");
        s.list = new QComboBox(s.box);
        s.list->setObjectName(letter + "suiComboBox");
        MakeEditable(s.list);
        // A typed name is sent as it stands; it does not join the list.
        s.list->setInsertPolicy(QComboBox::NoInsert);
        s.list->setMinimumWidth(kListMinimumWidth);
        // The size hint ignores the length of the entries, so a long path in the list cannot widen
        // the window.
        s.list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        s.browse = MakeButton(s.box, letter + "BrowsesuiButton", letter + " browse");
        s.send = MakeButton(s.box, letter + "SendsuiButton", letter + " send");
        s.clear = MakeButton(s.box, letter + "ClearsuiButton", letter + " clear");
        auto* row = new QHBoxLayout(s.box);
        row->addWidget(s.list, 1);
        row->addWidget(s.browse);
        row->addWidget(s.send);
        row->addWidget(s.clear);
        column->addWidget(s.box);
    }

    NoteLabel = new QLabel(kNoteText, form);
    NoteLabel->setObjectName("NoteLabel");
    NoteLabel->setWordWrap(true);
    EditsuiButton = MakeButton(form, "EditsuiButton", "File Diff");
    auto* noteRow = new QHBoxLayout;
    noteRow->addWidget(NoteLabel, 1);
    // Top alignment keeps the button level with the note's first line when the text wraps.
    noteRow->addWidget(EditsuiButton, 0, Qt::AlignTop);
    column->addLayout(noteRow);

    DifferencesGroupBox = new QGroupBox("Register differences", form);
    DifferencesGroupBox->setObjectName("DifferencesGroupBox");
    auto* compareRow = new QHBoxLayout;
    // Button p belongs to pair p, so both arrays must keep the same order. A pair (0, 1) gives
    // "CompareABsuiButton" with the text "Compare A/B".
    for (size_t p = 0; p < kComparePairs.size(); ++p) {
        const QString a = SlotLetter(kComparePairs[p].first);
        const QString b = SlotLetter(kComparePairs[p].second);
        compare[p] = MakeButton(DifferencesGroupBox, "Compare" + a + b + "suiButton",
                                "Compare " + a + "/" + b);
        compareRow->addWidget(compare[p]);
    }
    CompareSummaryLabel = new QLabel(DifferencesGroupBox);
    CompareSummaryLabel->setObjectName("CompareSummaryLabel");
    compareRow->addStretch();

    DifferencesTable = new QTableWidget(0, kColumnCount, DifferencesGroupBox);
    DifferencesTable->setObjectName("DifferencesTable");
    DifferencesTable->setAccessibleName(DifferencesGroupBox->title());
    // Labels go in by position, so their order must agree with the column constants used below.
    DifferencesTable->setHorizontalHeaderLabels({"Reg", "Name", "A", "B", "Difference"});
    DifferencesTable->verticalHeader()->hide();
    DifferencesTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DifferencesTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    DifferencesTable->setWordWrap(true);
    DifferencesTable->setMinimumHeight(kTableMinimumHeight);
    // The byte columns take what the others leave; long registers wrap within them.
    DifferencesTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QHeaderView* header = DifferencesTable->horizontalHeader();
    // This call sets every column, so it must come before the two Stretch calls or it would undo
    // them.
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(kFirstColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(kSecondColumn, QHeaderView::Stretch);
    // The three set widths take 40 + 200 + 110 = 350 pixels; with 750 available, the byte columns
    // get 200 each.
    DifferencesTable->setColumnWidth(kRegisterColumn, kRegisterColumnWidth);
    DifferencesTable->setColumnWidth(kNameColumn, kNameColumnWidth);
    DifferencesTable->setColumnWidth(kWhatColumn, kWhatColumnWidth);
    auto* differences = new QVBoxLayout(DifferencesGroupBox);
    differences->addLayout(compareRow);
    differences->addWidget(CompareSummaryLabel);
    differences->addWidget(DifferencesTable, 1);
    // The only stretch in the outer column: extra window height goes to the differences panel, and
    // inside it to the table.
    column->addWidget(DifferencesGroupBox, 1);

    CloseButton = MakeButton(form, "CloseButton", "CLOSE");
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(CloseButton);
    column->addLayout(closeRow);
}

}  // namespace vqm::gui
