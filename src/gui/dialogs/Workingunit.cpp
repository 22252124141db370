#include "dialogs/Workingunit.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "app/Style.h"

namespace vqm::gui {

TWorkingForm::TWorkingForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint) {
    setObjectName("WorkingForm");
    setWindowTitle("WORKING");
    StyleWindow(*this);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel("WORKING", this);
    label->setObjectName("WorkingLabel");
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setPointSize(f.pointSize() + 8);
    f.setBold(true);
    label->setFont(f);
    layout->addWidget(label);
    resize(260, 90);
}

void TWorkingForm::ShowNow() {
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace vqm::gui
