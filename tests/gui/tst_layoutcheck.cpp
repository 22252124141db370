// The layout check itself, on small windows made to show each fault: a caption under a
// control painted above it, a caption lying over (or touching) a control painted below
// it, and the clean placement a pixel apart.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "LayoutCheck.h"

class LayoutCheckTest : public QObject {
    Q_OBJECT
private slots:
    void captionsNearAControl_data() {
        QTest::addColumn<bool>("labelFirst");  // created first, so painted below
        QTest::addColumn<int>("gap");          // pixels between the glyphs and the control
        QTest::addColumn<QString>("expected"); // what the report says, "" for nothing
        QTest::addRow("under a button painted above it") << true << -3 << "covers";
        QTest::addRow("over a button painted below it") << false << -3 << "lies over";
        QTest::addRow("touching a button painted below it") << false << 0 << "touches";
        QTest::addRow("touching a button painted above it") << true << 0 << "touches";
        QTest::addRow("a pixel clear, below") << true << 1 << "";
        QTest::addRow("a pixel clear, above") << false << 1 << "";
    }
    void captionsNearAControl() {
        QFETCH(bool, labelFirst);
        QFETCH(int, gap);
        QFETCH(QString, expected);
        auto window = std::make_unique<QWidget>();
        window->resize(200, 100);
        QLabel* label = nullptr;
        QToolButton* button = nullptr;
        auto makeLabel = [&] {
            label = new QLabel("0x49", window.get());
            label->setObjectName("CaptionLabel");
            label->setGeometry(20, 20, 40, 14);
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        };
        auto makeButton = [&] {
            button = new QToolButton(window.get());
            button->setObjectName("GlyphButton");
        };
        if (labelFirst) {
            makeLabel();
            makeButton();
        } else {
            makeButton();
            makeLabel();
        }
        window->show();
        // The button right of the glyphs' last column, gap pixels away.
        const QFontMetrics fm(label->font());
        const QRect box(20, 20 + (14 - fm.height()) / 2, fm.horizontalAdvance("0x49"), fm.height());
        const QRect ink = fm.tightBoundingRect("0x49").translated(box.left(), box.top() + fm.ascent());
        button->setGeometry(ink.right() + 1 + gap, 18, 12, 18);
        const QStringList problems = LayoutProblems(window.get());
        if (expected.isEmpty()) {
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        } else {
            QCOMPARE(problems.size(), 1);
            QVERIFY2(problems[0].contains(expected) && problems[0].contains("GlyphButton") &&
                         problems[0].contains("0x49"),
                     qPrintable(problems[0]));
        }
    }
};

QTEST_MAIN(LayoutCheckTest)
#include "tst_layoutcheck.moc"
