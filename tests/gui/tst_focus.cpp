// Keyboard use of the panels: showing a panel puts the focus on its first control, Tab
// walks its controls as they read (top to bottom, left to right), the EQ chart is passed by.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "TestHarness.h"
#include "app/Mainunit.h"
#include "windows/SystemDesign.h"
#include "windows/SystemForm.h"

using namespace vqm::gui;

namespace {

// Gives a widget's rectangle in the panel's coordinates. Controls may sit in nested containers,
// where their own geometry is relative to the nearest parent and cannot be compared. The panel
// must be an ancestor of the widget, as mapTo requires.
QRect InPanel(QWidget* w, QWidget* panel) {
    return QRect(w->mapTo(panel, QPoint(0, 0)), w->size());
}

// The policy is a set of bits: StrongFocus contains TabFocus and passes, ClickFocus does not.
// Visibility is asked relative to the panel, so controls of a view that is switched off are left
// out. A widget with a focus proxy hands the focus on, and counting it as well would count one
// stop twice.
bool TakesTab(QWidget* w, QWidget* panel) {
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() &&
           w->isVisibleTo(panel) && !w->focusProxy();
}

// The panel's controls as Tab reaches them, from the focused one on.
QList<QWidget*> TabWalk(QWidget* start, QWidget* panel) {
    QList<QWidget*> walk{start};
    // The focus chain is a ring through the whole window, so the loop ends on coming back to the
    // start, and widgets outside the panel are passed over. The start is put in the list without
    // being tested.
    for (QWidget* w = start->nextInFocusChain(); w != start; w = w->nextInFocusChain()) {
        if (panel->isAncestorOf(w) && TakesTab(w, panel)) walk << w;
    }
    return walk;
}

// Text for failure messages, in the form: name (class) at x,y widthxheight.
QString Describe(QWidget* w, QWidget* panel) {
    QRect r = InPanel(w, panel);
    return QString("%1 (%2) at %3,%4 %5x%6")
        .arg(w->objectName(), w->metaObject()->className())
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

}  // namespace

// The walking tests share one method: enter the panel or window, take the focused control as the
// start, follow the focus chain, and compare the result with the controls found by searching the
// children. The order is then judged by position on screen, so a new control needs no entry here
// but must be placed in the Tab order where it reads.
class TestFocus : public QObject {
    Q_OBJECT

