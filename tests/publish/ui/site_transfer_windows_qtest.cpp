/*
 * Drives the FTP seam that install_site_transfer() puts into site_transfer() against a local test
 * FTP server. A test page is written into the environment's local folder, and log windows are
 * created for two webcams. A test connect and an upload then go through WEBCAM 1's window, and the
 * uploaded file is read back from the server's root folder. The seam must be installed on a shown
 * host before any site_transfer() function is called. uninstall_site_transfer() must then empty
 * the functions and remove the log windows again.
 */
#include "ftp_windows_support.h"

#include "core/ui/child_window.h"
#include "publish/site_transfer.h"
#include "publish/ui/ftp_log.h"
#include "publish/ui/site_transfer_windows.h"
#include "support/test_window_host.h"

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>

// The web clients' FTP seam as the main window installs it: real uploads through one FTP
// log window per webcam.
class SiteTransferWindowsTest : public QObject {
    Q_OBJECT

    static QList<Ftp_Log*> log_windows(TestWindowHost& host) {
        // Takes only those MDI sub-windows whose widget is an Ftp_Log, so other child windows in
        // the host never count.
        QList<Ftp_Log*> windows;
        for (QMdiSubWindow* sub : host.mdiArea()->subWindowList())
            if (auto* log = qobject_cast<Ftp_Log*>(sub->widget())) windows.append(log);
        return windows;
    }

private slots:
    void uploadsReachTheServerThroughOneLogWindowPerWebcam() {
        FtpWindowEnv e;
        START_SERVER_OR_SKIP(e);
        TestWindowHost host;
        host.resize(1200, 800);
        host.show();
        // The host must be on screen before the checks, so that child_window_visible() later
        // reports real showing.
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        install_site_transfer(host);

        FtpLogin login;
        login.server = QStringLiteral("127.0.0.1");
        login.port = e.server.port();
        login.user = e.server.options().user;
        login.password = e.server.options().password;
        login.passive = true;

        // The page is written under its generated name into the local folder, and sent under a
        // different remote name below.
        QFile page(e.local.filePath(QStringLiteral("WebClient_WEBCAM_1.html")));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html><body>WEBCAM 1</body></html>\n");
        page.close();

        SiteTransfer& t = site_transfer();
        QVERIFY(t.init_FTPLog && t.upload_File && t.test_connect && t.choose_folder);
        t.init_FTPLog(QStringLiteral("WEBCAM 1"), 1);
        t.init_FTPLog(QStringLiteral("WEBCAM 2"), 2);
        t.init_FTPLog(QStringLiteral("WEBCAM 1"), 1); // the same window again
        // Three init calls but two windows: the repeated call for index 1 finds the existing
        // window. Creating a window does not show it.
        const QList<Ftp_Log*> windows = log_windows(host);
        QCOMPARE(windows.size(), 2);
        for (Ftp_Log* w : windows)
            QVERIFY(!child_window_visible(w));

        QVERIFY(t.test_connect(QStringLiteral("WEBCAM 1"), login, true));
        // The page goes to the remote folder "/" as index.html. The empty last argument means no
        // extra file is sent along.
        QVERIFY(t.upload_File(QStringLiteral("WEBCAM 1"), login, false, page.fileName(),
                              QStringLiteral("/"), QStringLiteral("index.html"), QString()));
        // e.root is the server's root folder, so index.html must land there byte for byte.
        QFile arrived(QDir(e.root.path()).filePath(QStringLiteral("index.html")));
        QVERIFY(arrived.open(QIODevice::ReadOnly));
        QCOMPARE(arrived.readAll(), QByteArray("<html><body>WEBCAM 1</body></html>\n"));
        // Shown by the webcam's own window, the other one untouched.
        int shown = 0;
        for (Ftp_Log* w : log_windows(host)) {
            if (!child_window_visible(w)) continue;
            ++shown;
            QVERIFY(w->windowTitle().endsWith(QStringLiteral("WEBCAM 1")));
        }
        QCOMPARE(shown, 1);

        // A wrong password fails honestly.
        login.password = QStringLiteral("falsch");
        // The password is changed after the upload, and WEBCAM 2's window is used. test_connect
        // must return false, not just log a failure.
        QVERIFY(!t.test_connect(QStringLiteral("WEBCAM 2"), login, true));

        uninstall_site_transfer(host);
        QVERIFY(!site_transfer().upload_File);
        // Uninstalling must both clear the functions and take away every log window.
        QCOMPARE(log_windows(host).size(), 0);
    }
};

QTEST_MAIN(SiteTransferWindowsTest)
#include "site_transfer_windows_qtest.moc"
