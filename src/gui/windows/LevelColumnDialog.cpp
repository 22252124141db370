/*
 * Settles which level column of a measurement text is read. The text is parsed once as it stands;
 * only when that reading asks for a column and none was named is the chooser called, and the text
 * is then parsed again with its answer. The window is one such chooser and hands back a column
 * number, not a position in its list.
 */
#include "windows/LevelColumnDialog.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "app/Seams.h"

namespace vqm::gui {

bool ChooseLevelColumn(IDialogs& dialogs, QWidget* parent, const QString& fileName,
                       const std::vector<vqm::MeasurementColumn>& columns, int& chosenNumber) {
    QDialog dialog(parent);
    dialog.setObjectName("LevelColumnDialog");
    dialog.setWindowTitle("Level column");
    auto* layout = new QVBoxLayout(&dialog);
    auto* label =
        new QLabel(QStringLiteral("%1 holds %2 level columns. Which one is the measurement?")
                       .arg(fileName)
                       .arg(columns.size()),
                   &dialog);
    label->setWordWrap(true);
    auto* box = new QComboBox(&dialog);
    box->setObjectName("LevelColumnComboBox");
    box->setAccessibleName("Level column");
    // Each entry carries its column's number as item data, so the result doesn't depend on the
    // order or count of the entries.
    for (const vqm::MeasurementColumn& c : columns)
        box->addItem(
            QStringLiteral("%1 (column %2)").arg(QString::fromStdString(c.name)).arg(c.number),
            c.number);
    label->setBuddy(box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(box);
    layout->addWidget(buttons);
    // With no columns the box has no current entry, so even OK gives false and chosenNumber stays
    // untouched.
    if (dialogs.Exec(dialog) != QDialog::Accepted || box->currentIndex() < 0) return false;
    chosenNumber = box->currentData().toInt();
    return true;
}

bool ReadMeasurementWithColumn(const std::string& text, QString& column,
                               vqm::MeasurementRead& read, const LevelColumnChooser& choose) {
    read = vqm::ReadFrequencyResponse(text, column.toStdString());
    // True here doesn't mean success: a refusal for another reason, or with a column already
    // named, also ends here, so callers must still check read.ok.
    if (read.ok || !read.columnNeeded || !column.isEmpty()) return true;
    int number = 0;
    if (!choose || !choose(read.levelColumns, number)) return false;
    for (const vqm::MeasurementColumn& c : read.levelColumns)
        if (c.number == number) column = QString::fromStdString(c.name);
    // The second reading goes by number, which tells columns of the same name apart.
    read = vqm::ReadFrequencyResponse(text, std::to_string(number));
    return true;
}

}  // namespace vqm::gui
