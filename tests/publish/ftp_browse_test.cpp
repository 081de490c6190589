// The folder walk of the FTP browser against the real server.

#include "ftp_fixture.h"

#include "publish/ftp_browse.h"

namespace {

// The log section the browser writes under, used to look for its lines in the debug and error
// logs.
const QString kLog = QStringLiteral("Durchsuchen FTP_Log WEBCAM 1");

// The test parameter chooses passive (true) or active (false) data connections.
class FtpBrowseTest : public FtpFixture, public ::testing::WithParamInterface<bool> {
protected:
    // Each browser signal is recorded in its own list, with browse_ as context so the connections
    // end with it. A node is recorded as "parent|key|text".
    void SetUp() override {
        FtpFixture::SetUp();
        QObject::connect(&browse_, &FtpBrowse::nodeAdded, &browse_,
                         [this](const QString& parent, const QString& key, const QString& text) {
                             nodes_ << parent + u'|' + key + u'|' + text;
                         });
        QObject::connect(&browse_, &FtpBrowse::nodeExpanded, &browse_,
                         [this](const QString& key) { expanded_ << key; });
        QObject::connect(&browse_, &FtpBrowse::refreshEnabled, &browse_,
                         [this](bool on) { refresh_ << on; });
        QObject::connect(&browse_, &FtpBrowse::statusChanged, &browse_,
                         [this](const QString& t) { statuses_ << t; });
    }
    void make_tree() {
        QDir root(root_.path());
        // The tree has nested folders, a name with a blank, and ".ssh" and "x", which the walk
        // must leave out.
        for (const char* path : {"htdocs/cam/archiv", "htdocs/cam/bilder", "htdocs/x", "logs",
                                 ".ssh", "mein ordner/unter"})
            ASSERT_TRUE(root.mkpath(QString::fromUtf8(path)));
        // A file among the folders, which must not show up as a node.
        write_file(remote_path("htdocs/index.html"), "x");
    }
    void init(bool passive) {
        FtpAccount account;
        account.passive = passive;
        account.server = QStringLiteral("127.0.0.1");
        account.port = server_.port();
        account.user = server_.options().user;
        account.password = server_.options().password;
        browse_.init_FTPLog(QStringLiteral("WEBCAM 1"), 0, account, QStringLiteral("/htdocs"));
    }

    FtpBrowse browse_;
    QStringList nodes_;
    QStringList expanded_;
    QList<bool> refresh_;
    QStringList statuses_;
};

// Names the two runs "Active" and "Passive" after their mode.
INSTANTIATE_TEST_SUITE_P(Mode, FtpBrowseTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Passive" : "Active"; });

TEST_P(FtpBrowseTest, WalksEveryFolderDepthFirst) {
    START_FTP_SERVER_OR_END(FtpTestServer::Options());
    make_tree();
    init(GetParam());
    browse_.durchsuchen_ftp_browser();

    // Each folder once, below its parent; ".ssh" and "x" left out; children in the
    // server's order, so compare as sets per level and check the order of the walk.
    QStringList sorted = nodes_;
    sorted.sort();
    // Eight nodes: the root, with the server address as its text and an empty parent, then every
    // folder keyed by its full path.
    EXPECT_EQ(sorted,
              (QStringList{QStringLiteral("/htdocs/cam|/htdocs/cam/archiv|archiv"),
                           QStringLiteral("/htdocs/cam|/htdocs/cam/bilder|bilder"),
                           QStringLiteral("/htdocs|/htdocs/cam|cam"),
                           QStringLiteral("/mein ordner|/mein ordner/unter|unter"),
                           QStringLiteral("root|/htdocs|htdocs"), QStringLiteral("root|/logs|logs"),
                           QStringLiteral("root|/mein ordner|mein ordner"),
                           QStringLiteral("|root|127.0.0.1")}));
    ASSERT_FALSE(nodes_.isEmpty());
    EXPECT_EQ(nodes_.first(), QStringLiteral("|root|127.0.0.1"));
    // Depth first: a folder's children come right after it.
    const qsizetype cam = nodes_.indexOf(QStringLiteral("/htdocs|/htdocs/cam|cam"));
    ASSERT_GE(cam, 0);
    // The two entries after "cam" must be its children, archiv and bilder, in whatever order the
    // server lists them.
    EXPECT_TRUE(nodes_.value(cam + 1).startsWith(QStringLiteral("/htdocs/cam|")));
    EXPECT_TRUE(nodes_.value(cam + 2).startsWith(QStringLiteral("/htdocs/cam|")));
    // The root and its children open, deeper folders closed.
    QStringList open = expanded_;
    open.sort();
    EXPECT_EQ(open, (QStringList{QStringLiteral("/htdocs"), QStringLiteral("/logs"),
                                 QStringLiteral("/mein ordner"), QStringLiteral("root")}));
    // Refresh is switched off while the walk runs and on again at its end.
    EXPECT_EQ(refresh_, (QList<bool>{false, true}));
    EXPECT_EQ(statuses_.value(0), QStringLiteral("Die Ordner des Servers werden gelesen ..."));
    // The walk logs out and closes its connection when done.
    EXPECT_FALSE(browse_.client()->isConnected());
    EXPECT_TRUE(has_line(debug_log(), kLog, QStringLiteral("Ende durchsuchen_ftp_browser")));

    // Refresh reads it all again into an emptied tree.
    nodes_.clear();
    browse_.durchsuchen_ftp_browser();
    // Still eight after a second walk, so the second walk adds no duplicates.
    EXPECT_EQ(nodes_.size(), 8);
}

// A plain TEST_F on the parameterized fixture, so GetParam is never called and passive mode is set
// by hand.
TEST_F(FtpBrowseTest, CancelEndsTheWalkAtItsNextStep) {
    START_FTP_SERVER_OR_END(FtpTestServer::Options());
    make_tree();
    init(true);
    // This connection runs after the recording one, so nodes_ already holds the root and one
    // folder when the cancel comes.
    QObject::connect(&browse_, &FtpBrowse::nodeAdded, &browse_, [this] {
        if (nodes_.size() == 2) browse_.cancel();
    });
    browse_.durchsuchen_ftp_browser();
    // The cancel takes effect before any further node is added.
    EXPECT_EQ(nodes_.size(), 2);
    EXPECT_TRUE(browse_.cancelled());
    EXPECT_EQ(refresh_, (QList<bool>{false})); // not enabled again after a cancel
    EXPECT_FALSE(browse_.client()->isConnected());
}

TEST_F(FtpBrowseTest, FailedLoginGivesAnErrorAndNoTree) {
    START_FTP_SERVER_OR_END(FtpTestServer::Options());
    FtpAccount account;
    account.passive = true;
    account.server = QStringLiteral("127.0.0.1");
    account.port = server_.port();
    account.user = QStringLiteral("tavi");
    // A wrong password, so the login fails.
    account.password = QStringLiteral("falsch");
    browse_.init_FTPLog(QStringLiteral("WEBCAM 1"), 0, account, QStringLiteral("/"));
    browse_.durchsuchen_ftp_browser();
    EXPECT_TRUE(nodes_.isEmpty());
    EXPECT_EQ(statuses_.last(), QStringLiteral("Connection: Fehler."));
    EXPECT_TRUE(
        has_line(error_log(), kLog, QStringLiteral("Fehler beim Verbinden zum FTP-Server.")));
    // Unlike a cancel, a failed login switches refresh on again.
    EXPECT_EQ(refresh_, (QList<bool>{false, true}));
}

} // namespace
