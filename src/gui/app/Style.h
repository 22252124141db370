#pragma once

class QApplication;
class QFont;
class QWidget;

namespace vqm::gui {

// The application-wide set-up that every entry point shares (the program, the screenshot
// walk and the GUI tests): name, desktop file, icon and the widget style. It sets no
// style sheet on the application, so Qt's standard dialogs keep their own legible look.
void ConfigureApplication(QApplication& app);

// The program's dark-blue look, set on each of its own top-level windows. Windows owned by
// one of them (the About box, the overwrite question, the tool windows) inherit it.
void StyleWindow(QWidget& window);

// The application font as it was before the program set its own (DejaVu Sans 9 pt, by the
// first StyleWindow): Qt's standard dialogs get it back.
QFont DesktopFont();

// The style sheet itself, for windows that need to compose it.
const char* ProgramStyleSheet();

}  // namespace vqm::gui
