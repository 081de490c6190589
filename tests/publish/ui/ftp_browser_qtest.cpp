#include "ftp_windows_support.h"

#include "controls/ui/tip_box.h"
#include "core/settings_store.h"
#include "publish/ftp_browse.h"
#include "publish/ftp_class.h"
#include "publish/ui/ftp_browser.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Searches only the direct children, by the text of column 0, and returns the first match or null,
// so callers check the result before they use it.
QTreeWidgetItem* child_named(QTreeWidgetItem* parent, const QString& text) {
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == text) return parent->child(i);
    return nullptr;
}

// All three must hold. An empty tree or a walk that is still running keeps qWaitFor waiting, and
// so does a refresh whose button is not yet enabled again.
bool walk_done(Ftp_Browser& b) {
    return !b.browse().walking() && b.refreshButton()->isEnabled() &&
           b.tree()->topLevelItemCount() > 0;
}

} // namespace

class FtpBrowserTest : public QObject {
    Q_OBJECT

    FtpAccount account(const FtpWindowEnv& e) {
        // A passive-mode login whose port, user and password come from the running server, so it
        // always matches what start_server set up.
        FtpAccount a;
        a.passive = true;
        a.server = QStringLiteral("127.0.0.1");
        a.port = e.server.port();
        a.user = e.server.options().user;
        a.password = e.server.options().password;
        return a;
    }
    void make_tree(const FtpWindowEnv& e) {
        // mkpath also creates every missing parent, so the root gets htdocs, logs, .ssh, x and
        // private, and htdocs/webcam gets archiv and bilder.
        QDir root(e.root.path());
        for (const char* path : {"htdocs/webcam/archiv", "htdocs/webcam/bilder", "htdocs/blog",
                                 "logs", ".ssh", "x", "private/backup"})
            QVERIFY(root.mkpath(QString::fromUtf8(path)));
    }

private slots:
    void walksOnShowAndPicksTheSelectedFolder() {
        FtpWindowEnv e;
        START_SERVER_OR_SKIP(e);
        make_tree(e);
        Ftp_Browser browser;
        QCOMPARE(browser.windowTitle(), QStringLiteral("Select FTP-Directory"));
        QCOMPARE(browser.minimumSize(), browser.maximumSize()); // a fixed dialog border
        browser.init_FTPLog(QStringLiteral("WEBCAM 1"), 0, account(e), QStringLiteral("/htdocs"));
        QCOMPARE(browser.pathText(), QStringLiteral("/htdocs"));
        browser.open();
        // The walk starts when the dialog is shown; it may take up to 20 s before the tree counts
        // as complete.
        QVERIFY(QTest::qWaitFor([&] { return walk_done(browser); }, 20000));

        QCOMPARE(browser.tree()->topLevelItemCount(), 1);
        QTreeWidgetItem* root = browser.tree()->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("127.0.0.1"));
        QVERIFY(root->isExpanded());
        QCOMPARE(root->childCount(), 3); // htdocs, logs, private (".ssh" and "x" left out)
        QTreeWidgetItem* htdocs = child_named(root, QStringLiteral("htdocs"));
        QVERIFY(htdocs && htdocs->isExpanded());
        QTreeWidgetItem* webcam = child_named(htdocs, QStringLiteral("webcam"));
        QVERIFY(webcam && !webcam->isExpanded()); // deeper levels closed
        // archiv and bilder: folders below the first level are read too, even though they are
        // shown closed.
        QCOMPARE(webcam->childCount(), 2);
        // Once the walk has ended, the browse's client is no longer connected to the server.
        QVERIFY(!browser.browse().client()->isConnected());

        // Selecting a node: the open-folder image on it, its path in the path field.
        browser.tree()->setCurrentItem(webcam);
        QCOMPARE(browser.pathText(), QStringLiteral("/htdocs/webcam"));
        // Image 2 goes to the current item and image 1 to the others, as the following swap to the
        // root shows.
        QCOMPARE(Ftp_Browser::image(webcam), 2);
        QCOMPARE(Ftp_Browser::image(root), 1);
        browser.tree()->setCurrentItem(root);
        QCOMPARE(browser.pathText(), QStringLiteral("/"));
        QCOMPARE(Ftp_Browser::image(webcam), 1);
        QCOMPARE(Ftp_Browser::image(root), 2);
        browser.tree()->setCurrentItem(webcam);
        save_screenshot(&browser, QStringLiteral("ftp_browser"));

