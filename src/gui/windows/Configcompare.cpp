/*
 * Runs a modeless window that keeps three lists of configuration file names, sends a chosen file
 * to the register image, and tabulates the registers on which two files disagree. The widgets come
 * into being on first use through EnsureBuilt, which also wires the buttons to the handlers by
 * slot or by pair index. The handlers read the file name from the text of a slot's list, so a
 * typed name works as well as a browsed one. Comparing reads both files afresh at each click and
 * turns the resulting differences into table rows and a summary line.
 */
#include "windows/Configcompare.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "app/PollSuspension.h"
#include "app/Reporting.h"
#include "app/ToolHost.h"
#include "ops/DeviceOperations.h"
#include "regimage/ConfigDiff.h"
#include "regimage/Configdataunit.h"
#include "regimage/Configdataunit.h"
#include "widgets/ComboBox.h"
#include "windows/ConfigCompareFormUi.h"

namespace vqm::gui {

namespace {

const QString kDiffProgram = QStringLiteral("ExamDiff.exe");
const QString kDiffProgramError = QStringLiteral("Error Reading ExamDiff.exe");
const char* const kConfigExt = "CFG";
const char* const kConfigPattern = "*.cfg";
// Stands in a byte column when that slot's file does not set the register.
const char* const kAbsent = "\u2014";
constexpr int kBytesPerWord = 4;

// The item the list shows as chosen: Qt's current item while its text is still the edit
// text (so of two equal entries the right one counts), otherwise the item equal to the
// text, or -1 when the user typed something of their own.
int SelectedItem(const QComboBox* list) {
    const int index = list->currentIndex();
    if (index >= 0 && list->itemText(index) == list->currentText()) return index;
    return ComboItemIndex(list);
}

// Bytes in groups of one 32-bit word, as the chip's coefficients are laid out.
QString WordText(const std::vector<uint8_t>& bytes) {
    QString text;
    // The space goes in before every fourth byte except the first, so there is none at either end:
    // bytes 01 02 03 04 05 give "01020304 05".
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0 && i % kBytesPerWord == 0) text += ' ';
        text += QString::asprintf("%02x", bytes[i]);
    }
    return text;
}

// Fills the last column. A register set by one file only is reported with that slot's letter. One
// of at most four bytes just "differs", because its single word needs no number. A longer one
// lists its differing words counted from 0: with 20 bytes on both sides and only byte 9 unequal,
// the result is "word 2", since byte 9 lies in bytes 8 to 11.
QString WhatDiffers(const vqm::RegisterDifference& d, const QString& first, const QString& second) {
    if (!d.inSecond) return "only in " + first;
    if (!d.inFirst) return "only in " + second;
    if (d.first.size() <= kBytesPerWord) return "differs";
    QStringList words;
    for (size_t w = 0; w * kBytesPerWord < d.first.size(); ++w) {
        for (size_t i = w * kBytesPerWord; i < (w + 1) * kBytesPerWord && i < d.first.size(); ++i) {
            // A byte beyond the end of the second value counts as different; the size test comes
            // first so that the index stays in range.
            if (i < d.second.size() && d.first[i] == d.second[i]) continue;
            words << QString::number(w);
            // One unequal byte is enough to name the word, and going on would list it twice.
            break;
        }
    }
    return (words.size() == 1 ? "word " : "words ") + words.join(", ");
}

// The tooltip repeats the text so that it can be read in full where the column is too narrow. The
// caller hands the item to the table, which then owns it.
QTableWidgetItem* Cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setToolTip(text);
    return item;
}

// Bytes line up in columns only in a fixed-width face.
QTableWidgetItem* BytesCell(const QString& text) {
    QTableWidgetItem* item = Cell(text);
    item->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return item;
}

}  // namespace

// Only the window's frame exists after this. The main window is the parent, so it also deletes the
// form, and being modeless it leaves the main window usable while configurations are switched.
TConfigCompareForm::TConfigCompareForm(IToolHost& main) : QDialog(&main.HostWindow()), main_(main) {
    setObjectName("ConfigCompareForm");
    setModal(false);
}

