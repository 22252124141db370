// The production launcher with stand-ins for xdg-open: its exit status decides between
// success and the "Error Reading ..." message, and the window comes back afterwards.

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "TestHarness.h"
#include "app/Mainunit.h"
#include "app/QtSeams.h"

using namespace vqm::gui;

namespace {

// A shell script at dir/name with the given body; returns its path.
QString Script(const QTemporaryDir& dir, const QString& name, const QByteArray& body) {
    QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QString Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void Touch(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    file.write("%PDF-1.4\n");
}

}  // namespace

class TestDesktopLauncher : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_{QDir::tempPath() + "/launcher dir XXXXXX"};

private slots:
    void openerStatusDecides_data() {
        QTest::addColumn<QByteArray>("opener");
        QTest::addColumn<bool>("documentExists");
        QTest::addColumn<int>("result");
        QTest::newRow("viewer took it") << QByteArray("exit 0") << true << 1;
        QTest::newRow("no viewer (xdg-open 3)") << QByteArray("exit 3") << true << -1;
        QTest::newRow("opener failed (xdg-open 4)") << QByteArray("exit 4") << true << -1;
        QTest::newRow("opener killed") << QByteArray("kill -9 $$") << true << -1;
        QTest::newRow("document missing") << QByteArray("exit 0") << false << -1;
    }
    void openerStatusDecides() {
        QFETCH(QByteArray, opener);
        QFETCH(bool, documentExists);
        QFETCH(int, result);
        QString document = dir_.filePath("Guide.PDF");
        QFile::remove(document);
        if (documentExists) Touch(document);
        DesktopLauncher launcher(Script(dir_, "opener", opener));
        QCOMPARE(launcher.RunAndWait(nullptr, document, dir_.path()), result);
    }

    void noOpenerInstalledIsAFailure() {
        QString document = dir_.filePath("Guide.PDF");
        Touch(document);
        DesktopLauncher launcher(dir_.filePath("no-such-opener"));
        QCOMPARE(launcher.RunAndWait(nullptr, document, dir_.path()), -1);
    }

    void openerGetsTheAbsolutePathAsOneArgument() {
        QString document = dir_.filePath("My Guide.PDF");
        Touch(document);
        QString record = dir_.filePath("record");
        DesktopLauncher launcher(Script(dir_, "opener",
                                        "printf '%s\\n' \"$#\" \"$1\" \"$PWD\" > '" +
                                            record.toUtf8() + "'"));
        QCOMPARE(launcher.RunAndWait(nullptr, document, dir_.path()), 1);
        QCOMPARE(Read(record), QString("1\n%1\n%2\n").arg(document, dir_.path()));
    }

    // An opener that keeps the viewer in the foreground minimises the window until the
    // viewer ends; the window comes back afterwards.
    void slowOpenerMinimisesAndRestores() {
        QWidget window;
        window.show();
        QString document = dir_.filePath("Guide.PDF");
        Touch(document);
        bool minimisedMeanwhile = false;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout,
                         [&] { minimisedMeanwhile |= window.isMinimized(); });
        probe.start(50);

        DesktopLauncher slow(Script(dir_, "slow", "sleep 1.6; exit 0"));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(slow.RunAndWait(&window, document, dir_.path()), 1);
        QVERIFY(clock.elapsed() >= 1500);
        QVERIFY(minimisedMeanwhile);
        QVERIFY(!window.isMinimized());
    }

    void programIsStartedInTheWorkingDirectoryAndWaitedFor() {
        QString record = dir_.filePath("ran");
        QString program = Script(dir_, "program",
                                 "sleep 0.3; printf '%s' \"$PWD\" > '" + record.toUtf8() + "'; exit 7");
        DesktopLauncher launcher(dir_.filePath("no-such-opener"));
        QCOMPARE(launcher.RunAndWait(nullptr, program, dir_.path()), 1);
        QCOMPARE(Read(record), dir_.path());
    }

    // The whole road: Help > Users Guide and an EXAMPLES button with no viewer installed.
    void noViewerShowsTheErrorText() {
        DesktopLauncher failing(Script(dir_, "no-viewer", "exit 3"));
        TestApp::Options options;
        options.launcher = &failing;
        TestApp app(options);
        Touch(app.Path("VQM7740GUI_OI.PDF"));
        Touch(app.Path("VQM7740EQ.PDF"));
        QLabel* message = app.Main().HelpfulCommentsLabel();

        app.Find<QAction>("UsersGuide")->trigger();
        QCOMPARE(message->text(), QString("Error Reading VQM7740GUI_OI.PDF"));
        app.Find<QPushButton>("EQExamplesuiButton")->click();
        QCOMPARE(message->text(), QString("Error Reading VQM7740EQ.PDF"));
    }

    void viewerPresentShowsNoError() {
        DesktopLauncher working(Script(dir_, "viewer", "exit 0"));
        TestApp::Options options;
        options.launcher = &working;
        TestApp app(options);
        Touch(app.Path("VQM7740GUI_OI.PDF"));
        app.Find<QAction>("UsersGuide")->trigger();
        QCOMPARE(app.Main().HelpfulCommentsLabel()->text(), QString("Initialized OK"));
    }
};

QTEST_MAIN(TestDesktopLauncher)
#include "tst_desktoplauncher.moc"
