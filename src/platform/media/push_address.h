#pragma once

#include <QString>

// The address of an RTMP ingest: "rtmp://host[:port]/application[/…]/key" (or "rtmps://").
// The stream key is the last path element, as ingests expect it; it is a secret and never
// appears in a text meant for a log (redacted()). Plain functions: any thread.
namespace media {

struct PushAddress {
    QString scheme; // "rtmp" or "rtmps"
    QString host;
    int port = 0; // as written; 0 = the scheme's default
    QString application;
    QString key;
    QString error; // why the address is not usable; empty when valid

    bool isValid() const { return error.isEmpty(); }
    // The address without its key: "rtmp://host:port/application/…".
    QString redacted() const;
};

// Parses a complete push URL (with the key as its last path element).
PushAddress parsePushUrl(const QString& url);

// The URL of an ingest address (scheme, host, application) and a key kept apart; a key that
// contains a slash or a space is refused (empty result) since the ingest would read another
// path. A trailing slash of the address is dropped.
QString joinPushUrl(const QString& address, const QString& key);

// The address of a URL without its key, for log lines and reports; a URL that does not
// parse is shown by its scheme and host only, so a key never leaks through a typing error.
QString redactPushUrl(const QString& url);

} // namespace media
