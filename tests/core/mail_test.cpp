/*
 * Checks that send_mail hands subject, body and attachment to the configured mail program as
 * separate arguments and returns that program's exit code, and that it logs its progress and
 * failures. The fixture creates one QCoreApplication for the whole suite. For each test it
 * installs scripted dialogs and starts the logs with error display off. mailer() writes a shell
 * script into the temporary folder; the script records each argument it gets on its own line in
 * out(), prints a message on stderr and exits with the given code.
 */
#include "core/dialogs.h"
#include "core/mail.h"
#include "support/log_lines.h"
#include "support/temp_env.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class MailTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "mail_test";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object per process and keeps referring to argc and argv, so
        // both are static and the object is never deleted.
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }
    void SetUp() override {
        set_dialogs(&dialogs_);
        start_logs_for_test();
        error_log().set_Show_Errors(false);
    }
    void TearDown() override {
        // env_ and its folder go away after TearDown, so the mail program is cleared rather than
        // left pointing at a script that no longer exists.
        set_mail_program({});
        set_dialogs(nullptr);
    }
    // A stand-in mail program: writes its arguments, one a line, and exits with `code`.
    QString mailer(int code) {
        const QString path = env_.root() + QStringLiteral("/mailer%1").arg(code);
        // The `>` redirection overwrites out() on every run, so each call to send_mail leaves only
        // its own arguments there.
        write_all(path, QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1'\n"
                                       "echo 'xdg-email: no method available' >&2\nexit %2\n")
                            .arg(out(), QString::number(code))
                            .toUtf8());
        // The script runs only if it is executable by its owner.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QString out() const { return env_.root() + "/args"; }

    TempEnv env_;
    ScriptedDialogs dialogs_;
};

} // namespace

TEST_F(MailTest, SubjectTextAndAttachmentReachTheMailProgramAsArguments) {
    set_mail_program(mailer(0));
    const QString body = "Anbei die URL; $(touch hacked) `id`\r\nZeile 2";
    EXPECT_EQ(send_mail("Tavicam Tavi Chat", body, env_.root() + "/page.html", "page.html"), 0);
    // Splitting on '\n' also splits the body at its own line break, into "…`id`\r" and "Zeile 2",
    // so the body is checked on the joined text.
    const QStringList args = QString::fromUtf8(read_all(out())).split('\n');
    EXPECT_EQ(args.mid(0, 4), (QStringList{"--utf8", "--subject", "Tavicam Tavi Chat", "--body"}));
    EXPECT_TRUE(args.join('\n').contains("$(touch hacked) `id`")); // passed as it is
    EXPECT_TRUE(args.contains("--attach"));
    EXPECT_TRUE(args.contains(env_.root() + "/page.html"));
    EXPECT_TRUE(args.contains(kMailRecipientPlaceholder));
    // No file named "hacked" exists, so the body's `$(…)` was never run by a shell.
    EXPECT_FALSE(QFile::exists(env_.root() + "/hacked"));
    EXPECT_TRUE(has_line(status_log(), "Mapi32", "Öffne MailClient ..."));
    EXPECT_TRUE(has_line(debug_log(), "Mapi32", "Ende SMAPISendMail"));

    // Without an attachment the message carries none.
    EXPECT_EQ(send_mail("s", "b", ""), 0);
    EXPECT_FALSE(QString::fromUtf8(read_all(out())).contains("--attach"));
}

TEST_F(MailTest, NoMailProgramOrOneThatRefusesIsAnErrorLine) {
    set_mail_program(mailer(3));
    EXPECT_EQ(send_mail("s", "b", ""), 3);
    const QStringList errors = log_lines(error_log(), "Mapi32");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("exit code 3"));
    // The error line also carries the text the program wrote to stderr.
    EXPECT_TRUE(errors[0].contains("no method available"));

    set_mail_program(env_.root() + "/no-such-mailer");
    // A program that cannot be started gives -1 and a second error line.
    EXPECT_EQ(send_mail("s", "b", ""), -1);
    EXPECT_EQ(log_lines(error_log(), "Mapi32").size(), 2);
}