  private slots:
    void eachPanelIsEnteredAndWalkedInReadingOrder_data() {
        // QTest pairs this function with the test of the same name without _data and runs that
        // once per row. The column names must match the QFETCH names there.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("view");  // a button of the panel that shows other controls
        QTest::newRow("volume") << "VolumesuiButton"
                                << "PanelVolume"
                                << "";
        QTest::newRow("tone") << "TonesuiButton"
                              << "PanelTone"
                              << "";
        QTest::newRow("loudness") << "LoudnesssuiButton"
                                  << "PanelLoudness"
                                  << "";
        QTest::newRow("drc") << "DRCsuiButton"
                             << "PanelDRC"
                             << "";
        QTest::newRow("eq") << "EQsuiButton"
                            << "PanelBiquad"
                            << "";
        QTest::newRow("config control") << "ConfigControlsuiButton"
                                        << "PanelConfigControl"
                                        << "";
        QTest::newRow("clocks") << "DataClockControlsuiButton"
                                << "PanelClockControl"
                                << "";
        QTest::newRow("mixer inputs") << "MixersuiButton"
                                      << "PanelMixer"
                                      << "";
        // Same button and panel as the row before; the third column makes the test switch to the
        // other view before it walks.
        QTest::newRow("mixer outputs") << "MixersuiButton"
                                       << "PanelMixer"
                                       << "MixerOutputsuiButton";
        QTest::newRow("bass management") << "BassMansuiButton"
                                         << "PanelBassManagement"
                                         << "";
    }
    void eachPanelIsEnteredAndWalkedInReadingOrder() {
        QFETCH(QString, button);
        QFETCH(QString, panel);
        QFETCH(QString, view);
        TestApp app;
        TMainForm& main = app.Main();
        main.show();
        main.activateWindow();
        // Qt reports a focus widget only for the active window, so without this wait the check for
        // the focus below could find none.
        QVERIFY(QTest::qWaitForWindowActive(&main));

        app.Find<QPushButton>(button)->click();
        QWidget* shown = app.Find<QWidget>(panel);
        QVERIFY(shown && shown->isVisible());
        QWidget* first = QApplication::focusWidget();
        QVERIFY2(first && shown->isAncestorOf(first), "the focus is not in the panel");
        if (!view.isEmpty()) {
            // The other view: Tab from the panel's first control walks it in order.
            app.Find<QPushButton>(view)->click();
            // The focus goes back to the control that had it before the switch. It must therefore
            // be visible in both views; if it were not, the walk would hold one entry more than
            // the controls counted below.
            first->setFocus();
        }

        QList<QWidget*> controls;
        for (QWidget* w : shown->findChildren<QWidget*>())
            if (TakesTab(w, shown)) controls << w;
        QList<QWidget*> walk = TabWalk(first, shown);
        // Both lists pass the same TakesTab test, except for the start of the walk, so the counts
        // differ if, for instance, the focused widget is not one that Tab would stop at.
        QCOMPARE(walk.size(), controls.size());

        // Reading order: each next control lies lower, or in the same row further right.
        for (int i = 1; i < walk.size(); ++i) {
            QRect a = InPanel(walk[i - 1], shown), b = InPanel(walk[i], shown);
            // Half the taller control's height decides what counts as one row. With heights of 20
            // and 30 the centres may lie 15 pixels apart, so a label-high box beside a tall button
            // still shares its row.
            int tolerance = std::max(a.height(), b.height()) / 2;
            bool sameRow = std::abs(b.center().y() - a.center().y()) <= tolerance;
            bool lower = b.center().y() > a.center().y();
            // A step down is accepted at any horizontal place. A step level or slightly up is
            // accepted only within the row and not to the left: from centre 100 with a tolerance
            // of 10, a control at 95 passes if it is no further left, and one at 80 fails.
            QVERIFY2(
                lower || (sameRow && b.left() >= a.left()),
                qPrintable(Describe(walk[i - 1], shown) + " then " + Describe(walk[i], shown)));
        }
        // The first control is the one no other precedes.
        for (QWidget* w : controls) {
            // The loop above compares neighbours only, and small steps up within the tolerance
            // could add up. Here each control is held against the first, and may lie higher by at
            // most half the smaller height, such as 10 pixels for heights of 20 and 30.
            QRect r = InPanel(w, shown), f = InPanel(first, shown);
            QVERIFY2(r.center().y() >= f.center().y() - std::min(r.height(), f.height()) / 2,
                     qPrintable(Describe(w, shown) + " lies above " + Describe(first, shown)));
        }

        // The Tab key itself follows the chain.
        if (walk.size() > 1) {
            QTest::keyClick(first, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), walk[1]);
        }
    }

