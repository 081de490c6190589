#pragma once

#include <QString>

// Opens a prepared message in the operator's mail program (xdg-email): subject, text, one
// recipient placeholder the operator replaces, and an attachment when one is given. The
// arguments go to the mail program as a list, never through a shell. Waits (letting events
// run) until the mail program has taken the message, at most a few seconds. Returns 0 on
// success, else the mail program's exit code (or -1 when it cannot be started), with an
// Error line of source "Mapi32". fileName is accepted and not used. GUI thread.
int send_mail(const QString& subject, const QString& body, const QString& attachment,
              const QString& fileName = QString());

// The mail program: the one set here, else $TAVI_MAILER, else "xdg-email". Empty restores
// the default (tests point it at a stand-in).
void set_mail_program(const QString& program);
QString mail_program();

// The recipient the prepared message carries until the operator enters one.
inline constexpr const char* kMailRecipientPlaceholder = "empfaenger@example.org";
