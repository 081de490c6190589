/*
 * Implements the scripted answerer and the global dialogs() switch. ScriptedDialogs records every
 * box in asked_, takes the next queued answer and maps it to one that fits the box. folder and
 * open_file go through input, so every kind of box shares one answer queue. dialogs() returns the
 * installed implementation, or else a built-in ScriptedDialogs that echoes to standard error.
 */
#include "core/dialogs.h"

#include <cstdio>

namespace {

const char* iconName(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Information:
        return "information";
    case MsgIcon::Warning:
        return "warning";
    case MsgIcon::Error:
        return "error";
    case MsgIcon::Question:
        return "question";
    case MsgIcon::None:
        break;
    }
    // The tag printed in the echo; MsgIcon::None falls through to "message".
    return "message";
}

Dialogs* g_installed = nullptr;

} // namespace

ScriptedDialogs::ScriptedDialogs(QStringList answers, bool echoToStderr)
    : answers_(std::move(answers)), echo_(echoToStderr) {}

QStringList ScriptedDialogs::answersFromEnvironment() {
    const QString env = qEnvironmentVariable("TAVI_DIALOG_ANSWERS");
    return env.isEmpty() ? QStringList() : env.split(u';');
}

MsgAnswer ScriptedDialogs::message(const QString& text, const QString& title, MsgIcon icon,
                                   MsgButtons buttons) {
    asked_.append(Asked{text, title, icon, false});
    // The default used when the queue is empty or the word is unknown: Ok for an Ok box, No for
    // Yes/No, Cancel for Yes/No/Cancel.
    MsgAnswer answer = buttons == MsgButtons::Ok      ? MsgAnswer::Ok
                       : buttons == MsgButtons::YesNo ? MsgAnswer::No
                                                      : MsgAnswer::Cancel;
    if (!answers_.isEmpty()) {
        // An answer is used up even when it does not fit the box; matching ignores case and
        // surrounding blanks, so " Yes " counts as yes.
        const QString a = answers_.takeFirst().trimmed().toLower();
        if (a == u"yes")
            answer = MsgAnswer::Yes;
        else if (a == u"no")
            answer = MsgAnswer::No;
        else if (a == u"cancel")
            answer = MsgAnswer::Cancel;
        else if (a == u"ok")
            answer = MsgAnswer::Ok;
    }
    if (buttons == MsgButtons::Ok) answer = MsgAnswer::Ok;
    // The box's own buttons win over the queue: a queued cancel on a Yes/No question gives No, and
    // any answer on an Ok box gives Ok.
    if (buttons == MsgButtons::YesNo && answer == MsgAnswer::Cancel) answer = MsgAnswer::No;
    if (echo_) {
        // Line breaks become " | " so that each box takes one line of standard error.
        std::fprintf(
            stderr, "[%s] %s: %s\n", iconName(icon), qPrintable(title),
            qPrintable(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" | "))));
    }
    return answer;
}

std::optional<QString> ScriptedDialogs::input(const QString& prompt, const QString& title,
                                              const QString& def, bool hidden) {
    asked_.append(Asked{prompt, title, MsgIcon::None, true});
    if (echo_) std::fprintf(stderr, "[input] %s: %s\n", qPrintable(title), qPrintable(prompt));
    if (answers_.isEmpty()) return std::nullopt;
    const QString a = answers_.takeFirst();
    Q_UNUSED(def);
    Q_UNUSED(hidden);
    // Input answers are compared exactly as given, without trimming or lowering: "Cancel" comes
    // back as that text, and an empty entry from ";;" comes back as an empty string.
    if (a == u"cancel") return std::nullopt;
    if (a.startsWith(QStringLiteral("text:"))) return a.mid(5);
    return a;
}

std::optional<QString> ScriptedDialogs::folder(const QString& title, const QString& start) {
    return input(start, title, start, false);
}

std::optional<QString> ScriptedDialogs::open_file(const QString& title, const QString& path,
                                                  const QString& filter) {
    Q_UNUSED(filter);
    return input(path, title, path, false);
}

Dialogs& dialogs() {
    // It is built on the first call even when another implementation is installed, and it keeps
    // its queue across set_dialogs(nullptr).
    static ScriptedDialogs builtIn(ScriptedDialogs::answersFromEnvironment(), true);
    return g_installed ? *g_installed : builtIn;
}

void set_dialogs(Dialogs* d) {
    g_installed = d;
}
