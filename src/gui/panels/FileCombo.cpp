/*
 * Finds parameter files in the current directory and lists them in a combo box, in two steps
 * joined by the caller's list and the found flag.
 */
#include "panels/FileCombo.h"

#include <QComboBox>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>

#include "app/Seams.h"
#include "app/Texts.h"
#include "regimage/FileList.h"

namespace vqm::gui {

bool ScanParameterFiles(IDialogs& dialogs, QWidget* parent, std::vector<std::string>& list,
                        const char* pattern, const char* emptyMessage) {
    // Replaces the caller's list, so earlier names are gone even when nothing matches.
    list = vqm::BuildFileList(QDir::currentPath().toStdString(), pattern);
    if (!list.empty()) return true;
    QMessageBox box(parent);
    box.setObjectName("FileListMessage");
    box.setWindowTitle(kAppTitle);
    box.setText(QString::fromLatin1(emptyMessage));
    box.setIcon(QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText("OK");
    dialogs.Exec(box);
    return false;
}

void ShowParameterFiles(const std::vector<std::string>& list, bool found, QComboBox* combo) {
    // With nothing found the old items stay, but the selection still returns to the first, or to
    // -1 in an empty combo.
    if (found) {
        QStringList items;
        for (const std::string& name : list) items << QString::fromStdString(name);
        combo->clear();
        combo->addItems(items);
    }
    // Selections set here run nothing: the lists only act on the user's choice.
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
}

}  // namespace vqm::gui
