/*
 * Builds the monitor window's widgets and layouts in code and leaves their behaviour to the form
 * that calls setupUi. The window is stacked from a filter row, the transfer table, and a bottom
 * row with the status line and the buttons. Object names tie the parts together, since the style
 * sheet selects by them. Widgets and menus have Qt parents, so the struct's pointers own nothing
 * and are valid only after setupUi.
 */
#include "windows/I2cMonitorFormUi.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

namespace vqm::gui {

namespace {

// Scoped by object name so nothing of it reaches the standard dialogs this window opens.
const char* const kStyle = R"(
QWidget#I2cMonitorForm { background-color: #0a1633; }
QTableView#TransferTableView {
  background-color: #000000; color: #00ffff; gridline-color: #1c2c5c;
  font-family: "DejaVu Sans Mono"; font-size: 9pt;
  selection-background-color: #3a5fc0; selection-color: #ffffff;
}
QTableView#TransferTableView QHeaderView::section {
  background-color: #122454; color: #e8eefc; border: 1px solid #2c4a96; padding: 2px 4px;
  font-weight: bold;
}
QLabel#MonitorStatusLabel { color: #00ff00; }
)";

// The sizes are minimums, so a longer caption or a larger font can still widen the button. The
// parent owns it.
QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setMinimumWidth(96);
    b->setMinimumHeight(26);
    return b;
}

// The menu owns the action; the caller keeps the pointer to connect its triggered signal.
QAction* Item(QMenu* menu, const char* name, const QString& caption) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    return a;
}

}  // namespace

void I2cMonitorFormUi::setupUi(QWidget* form) {
    // This name must match the QWidget#I2cMonitorForm selector in kStyle, or the window loses its
    // background colour.
    form->setObjectName("I2cMonitorForm");
    form->setWindowTitle("I2C Monitor");
    form->setStyleSheet(kStyle);
    // Only the starting size. 1200 leaves room for the form's column widths, which add up to 1158.
    form->resize(1200, 540);

    // Qt's default tab order follows the order of creation, so moving these blocks changes how Tab
    // walks through the window.
    FilterEdit = new QLineEdit(form);
    FilterEdit->setObjectName("FilterEdit");
    FilterEdit->setPlaceholderText("Subaddress or register name");
    FilterEdit->setToolTip("Show only transfers of this subaddress (e.g. 0x41) or of registers "
                           "whose name contains the text");
    auto* filterLabel = new QLabel("&Filter", form);
    // The buddy makes the label's Alt+F shortcut put the focus in the filter box.
    filterLabel->setBuddy(FilterEdit);
    WritesOnlyCheckBox = new QCheckBox("&Writes only", form);
    WritesOnlyCheckBox->setObjectName("WritesOnlyCheckBox");
    ErrorsOnlyCheckBox = new QCheckBox("&Errors only", form);
    ErrorsOnlyCheckBox->setObjectName("ErrorsOnlyCheckBox");
    PauseButton = Button(form, "PauseButton", "&Pause");
    // The checked state is the pause itself: the form reads isChecked and keeps no flag of its
    // own.
    PauseButton->setCheckable(true);
    PauseButton->setToolTip("Freeze the table; recording goes on");
    ClearButton = Button(form, "ClearButton", "C&lear");
    ClearButton->setToolTip("Forget every recorded transfer");

    auto* top = new QHBoxLayout;
    top->addWidget(filterLabel);
    // The stretch gives the spare width of the row to the filter box.
    top->addWidget(FilterEdit, 1);
    top->addWidget(WritesOnlyCheckBox);
    top->addWidget(ErrorsOnlyCheckBox);
    top->addSpacing(12);
    top->addWidget(PauseButton);
    top->addWidget(ClearButton);

    TransferTableView = new QTableView(form);
    TransferTableView->setObjectName("TransferTableView");
    TransferTableView->setAccessibleName("Transfers");
    TransferTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows have a fixed height of 20, so a wrapped second line would be cut off.
    TransferTableView->setWordWrap(false);
    TransferTableView->setCornerButtonEnabled(false);
    TransferTableView->verticalHeader()->hide();
    // Fixed row heights keep a table of 100,000 rows as quick as one of ten.
    TransferTableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    TransferTableView->verticalHeader()->setDefaultSectionSize(20);
    // The last column fills whatever width remains, while the others can be dragged by the user.
    TransferTableView->horizontalHeader()->setStretchLastSection(true);
    TransferTableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

    ExportRowsButton = Button(form, "ExportRowsButton", "Export &Rows");
    ExportRowsButton->setToolTip("Save the rows shown");
    // setMenu does not take ownership, so the button is made the menu's parent to have it deleted
    // along with the button.
    auto* rowsMenu = new QMenu(ExportRowsButton);
    rowsMenu->setObjectName("ExportRowsMenu");
    ExportCsvAction = Item(rowsMenu, "ExportCsvAction", "CSV...");
    ExportJsonLinesAction = Item(rowsMenu, "ExportJsonLinesAction", "JSON Lines...");
    // With a menu set, pressing the button opens it, so the form connects to the actions and not
    // to the button.
    ExportRowsButton->setMenu(rowsMenu);

    ReplayButton = Button(form, "ReplayButton", "Replay &Writes");
    ReplayButton->setToolTip("Save the successful writes shown, in order, for firmware or a script");
    auto* replayMenu = new QMenu(ReplayButton);
    replayMenu->setObjectName("ReplayMenu");
    ReplayCHeaderAction = Item(replayMenu, "ReplayCHeaderAction", "C Header...");
    ReplayScriptAction = Item(replayMenu, "ReplayScriptAction", "i2ctransfer Script...");
    ReplayJsonAction = Item(replayMenu, "ReplayJsonAction", "JSON...");
    ReplayButton->setMenu(replayMenu);

    CloseButton = Button(form, "CloseButton", "Close");

    MonitorStatusLabel = new QLabel(form);
    MonitorStatusLabel->setObjectName("MonitorStatusLabel");

    auto* bottom = new QHBoxLayout;
    // The stretch lets the status text use the free width and keeps the buttons at the right edge.
    bottom->addWidget(MonitorStatusLabel, 1);
    bottom->addWidget(ExportRowsButton);
    bottom->addWidget(ReplayButton);
    bottom->addWidget(CloseButton);

    // Constructed on the form, this layout becomes the form's own; addLayout then makes it the
    // owner of top and bottom, which were created without a parent.
    auto* layout = new QVBoxLayout(form);
    layout->addLayout(top);
    // Only the table has a stretch factor, so it takes the extra height when the window grows.
    layout->addWidget(TransferTableView, 1);
    layout->addLayout(bottom);
}

}  // namespace vqm::gui
