#include "publish/ftp_data_listener.h"

#include <QTcpSocket>

void FtpDataListener::incomingConnection(qintptr descriptor) {
    if (onIncoming) {
        onIncoming(descriptor);
        return;
    }
    QTcpSocket refused; // nobody takes it: close it at once
    if (refused.setSocketDescriptor(descriptor)) refused.abort();
}
