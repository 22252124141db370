// Shows a window and leaks one block of a size nothing else allocates, then ends normally.
// Run as a Wayland client under the sanitizers exactly as the Wayland tests run, its leak
// report must name that block and nothing else: proof that the way those runs keep the
// leak check quiet about the desktop's libraries does not also keep it quiet about ours.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstddef>
#include <thread>

namespace {

constexpr std::size_t kProbeBytes = 4321;
char* volatile g_probe = nullptr;

// On a thread of its own, so no copy of the pointer is left on a stack the check scans.
void LeakProbeAllocation() {
    std::thread([] {
        g_probe = new char[kProbeBytes];
        g_probe[0] = 1;
        g_probe = nullptr;
    }).join();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("leak probe");
    window.resize(320, 200);
    window.show();
    LeakProbeAllocation();
    QTimer::singleShot(500, &app, &QApplication::quit);
    return app.exec();
}
