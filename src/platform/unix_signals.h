#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a Qt signal on the GUI thread (the handler only writes a
// byte to a socket pair; the notifier reads it in the event loop). Both ends of the pair
// are non-blocking, so a burst of signals can never block the handler; destruction
// restores the default actions and closes both ends. One instance at a time.
class UnixSignals : public QObject {
    Q_OBJECT
public:
    explicit UnixSignals(QObject* parent = nullptr);
    ~UnixSignals() override;

signals:
    void terminationRequested(int signal);

private:
    QSocketNotifier* notifier_ = nullptr;
};
