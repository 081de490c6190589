/*
 * Runs the mail program as a child process, handing it the message as an argument list, and turns
 * its outcome into a return code and log lines. mail_program is asked again at each use, so a
 * program set through set_mail_program applies from the next send.
 */
#include "core/mail.h"

#include "core/event_wait.h"
#include "core/logs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace {

const QString kSource = QStringLiteral("Mapi32");
constexpr int kWaitMs = 10000;

QString& program_override() {
    static QString p;
    return p;
}

} // namespace

void set_mail_program(const QString& program) {
    program_override() = program;
}

QString mail_program() {
    if (!program_override().isEmpty()) return program_override();
    const QString env = qEnvironmentVariable("TAVI_MAILER");
    return env.isEmpty() ? QStringLiteral("xdg-email") : env;
}

int send_mail(const QString& subject, const QString& body, const QString& attachment,
              const QString& fileName) {
    Q_UNUSED(fileName)
    log_debug(kSource, QStringLiteral("Start SMAPISendMail"));
    QStringList args{QStringLiteral("--utf8"), QStringLiteral("--subject"), subject,
                     QStringLiteral("--body"), body};
    if (!attachment.isEmpty())
        args << QStringLiteral("--attach") << QFileInfo(attachment).absoluteFilePath();
    args << QString::fromLatin1(kMailRecipientPlaceholder);
    log_status(kSource, QStringLiteral("Öffne MailClient ..."));

    // On the heap: a mail program still busy when the wait ends goes on, and its object is
    // deleted once it has finished.
    auto* process = new QProcess;
    process->setProgram(mail_program());
    process->setArguments(args);
    // Only stdout is discarded; stderr stays readable so its text can end the Error line below.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start();
    // A program that has not started within kWaitMs is deleted here and reported as -1.
    if (!process->waitForStarted(kWaitMs)) {
        delete process;
        log_error(kSource, mail_program() + QStringLiteral(" cannot be started"));
        return -1;
    }
    const auto ended = [process] { return process->state() == QProcess::NotRunning; };
    // Without an application object there is nothing to dispatch events, so the process is waited
    // for by blocking instead of through EventWait.
    if (QCoreApplication::instance())
        EventWait::until(QStringLiteral("Mailprogramm"), ended, kWaitMs);
    else
        process->waitForFinished(kWaitMs);
    // A mail program still running after the wait counts as success: it has the message, and its
    // QProcess deletes itself once it finishes.
    if (process->state() != QProcess::NotRunning) {
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        log_debug(kSource, QStringLiteral("Ende SMAPISendMail"));
        return 0;
    }
    // A crash gives -1 whatever exitCode holds. A normal exit with code 1 and empty stderr logs
    // "xdg-email ended with exit code 1" and returns 1.
    const int code = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    // Read before the delete below, which destroys the buffered stderr.
    const QString why = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
    delete process;
    if (code != 0) {
        log_error(kSource, QStringLiteral("%1 ended with exit code %2%3")
                               .arg(mail_program())
                               .arg(code)
                               .arg(why.isEmpty() ? QString() : QStringLiteral(": ") + why));
        return code;
    }
    log_debug(kSource, QStringLiteral("Ende SMAPISendMail"));
    return 0;
}
