#include "core/log_class.h"
#include "core/themed_frame.h"
#include "core/ui/design_geometry.h"
#include "core/ui/log_window.h"
#include "support/temp_env.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

class LogWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { themed_frame() = ThemedFrame{100, 100, true}; }

    void designSizeAndLayout() {
        TempEnv env;
        Log_Class log;
        log.init_log("Status_Logfile");
        LogWindow window(log);
        // 6855 x 4050 twips plus the allowance, less the frame (themed, so larger by the
        // allowance) that the window system draws around it.
        QCOMPARE(window.size(), QSize(twips(6855 - 120), twips(4050 - 405)));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        struct Case {
            int w, h; // window size in pixels
        };
        for (const Case c : {Case{600, 400}, Case{900, 700}}) {
            window.resize(c.w, c.h);
            const QSize inner = inner_design_size(&window);
            const int W = inner.width(), H = inner.height();
            auto* ok = window.findChild<QPushButton*>("OK");
            auto* clear = window.findChild<QPushButton*>("clear");
            QCOMPARE(ok->pos(), QPoint(twips(W - 1305), twips(H - 1200)));
            QCOMPARE(clear->pos(), QPoint(twips(W - 2520), twips(H - 1200)));
            QCOMPARE(window.list()->size(), QSize(twips(W - 300), twips(H - 1400)));
            QCOMPARE(window.list()->header()->sectionSize(2), twips(W - 5500));
        }
    }

    void captionFollowsTheLogOnceItIsInitialised() {
        TempEnv env;
        Log_Class log;
        LogWindow window(log); // created before init_log, as at start-up
        QCOMPARE(window.windowTitle(), QString());
        log.init_log("Error_Logfile");
        QCOMPARE(window.windowTitle(), QStringLiteral("Error_Logfile"));
    }

    void tooSmallKeepsTheLastPositions() {
        TempEnv env;
        Log_Class log;
        log.init_log("Status_Logfile");
        LogWindow window(log);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.resize(600, 400);
        auto* ok = window.findChild<QPushButton*>("OK");
        const QPoint before = ok->pos();
        window.resize(20, 10); // every computed place is negative: nothing moves
        QCOMPARE(ok->pos(), before);
    }
};

QTEST_MAIN(LogWindowTest)
#include "log_window_qtest.moc"
