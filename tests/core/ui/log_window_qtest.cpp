#include "core/log_class.h"
#include "core/themed_frame.h"
#include "core/ui/design_geometry.h"
#include "core/ui/list_log.h"
#include "core/ui/log_window.h"
#include "support/temp_env.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>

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
        }
    }

    void columnsFitTheirEntriesAndTheTextTakesTheRest() {
        TempEnv env;
        Log_Class log;
        log.init_log("Status_Logfile");
        LogWindow window(log);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        log.write_line("Controller_Class", "WEBCAM 1 added");
        log.write_line("A rather long source name / Operation", "Text");
        QTreeWidget* list = window.list();
        QHeaderView* header = list->header();
        QTest::qWait(50);
        const QFontMetrics fm(list->font());
        for (int c : {0, 1}) {
            int widest = 0;
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                widest = std::max(widest, fm.horizontalAdvance(list->topLevelItem(i)->text(c)));
            QVERIFY2(header->sectionSize(c) >= widest, qPrintable(QString::number(c)));
        }
        // The text column reaches the right edge of the list, whatever its width.
        for (int w : {600, 900}) {
            window.resize(w, 400);
            QTest::qWait(20);
            QCOMPARE(header->sectionPosition(2) + header->sectionSize(2),
                     list->viewport()->width());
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

    // The list log's rows, for the log window's three columns and the FTP log's two: the
    // last column's text is also its tool tip; a new row becomes the current one only
    // while the window is shown.
    void listLogRows_data() {
        QTest::addColumn<QStringList>("row");
        QTest::newRow("three columns") << QStringList{"01.02.2024 10:00:00", "Modul", "Text 1"};
        QTest::newRow("two columns") << QStringList{"01.02.2024 10:00:00", "226 Transfer ok"};
    }
    void listLogRows() {
        QFETCH(QStringList, row);
        QWidget window;
        QStringList headers;
        for (qsizetype i = 0; i < row.size(); ++i)
            headers << QStringLiteral("H%1").arg(i);
        ListLog parts(&window, headers);
        QCOMPARE(parts.list()->columnCount(), int(row.size()));

        QTreeWidgetItem* hidden = parts.addRow(row);
        QCOMPARE(hidden->toolTip(int(row.size()) - 1), row.last());
        for (int c = 0; c + 1 < row.size(); ++c)
            QCOMPARE(hidden->toolTip(c), QString());
        QVERIFY(parts.list()->currentItem() != hidden);

        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTreeWidgetItem* shown = parts.addRow(row);
        QCOMPARE(parts.list()->currentItem(), shown);
        QCOMPARE(parts.list()->topLevelItemCount(), 2);
        QCOMPARE(parts.list()->indexOfTopLevelItem(shown), 1); // newest last
    }
};

QTEST_MAIN(LogWindowTest)
#include "log_window_qtest.moc"
