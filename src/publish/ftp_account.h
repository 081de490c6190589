#pragma once

#include <QString>

class Ftp_Class;

// The login of an FTP operation: what the web client's settings (or its window's
// controls) give.
struct FtpAccount {
    bool passive = false;
    bool tls = false; // explicit FTPS ("FTP über TLS")
    QString server;
    QString user;
    QString password;
    int port = 21;
};

// Sets the client's server, passive mode, TLS, user, password and port.
void apply_account(Ftp_Class& client, const FtpAccount& account);
