/*
 * Copies an FtpAccount's server, passive mode, TLS, user, password and port onto an Ftp_Class
 * client through its setters.
 */
#include "publish/ftp_account.h"

#include "publish/ftp_class.h"

void apply_account(Ftp_Class& client, const FtpAccount& account) {
    client.setFtpServer(account.server);
    client.setPassiveMode(account.passive);
    client.setTls(account.tls);
    client.setUsername(account.user);
    client.setPassword(account.password);
    client.setFTPport(account.port);
}