    // A tool window: opened from the menu, the focus is on its first control, and Tab
    // walks the rest as they read (the chart, a picture, is passed by).
    void systemWindowIsWalkedInReadingOrder() {
        TestApp app;
        app.Main().show();
        app.Find<QAction>("SystemMenuItem")->trigger();
        auto* window = app.Find<QWidget>("SystemForm");
        QVERIFY(window && window->isVisible());
        // This is a window of its own, so showing the main window is not enough: it has to be the
        // active one before its focus can be read.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QWidget* first = QApplication::focusWidget();
        QVERIFY(first);
        QCOMPARE(first->objectName(), QStringLiteral("SystemInputComboBox"));
        QList<QWidget*> controls;
        for (QWidget* w : window->findChildren<QWidget*>())
            if (TakesTab(w, window)) controls << w;
        const QList<QWidget*> walk = TabWalk(first, window);
        QCOMPARE(walk.size(), controls.size());
        for (int i = 1; i < walk.size(); ++i) {
            const QRect a = InPanel(walk[i - 1], window), b = InPanel(walk[i], window);
            const int tolerance = std::max(a.height(), b.height()) / 2;
            const bool sameRow = std::abs(b.center().y() - a.center().y()) <= tolerance;
            QVERIFY2(
                b.center().y() > a.center().y() || (sameRow && b.left() >= a.left()),
                qPrintable(Describe(walk[i - 1], window) + " then " + Describe(walk[i], window)));
        }
        // NoFocus has the value 0, so the negation holds just when the chart takes no focus by any
        // means.
        QVERIFY(!app.Find<QWidget>("SystemChart")->focusPolicy());
        // Space on a way's box takes the output in or out, as a click does.
        auto* way = app.Find<QCheckBox>("WayCheckBoxU");
        way->setFocus();
        // Space toggles the box, so the check after it relies on the box being off in a newly
        // opened window.
        QTest::keyClick(way, Qt::Key_Space);
        QVERIFY(way->isChecked());
        // The whole list is compared, so the test also rests on the ways a new window starts with:
        // ticking this one box must complete 0, 1, 2 in that order.
        QCOMPARE(app.Find<SystemForm>("SystemForm")->Ways(), (std::vector<int>{0, 1, 2}));
    }

    // The System window's dialogs: the focus starts on the first control, Tab walks them as
    // they read, Escape closes.
    void systemDialogsAreWalkedInReadingOrder_data() {
        // The flag picks which of the two dialogs is opened, and the name is that of the control
        // expected to have the focus at once.
        QTest::addColumn<bool>("crossover");
        QTest::addColumn<QString>("firstControl");
        QTest::addRow("crossover") << true << "CrossoverInputComboBox";
        QTest::addRow("align") << false << "AlignSectionsSpinBox";
    }
    void systemDialogsAreWalkedInReadingOrder() {
        QFETCH(bool, crossover);
        QFETCH(QString, firstControl);
        TestApp app;
        app.Main().show();
        app.Find<QAction>("SystemMenuItem")->trigger();
        auto* form = app.Find<SystemForm>("SystemForm");
        // Sets the ways before the dialog opens, so that it does not depend on what the window
        // starts with.
        form->SetWays({0, 1});
        // The two calls return different pointer types; casting one to QWidget gives the
        // conditional a common type.
        QWidget* window =
            crossover ? static_cast<QWidget*>(form->OpenCrossover()) : form->OpenAlign();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QWidget* first = QApplication::focusWidget();
        QVERIFY(first);
        QCOMPARE(first->objectName(), firstControl);
        QList<QWidget*> controls;
        for (QWidget* w : window->findChildren<QWidget*>())
            if (TakesTab(w, window)) controls << w;
        const QList<QWidget*> walk = TabWalk(first, window);
        QCOMPARE(walk.size(), controls.size());
        for (int i = 1; i < walk.size(); ++i) {
            const QRect a = InPanel(walk[i - 1], window), b = InPanel(walk[i], window);
            const int tolerance = std::max(a.height(), b.height()) / 2;
            const bool sameRow = std::abs(b.center().y() - a.center().y()) <= tolerance;
            QVERIFY2(
                b.center().y() > a.center().y() || (sameRow && b.left() >= a.left()),
                qPrintable(Describe(walk[i - 1], window) + " then " + Describe(walk[i], window)));
        }
        // The key is sent to the focused control, not to the dialog, so that control must let
        // Escape through. Closing may take a turn of the event loop, hence the wait.
        QTest::keyClick(first, Qt::Key_Escape);
        QTRY_VERIFY(!window->isVisible());
    }

    void eqChartTakesNoFocus() {
        TestApp app;
        // The chart is looked up without opening its panel, as its focus policy does not depend on
        // being shown.
        QWidget* chart = app.Find<QWidget>("EQChart");
        QVERIFY(chart);
        QCOMPARE(chart->focusPolicy(), Qt::NoFocus);
    }
};

QTEST_MAIN(TestFocus)
#include "tst_focus.moc"
