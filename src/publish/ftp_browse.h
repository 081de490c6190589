#pragma once

#include "publish/ftp_account.h"

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslSocket>
#include <QString>

#include <memory>

class Ftp_Class;

// The folder tree of an FTP server, read for the operator to pick the site's remote
// folder: logs in and walks every folder depth first (each folder entered with CWD, its
// folders listed with LIST), telling a tree view what it finds by signals. Folders that
// cannot be entered are left out; names beginning with "." and names of one character
// are not listed. cancel() ends the walk at its next step.
//
// A server's tree is not trusted to end: the walk goes at most kMaxDepth levels below the
// root and adds at most folderLimit() folders (a folder that holds itself, or a tree
// made up on the fly, would go on for ever). Where it stops, a Status line of the
// browser's log and its status panel say so, once per walk and limit.
//
// Node keys: "root" for the server, else the folder's path ("/pub", "/pub/www").
// Log source: "Durchsuchen FTP_Log <webcam name>". GUI thread only; the walk lets events
// run (the window's cancel among them).
class FtpBrowse : public QObject {
    Q_OBJECT
public:
    explicit FtpBrowse(QObject* parent = nullptr);
    ~FtpBrowse() override;

    // Stores the login and the start folder and creates the client (time-out 20 s).
    void init_FTPLog(const QString& webcamName, int webcamIndex, const FtpAccount& account,
                     const QString& startFolder);
    // Logs in and reads the whole tree (again: the tree is cleared first).
    void durchsuchen_ftp_browser();
    // Ends the walk (and the client's wait).
    void cancel();

    bool cancelled() const { return cancelled_; }
    bool walking() const { return walking_; }
    QString logName() const { return QStringLiteral("Durchsuchen FTP_Log ") + webcamName_; }
    QString startFolder() const { return startFolder_; }
    Ftp_Class* client() const { return client_.get(); }

    // The levels below the root the walk goes down to.
    static constexpr int kMaxDepth = 16;
    // The folders one walk adds at most (10000: far more than an operator looks through
    // to pick one, and a walk of some minutes already).
    int folderLimit() const { return folderLimit_; }
    void setFolderLimit(int folders) { folderLimit_ = folders; }

    // The pause before the walk (10 ms).
    void setPauseMs(int ms) { pauseMs_ = ms; }
    void setExtraCaCertificates(const QList<QSslCertificate>& authorities);

signals:
    void treeCleared();
    // parentKey is empty for the root.
    void nodeAdded(const QString& parentKey, const QString& key, const QString& text);
    void nodeExpanded(const QString& key);
    void statusChanged(const QString& text);
    void pathShown(const QString& path);
    void refreshEnabled(bool on);

private:
    void fill_ftp_tree(const QString& parentKey, const QString& path, const QString& text);
    void set_status(const QString& text);
    // Tells (once per walk) that the walk does not go below path, and why.
    void note_depth_limit(const QString& path);
    void note_folder_limit(const QString& path);

    QString webcamName_;
    int webcamIndex_ = 0;
    FtpAccount account_;
    QString startFolder_;
    QSslSocket ftp1_;
    QSslSocket ftp2_;
    std::unique_ptr<Ftp_Class> client_;
    QList<QSslCertificate> extraAuthorities_;
    bool cancelled_ = false;
    bool walking_ = false;
    int depth_ = 0;
    int folders_ = 0; // folders added by the running walk
    int folderLimit_ = 10000;
    bool depthNoted_ = false;
    bool foldersNoted_ = false;
    int pauseMs_ = 10;
};