        QTest::mouseClick(browser.okButton(), Qt::LeftButton);
        QCOMPARE(browser.result(), int(QDialog::Accepted));
        QCOMPARE(browser.chosenFolder(), QStringLiteral("/htdocs/webcam"));
        QVERIFY(!browser.isVisible());
    }

    void cancelDuringTheWalkEndsItAndChoosesNothing() {
        FtpWindowEnv e;
        START_SERVER_OR_SKIP(e);
        make_tree(e);
        Ftp_Browser browser;
        browser.init_FTPLog(QStringLiteral("WEBCAM 1"), 0, account(e), QStringLiteral("/"));
        // Abbrechen as soon as the first folder is there, while the walk goes on.
        connect(&browser.browse(), &FtpBrowse::nodeAdded, &browser, [&] {
            // The click is queued with a zero timer, so it runs from the event loop after this
            // nodeAdded emission has returned rather than inside it; the visibility check stops
            // queuing once the dialog is hidden.
            if (browser.tree()->topLevelItemCount() == 1 && browser.isVisible())
                QTimer::singleShot(0, browser.cancelButton(), &QPushButton::click);
        });
        browser.open();
        QVERIFY(QTest::qWaitFor([&] { return !browser.isVisible(); }, 20000));
        QVERIFY(QTest::qWaitFor([&] { return !browser.browse().walking(); }, 20000));
        QCOMPARE(browser.result(), int(QDialog::Rejected));
        QVERIFY(browser.chosenFolder().isEmpty());
        QVERIFY(browser.browse().cancelled());
        // Counts items at every depth. The full tree would hold 9 (the host, htdocs, webcam,
        // archiv, bilder, blog, logs, private, backup), so fewer than 8 shows that the walk
        // stopped early.
        int nodes = 0;
        for (QTreeWidgetItemIterator it(browser.tree()); *it; ++it)
            ++nodes;
        QVERIFY2(nodes < 8, qPrintable(QString::number(nodes))); // not the whole tree
        // After a cancelled walk the refresh button stays disabled.
        QVERIFY(!browser.refreshButton()->isEnabled());
    }

    void translatedFromTheShippedEnglishFile() {
        FtpWindowEnv e;
        // The English file is installed and chosen on top of the German one that FtpWindowEnv
        // loads, before the dialog is built.
        e.env->install_shipped("Lang", {"English.txt"});
        save_setting("Languages", "Sprache", "English");
        languages().load_language();
        Ftp_Browser browser;
        QCOMPARE(browser.cancelButton()->text(), QStringLiteral("Cancel"));
        QCOMPARE(browser.refreshButton()->toolTip(),
                 QStringLiteral("Reads the server's folders again."));
        QCOMPARE(browser.findChild<QLabel*>(QStringLiteral("Label1"))->text(),
                 QStringLiteral("FTP path: "));
        QCOMPARE(browser.findChild<Tip*>()->Caption(),
                 QStringLiteral("Choose the folder on the FTP server that the web page is "
                                "uploaded to, and click OK."));
    }

    void refreshReadsTheTreeAgain() {
        FtpWindowEnv e;
        START_SERVER_OR_SKIP(e);
        make_tree(e);
        Ftp_Browser browser;
        browser.init_FTPLog(QStringLiteral("WEBCAM 1"), 0, account(e), QStringLiteral("/"));
        browser.open();
        QVERIFY(QTest::qWaitFor([&] { return walk_done(browser); }, 20000));
        // "neu" appears only after the first walk, so finding it proves that Refresh read the
        // server again.
        QVERIFY(QDir(e.root.path()).mkpath(QStringLiteral("neu")));
        QTest::mouseClick(browser.refreshButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return walk_done(browser); }, 20000));
        QCOMPARE(browser.tree()->topLevelItemCount(), 1);
        QVERIFY(child_named(browser.tree()->topLevelItem(0), QStringLiteral("neu")));
        // Rejecting after a finished walk still leaves no chosen folder.
        browser.reject();
        QVERIFY(browser.chosenFolder().isEmpty());
    }
};

QTEST_MAIN(FtpBrowserTest)
#include "ftp_browser_qtest.moc"
