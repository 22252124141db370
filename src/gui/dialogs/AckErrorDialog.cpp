/*
 * Builds a fixed help text for failed transfers and shows it in a window that does not block its
 * caller. The contents are made once in the constructor, and ShowOnTop can then be called
 * repeatedly on the same object.
 */
#include "dialogs/AckErrorDialog.h"

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace vqm::gui {

namespace {

// One entry is one row of the list: leading spaces make the indentation, and the blank entries
// separate the groups.
const QStringList kErrorLines = {
    QStringLiteral("The I2C Command sent was not acknowledged by the Device."),
    QStringLiteral("Check the \"STATUS\" window for either an I2C Error or USB Error."),
    QString(),
    QStringLiteral("          1) For I2C Error: "),
    QStringLiteral("               Verify the Device is Powered On."),
    QStringLiteral("               Verify proper Connection to USB Board."),
    QStringLiteral("          2) For USB Error"),
    QStringLiteral("               Verify USB status in Status Window."),
    QStringLiteral("  "),
    QStringLiteral("Press the RESET button to see if communication is resumed."),
};

}  // namespace

TACK_ErrorDialogForm::TACK_ErrorDialogForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName("ACK_ErrorDialogForm");
    setWindowTitle("COMMUNICATION ERROR");
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel("COMMUNICATION ERROR", this);
    heading->setObjectName("ErrorHeadingLabel");
    heading->setAlignment(Qt::AlignCenter);
    list_ = new QListWidget(this);
    list_->setObjectName("ErrorListBox");
    list_->setAccessibleName(heading->text());
    list_->addItems(kErrorLines);
    // The rows are only for reading, so none can be highlighted.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    auto* close = new QPushButton("CLOSE", this);
    close->setObjectName("CloseButton");
    close->setDefault(true);
    // Closing only hides the dialog, since delete-on-close is not set here, so it can be shown
    // again.
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    layout->addWidget(heading);
    layout->addWidget(list_);
    layout->addWidget(close, 0, Qt::AlignHCenter);
    resize(520, 290);
}

void TACK_ErrorDialogForm::ShowOnTop() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = screen->availableGeometry();
        // Centres the window by subtracting its own middle from the screen's: at 520 by 290 on an
        // available area of 1920 by 1080, it moves to 700, 395.
        move(r.center() - rect().center());
    }
    show();
    // Showing a window that is already visible does not bring it forward, so it is raised as well.
    raise();
}

QStringList TACK_ErrorDialogForm::Lines() const {
    QStringList lines;
    for (int i = 0; i < list_->count(); ++i) lines << list_->item(i)->text();
    return lines;
}

}  // namespace vqm::gui
