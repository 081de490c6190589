#pragma once

#include "core/setting.h"

#include <QString>

// The online update's settings (section "Update Class"): the two update servers and the
// public key that every downloaded update program must be signed with.
//
// The defaults name no existing server (".invalid" never resolves) until the project
// publishes its releases. The default key (base64 of the 32 bytes of an Ed25519 public
// key) is a placeholder whose secret half was thrown away when it was made: nothing
// verifies against it, so no update runs until the release key is set.
inline const QString kUpdateSection = QStringLiteral("Update Class");
inline const Setting<QString> kUpdateWebServer{QStringLiteral("Update Class"), "mvarWebServer",
                                               QStringLiteral("update.tavi-cam.invalid")};
inline const Setting<QString> kUpdateFtpServer{QStringLiteral("Update Class"), "mvarFtpServer",
                                               QStringLiteral("ftp.tavi-cam.invalid")};
inline const Setting<QString> kUpdatePublicKey{
    QStringLiteral("Update Class"), "mvarPublicKey",
    QStringLiteral("kZ/aiHTPhgQQGS9MgZUpLlSiutfphBl9RrasLPX4WhE=")};
