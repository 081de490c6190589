/*
 * Tests the FTP log child window inside a TestWindowHost. The first test covers where and how
 * large it opens and how its buttons and list follow a resize, all in twips. The second runs a
 * real upload and a test connection against the local FTP server and checks the window at every
 * protocolAdded signal of the FtpUpload it was created for. It also checks what stays in the list
 * afterwards and whether the window ends shown or hidden.
 */
#include "ftp_windows_support.h"

#include "core/ui/child_window.h"
#include "core/ui/design_geometry.h"
#include "publish/ftp_class.h"
#include "publish/ftp_upload.h"
#include "publish/ui/ftp_log.h"
#include "support/test_window_host.h"

#include <QFile>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>

class FtpLogWindowTest : public QObject {
    Q_OBJECT

    FtpAccount account(const FtpWindowEnv& e) {
        FtpAccount a;
        a.passive = true;
        a.server = QStringLiteral("127.0.0.1");
        a.port = e.server.port();
        a.user = e.server.options().user;
        a.password = e.server.options().password;
        return a;
    }

private slots:
    void loadsHiddenAtTheTopLeftAsWideAsTheWindowArea() {
        FtpWindowEnv e;
        TestWindowHost host;
        host.resize(1200, 800);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        FtpUpload upload;
        upload.init_FTPLog(QStringLiteral("WEBCAM 1"), 0);
        Ftp_Log* window = create_ftp_log_window(host, upload);
        QCOMPARE(window->windowTitle(), QStringLiteral("FTP Log-Fenster WEBCAM 1"));
        QVERIFY(!child_window_visible(window));
        // Width of the main window less the navigation bar and 200 twips; design height.
        const int widthTwips = host.width() * 15 - host.navigationBarWidth() * 15 - 200;
        QCOMPARE(window->size(), QSize(twips(widthTwips - 120 - 100), twips(4050 - 405)));
        auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        QVERIFY(frame);
        QCOMPARE(frame->pos(), QPoint(0, 0));

        // Resizing keeps OK and Clear at the bottom right; the list takes the rest and its
        // second column the width beyond 3000 twips.
        show_child_window(window);
        // Two different sizes prove the positions are derived from the current size rather than
        // fixed once.
        for (const QSize s : {QSize(700, 300), QSize(1000, 450)}) {
            window->resize(s);
            const QSize inner = inner_design_size(window);
            QCOMPARE(window->okButton()->pos(),
                     QPoint(twips(inner.width() - 1305), twips(inner.height() - 1200)));
            QCOMPARE(window->clearButton()->pos(),
                     QPoint(twips(inner.width() - 2520), twips(inner.height() - 1200)));
            QCOMPARE(window->list()->size(),
                     QSize(twips(inner.width() - 300), twips(inner.height() - 1400)));
            // A tolerance of 4 pixels allows for rounding when twips are turned into pixels.
            QVERIFY(qAbs(window->list()->columnWidth(0) - twips(3000)) <= 4);
        }
    }

    void uploadShowsTheProtocolAndEndsAsAsked() {
        FtpWindowEnv e;
        START_SERVER_OR_SKIP(e);
        TestWindowHost host;
        host.resize(1200, 800);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        FtpUpload upload;
        upload.setPauseMs(20);
        upload.init_FTPLog(QStringLiteral("WEBCAM 1"), 0);
        Ftp_Log* window = create_ftp_log_window(host, upload);

        // 3 MiB gives the video several "Uploading" protocol entries. The screenshot is taken at
        // the first one whose second word, the bytes so far, exceeds 1572864.
        const QByteArray video(3 * 1024 * 1024, 'v');
        QFile page(e.local.filePath(QStringLiteral("webcam1.html")));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html></html>\n");
        page.close();
        QFile extra(e.local.filePath(QStringLiteral("offline.wmv")));
        QVERIFY(extra.open(QIODevice::WriteOnly));
        extra.write(video);
        extra.close();

        // While it runs: shown, OK disabled, the newest line selected.
        bool seenRunning = false;
        bool okEnabledWhileRunning = false;
        bool screenshot = false;
        // Runs for every protocol entry while the upload goes on: the window must be shown, OK
        // disabled and the newest row current.
        connect(&upload, &FtpUpload::protocolAdded, window, [&](const FtpProtocolEntry& entry) {
            seenRunning = seenRunning || child_window_visible(window);
            okEnabledWhileRunning = okEnabledWhileRunning || window->okButton()->isEnabled();
            QCOMPARE(window->list()->currentItem()->text(1), entry.what);
            // A picture in the middle of the video's upload.
            if (!screenshot && entry.what.startsWith(QStringLiteral("Uploading ")) &&
                entry.what.section(u' ', 1, 1).toLongLong() > video.size() / 2) {
                screenshot = true;
                save_screenshot(host.window(), QStringLiteral("ftp_log_upload"));
            }
        });
        // A row put in before the upload; finding it gone from the top afterwards shows the upload
        // replaced the list.
        window->list()->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("old")}));
        // The checks that follow rely on upload_File having finished, with all its protocol
        // signals delivered, by the time it returns.
        QVERIFY(upload.upload_File(account(e), false, page.fileName(), QStringLiteral("/"),
                                   QStringLiteral("index.html"), extra.fileName()));
        QVERIFY(seenRunning);
        QVERIFY(!okEnabledWhileRunning);
        QVERIFY(screenshot);
        // Not closed after: visible, OK enabled, the list holds this upload's protocol.
        QVERIFY(child_window_visible(window));
        QVERIFY(window->okButton()->isEnabled());
        QCOMPARE(window->statusText(2), QStringLiteral("Upload: Ok."));
        // One row per protocol entry, and no two neighbouring rows carry the same text.
        QCOMPARE(window->list()->topLevelItemCount(), upload.protocol().size());
        QVERIFY(window->list()->topLevelItem(0)->text(1) != QStringLiteral("old"));
        for (int i = 1; i < window->list()->topLevelItemCount(); ++i)
            QVERIFY(window->list()->topLevelItem(i)->text(1) !=
                    window->list()->topLevelItem(i - 1)->text(1));

        // Clear empties the list, OK hides the window.
        QTest::mouseClick(window->clearButton(), Qt::LeftButton);
        QCOMPARE(window->list()->topLevelItemCount(), 0);
        QTest::mouseClick(window->okButton(), Qt::LeftButton);
        QVERIFY(!child_window_visible(window));

        // Closed after: the test hides it again at its end.
        QVERIFY(upload.test_connect(account(e), true));
        QVERIFY(!child_window_visible(window));
        QCOMPARE(window->statusText(2), QStringLiteral("Connection zum FTP-Server: Ok."));
    }
};

// QTEST_MAIN creates the application object and runs every private slot as a test.
QTEST_MAIN(FtpLogWindowTest)
#include "ftp_log_qtest.moc"
