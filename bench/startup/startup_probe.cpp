// A Qt generic plugin that notes when a named top-level window is first exposed, prints
// the moment (CLOCK_MONOTONIC, the clock the benchmark script reads before starting the
// program) and ends the program. Loaded into any Qt program through
//     QT_PLUGIN_PATH=<dir holding generic/> QT_QPA_GENERIC_PLUGINS=startupprobe:<objectName>
// so the tool and the reference program are measured by the same code and neither carries
// a benchmark hook of its own.

#include <QApplication>
#include <QEvent>
#include <QGenericPlugin>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <sys/resource.h>

#include <cstdio>
#include <ctime>

namespace {

class ExposeWatcher : public QObject {
public:
    explicit ExposeWatcher(const QString& windowName) : windowName_(windowName) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (done_ || event->type() != QEvent::Expose) return false;
        auto* window = qobject_cast<QWindow*>(watched);
        if (!window || !window->isExposed() || !IsWatchedWindow(window)) return false;
        done_ = true;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::fprintf(stderr, "startup-probe exposed-ns=%lld maxrss-kb-at-expose=%ld\n",
                     static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, usage.ru_maxrss);
        if (qEnvironmentVariableIsSet("STARTUP_PROBE_COUNT")) {
            // Every top-level window with its widgets, and how many of them are on screen.
            for (QWidget* w : QApplication::topLevelWidgets()) {
                const QList<QWidget*> children = w->findChildren<QWidget*>();
                long long shown = 0;
                for (QWidget* c : children) shown += c->isVisible() ? 1 : 0;
                std::fprintf(stderr, "  %s %s (of %s) visible=%d widgets=%lld shown=%lld\n",
                             w->metaObject()->className(), qPrintable(w->objectName()),
                             w->parentWidget() ? qPrintable(w->parentWidget()->objectName()) : "-",
                             w->isVisible(), static_cast<long long>(children.size()), shown);
            }
        }
        std::fflush(stderr);
        // Queued: the expose itself (the first paint) completes before the program ends.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        return false;
    }

private:
    bool IsWatchedWindow(QWindow* window) const {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->windowHandle() == window) return windowName_.isEmpty() || w->objectName() == windowName_;
        }
        return false;
    }

    QString windowName_;
    bool done_ = false;
};

}  // namespace

class StartupProbePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "startup_probe.json")
public:
    QObject* create(const QString& key, const QString& windowName) override {
        if (key.compare(QLatin1String("startupprobe"), Qt::CaseInsensitive) != 0) return nullptr;
        // No parent: the application deletes what its generic plugins create.
        auto* watcher = new ExposeWatcher(windowName);
        qApp->installEventFilter(watcher);
        return watcher;
    }
};

#include "startup_probe.moc"
