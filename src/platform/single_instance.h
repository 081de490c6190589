#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running program per user and settings folder.
//
// The running instance holds an exclusive lock (flock) on "tavi.lock" in the settings folder
// for as long as it lives; the kernel drops it when the process ends in any way, so exactly
// one of many simultaneous starts gets it. The running instance also listens on a local
// socket in a folder only our user can enter: $XDG_RUNTIME_DIR when it is a private folder of
// ours, else "tavi-<uid>" in the temporary folder (created 0700, refused when it is someone
// else's or a link), else the settings folder. A second start that finds the lock taken asks
// the running instance through that socket to come to the front and gives up.
//
// Only where no lock can be taken (a file system without locks) does the socket alone decide,
// and then only a peer of our own user (SO_PEERCRED) counts as a running instance.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString settingsFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this is now the running instance; false when another one runs (it has been
    // asked to come to the front).
    bool claim();

    QString socketPath() const { return socketPath_; }
    QString lockPath() const;

signals:
    void raiseRequested();

private:
    enum class Lock { Taken, HeldByAnother, Unavailable };
    Lock takeLock();
    bool askToRaise(int attempts);
    void listen();

    QString settingsFolder_;
    QString socketPath_;
    int lockFd_ = -1;
    QLocalServer* server_ = nullptr;
};
