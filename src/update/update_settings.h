#pragma once

#include "core/setting.h"

#include <QString>

// The online update's settings (section "Update Class"): the two update servers and the
// public key that every downloaded update program must be signed with.
//
// Their defaults are what the build was given (-DTAVI_UPDATE_WEB_SERVER,
// -DTAVI_UPDATE_FTP_SERVER, -DTAVI_RELEASE_PUBLIC_KEY), empty otherwise: then no update
// server is set up until the operator enters one and its key in the update window
// (tavi-release makes the key and the files such a server publishes).
inline const QString kUpdateSection = QStringLiteral("Update Class");
extern const Setting<QString> kUpdateWebServer; // "mvarWebServer": host[:port][/folder]
extern const Setting<QString> kUpdateFtpServer; // "mvarFtpServer": host[:port]
extern const Setting<QString> kUpdatePublicKey; // "mvarPublicKey": base64 of 32 bytes

// The three as the operator sees and edits them.
struct UpdateServers {
    QString web;
    QString ftp;
    QString publicKey;
    bool operator==(const UpdateServers&) const = default;
};

// The stored values (or the build's defaults).
UpdateServers stored_update_servers();

// The servers as typed, checked: 0 with their stored form in *out, or the number of the
// language text that says what is wrong (T130 the key, T131 a server address), *out
// unchanged. Blanks around a value go; an empty value is allowed (that server or the key is
// then not set up). A server is "host[:port]", the HTTP server may add "/folder"; a leading
// "http://" (HTTP) or "ftp://" (FTP) and a trailing "/" are dropped. The key: 32 bytes as
// base64 or hexadecimal (release_key.h), stored as base64.
int check_update_servers(const UpdateServers& typed, UpdateServers* out);

// Stores checked values (check_update_servers) as they are.
void store_update_servers(const UpdateServers& servers);
