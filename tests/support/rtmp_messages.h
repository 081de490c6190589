#pragma once

// Reads what an RTMP publisher sent (the client's side of a connection, as a recording relay
// keeps it): the handshake, then the chunk stream, reassembled into messages.

#include <QByteArray>
#include <QStringList>

struct RtmpClientStream {
    bool handshake = false; // the 3073 bytes of C0, C1 and C2 are there
    QStringList commands;   // names of the AMF0 command messages, in order ("connect" …)
    int audioMessages = 0;
    int videoMessages = 0;
    bool endsWhole = false; // the bytes end where a message ends
    QString error;          // what could not be read, when the bytes are no RTMP stream

    // The publisher ended its stream as RTMP asks: FCUnpublish, then deleteStream, last.
    bool unpublished() const {
        return commands.size() >= 2 && commands.last() == QLatin1String("deleteStream") &&
               commands[commands.size() - 2] == QLatin1String("FCUnpublish");
    }
};

RtmpClientStream readRtmpClientStream(const QByteArray& bytes);
