#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running program per user and settings folder, through a local socket.
//
// claim() either becomes the running instance (listening on the socket; a socket file
// left by a killed instance is removed) or, when another instance answers, asks it to
// come to the front and returns false. The running instance emits raiseRequested().
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString settingsFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    bool claim();
    QString socketName() const { return name_; }

signals:
    void raiseRequested();

private:
    QString name_;
    QLocalServer* server_ = nullptr;
};