// The early return makes repeated calls harmless; a second pass would connect each button twice
// and run its handler twice per click.
void TConfigCompareForm::EnsureBuilt() {
    if (ui_) return;
    ui_ = std::make_unique<ConfigCompareFormUi>();
    ui_->setupUi(this);
    for (int i = 0; i < ConfigCompareFormUi::kSlotCount; ++i) {
        const ConfigCompareFormUi::Slot& s = ui_->Slots[static_cast<size_t>(i)];
        // The slot number is captured by value, since the loop variable is gone by the time a
        // button is clicked.
        connect(s.browse, &QPushButton::clicked, this, [this, i] { Browse(i); });
        connect(s.send, &QPushButton::clicked, this, [this, i] { Send(i); });
        connect(s.clear, &QPushButton::clicked, this, [this, i] { Clear(i); });
    }
    for (size_t p = 0; p < ConfigCompareFormUi::kComparePairs.size(); ++p) {
        const ConfigCompareFormUi::Pair pair = ConfigCompareFormUi::kComparePairs[p];
        connect(ui_->compare[p], &QPushButton::clicked, this,
                [this, pair] { CompareSlots(pair.first, pair.second); });
    }
    connect(ui_->EditsuiButton, &QPushButton::clicked, this,
            &TConfigCompareForm::EditsuiButtonClick);
    connect(ui_->CloseButton, &QPushButton::clicked, this, &TConfigCompareForm::CloseButtonClick);
}

// Defined here, where ConfigCompareFormUi is complete: the header only declares it, and unique_ptr
// needs the full type to delete it.
TConfigCompareForm::~TConfigCompareForm() = default;

// Building on demand changes the form, hence the cast in a const accessor; callers can rely on a
// valid reference even before the window was shown.
const ConfigCompareFormUi& TConfigCompareForm::Ui() const {
    const_cast<TConfigCompareForm*>(this)->EnsureBuilt();
    return *ui_;
}

// Qt's show() and hide() both come through here. Building before the base call means the dialog is
// first shown with its controls in place, while hiding a form that was never built creates
// nothing.
void TConfigCompareForm::setVisible(bool visible) {
    if (visible) EnsureBuilt();
    QDialog::setVisible(visible);
}

// Goes through Ui(), so the handlers that use a list also build the widgets when needed. The slot
// must be 0 to 2; it is not checked.
QComboBox* TConfigCompareForm::List(int slot) const {
    return Ui().Slots[static_cast<size_t>(slot)].list;
}

void TConfigCompareForm::Browse(int slot) {
    openDialog_.defaultExt = kConfigExt;
    // The dialog state is shared by the slots and still holds the previous pick, so the name is
    // set back to the pattern each time.
    openDialog_.fileName = kConfigPattern;
    openDialog_.title = "Choose the " + ConfigCompareFormUi::SlotLetter(slot) + " Configuration";
    // A cancelled dialog still adds its (empty) entry: the list records every browse.
    const QString chosen =
        main_.Dialogs().ExecuteOpen(this, openDialog_) ? openDialog_.fileName : QString();
    // After a cancel the folder of the last real choice is kept for the next browse.
    if (!chosen.isEmpty()) openDialog_.initialDir = QFileInfo(chosen).absolutePath();
    QComboBox* list = List(slot);
    // Read before the item is added, because Qt can select the first item put into an empty list
    // by itself and the position would then be off by one.
    const int current = SelectedItem(list);
    list->addItem(chosen);
    list->setCurrentIndex(current + 1);
}

void TConfigCompareForm::Send(int slot) {
    const std::string name = List(slot)->currentText().toStdString();
    // An empty entry sends nothing and says nothing; a name that cannot be opened sends
    // nothing and says why on the message line.
    if (!name.empty()) {
        const char* const what = "Sending the configuration";
        Guarded(MessageLineOf(main_), what, [&] {
            vqm::TConfigDataUnit::CauseScope scope(
                main_.Image(),
                {vqm::ChangeKind::Compare, "send " + vqm::LoadLabel(name).substr(5)});
            // The load is asked for with muting switched off in its rules; the other rules and the
            // placement keep their defaults.
            vqm::LoadRules asWritten;
            asWritten.muted = false;
            ReportFailure(MessageLineOf(main_), what,
                          vqm::LoadConfigurationFile(main_.Image(), name, vqm::LoadPlacement{},
                                                     asWritten)
                              .status());
        });
    }
    // Outside the test for a name, so the buttons and controls are brought in line with the image
    // after an empty entry too.
    main_.RefreshMixerButtons();
    main_.RefreshControlsFromImage();
}

void TConfigCompareForm::Clear(int slot) {
    QComboBox* list = List(slot);
    list->clear();
    // Text the user typed need not belong to an item, so it is cleared separately.
    list->clearEditText();
}

