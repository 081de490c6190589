#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>

// TLS for the FTP client (explicit FTPS: AUTH TLS on the control connection, PROT P for
// the data connections).
//
// The server's certificate is checked against the system's authorities and must name the
// server the user gave; a certificate that fails the check is refused, never accepted
// silently. extraAuthorities are trusted as well, for one client only: the tests give
// their own authority here; the program gives none.

// The configuration of the control connection.
QSslConfiguration ftp_tls_configuration(const QList<QSslCertificate>& extraAuthorities);

// Why a certificate was refused, one reason after the other ("; ").
QString ftp_tls_reasons(const QList<QSslError>& errors);

// Whether this Qt can speak TLS at all.
bool ftp_tls_available();
