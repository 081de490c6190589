#pragma once

#include "core/kept_secret.h"

// Where a web client keeps its FTP password: in the desktop's keyring, else in the settings
// file under "mvarFTPpass" (core/kept_secret.h), so that a machine without an unlocked
// keyring (autologin) still uploads after an automatic start.
class FtpPassword : public KeptSecret {
public:
    FtpPassword() : KeptSecret("mvarFTPpass", QStringLiteral("FTP-Passwort")) {}
};