void TConfigCompareForm::EditsuiButtonClick() {
    // The program itself, started directly: no command line is built or interpreted.
    // No poll reads the chip while the program waits for it to end.
    const PollSuspension noPoll(main_);
    // Only a result of -1 brings up the message; other results are ignored.
    if (main_.Launcher().RunAndWait(&main_.HostWindow(), main_.StartPath(kDiffProgram),
                                    main_.StartDirectory()) == -1)
        main_.ShowHelpfulComment(kDiffProgramError);
}

// Hides rather than destroys, so the lists and the last comparison are still there when the window
// is shown again.
void TConfigCompareForm::CloseButtonClick() { hide(); }

void TConfigCompareForm::CompareSlots(int first, int second) {
    EnsureBuilt();
    const QString firstLetter = ConfigCompareFormUi::SlotLetter(first);
    const QString secondLetter = ConfigCompareFormUi::SlotLetter(second);
    QTableWidget* table = ui_->DifferencesTable;
    // Emptied before the checks below, so that an early return does not leave the rows of an
    // earlier pair under the new headings.
    table->setRowCount(0);
    table->setHorizontalHeaderItem(ConfigCompareFormUi::kFirstColumn,
                                   new QTableWidgetItem(firstLetter));
    table->setHorizontalHeaderItem(ConfigCompareFormUi::kSecondColumn,
                                   new QTableWidgetItem(secondLetter));
    QLabel* summary = ui_->CompareSummaryLabel;

    const QString firstName = List(first)->currentText();
    const QString secondName = List(second)->currentText();
    for (const auto& [letter, name] :
         {std::pair{firstLetter, firstName}, std::pair{secondLetter, secondName}}) {
        // Blanks alone count as no name. The first slot is tested first, so with both empty only
        // its letter is reported.
        if (name.trimmed().isEmpty()) {
            summary->setText(letter + " names no file.");
            return;
        }
    }

    const vqm::ConfigDiff diff =
        vqm::DiffConfigFiles(firstName.toStdString(), secondName.toStdString(), main_.Image());
    if (!diff.firstRead || !diff.secondRead) {
        // When neither file can be read, the message names the first one.
        const bool firstFailed = !diff.firstRead;
        summary->setText(QStringLiteral("Cannot read %1: %2")
                             .arg(firstFailed ? firstLetter : secondLetter,
                                  firstFailed ? firstName : secondName));
        return;
    }

    // The rows must exist before they are filled: the table ignores an item set outside its row
    // count.
    table->setRowCount(static_cast<int>(diff.differences.size()));
    int row = 0;
    for (const vqm::RegisterDifference& d : diff.differences) {
        // The mask keeps the address to one byte, so it prints as two hex digits.
        table->setItem(row, ConfigCompareFormUi::kRegisterColumn,
                       Cell(QString::asprintf("%02x", d.subaddress & 0xFF)));
        table->setItem(row, ConfigCompareFormUi::kNameColumn, Cell(QString::fromStdString(d.name)));
        table->setItem(row, ConfigCompareFormUi::kFirstColumn,
                       BytesCell(d.inFirst ? WordText(d.first) : QString(kAbsent)));
        table->setItem(row, ConfigCompareFormUi::kSecondColumn,
                       BytesCell(d.inSecond ? WordText(d.second) : QString(kAbsent)));
        table->setItem(row, ConfigCompareFormUi::kWhatColumn,
                       Cell(WhatDiffers(d, firstLetter, secondLetter)));
        ++row;
    }
    table->resizeRowsToContents();

    // The names go in through one arg call, so a percent sign followed by a digit in a file name
    // is not taken for a placeholder.
    const QString files = QStringLiteral("%1: %2   %3: %4   ")
                              .arg(firstLetter, QFileInfo(firstName).fileName(), secondLetter,
                                   QFileInfo(secondName).fileName());
    const int count = static_cast<int>(diff.differences.size());
    // The two endings move in opposite directions: 1 gives "1 register differs", 3 gives "3
    // registers differ".
    summary->setText(files + (count == 0 ? QStringLiteral("no register differs")
                                         : QStringLiteral("%1 register%2 differ%3")
                                               .arg(count)
                                               .arg(count == 1 ? "" : "s")
                                               .arg(count == 1 ? "s" : "")));
}

}  // namespace vqm::gui
