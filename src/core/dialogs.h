#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Every message box, question and input box of the system goes through this interface,
// so that the logic runs without widgets and tests can answer.
//
// The program installs the widget implementation at start; without one (tests, tools)
// the scripted implementation answers. Under the "offscreen" platform nobody can see a
// box, so the program uses the scripted implementation there as well: it prints every box
// on standard error and takes its answers from TAVI_DIALOG_ANSWERS (see ScriptedDialogs).

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, YesNo, YesNoCancel };
enum class MsgAnswer { Ok, Yes, No, Cancel };

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A message box; returns the button pressed (Ok for MsgButtons::Ok).
    virtual MsgAnswer message(const QString& text, const QString& title, MsgIcon icon,
                              MsgButtons buttons = MsgButtons::Ok) = 0;
    // An input box; nullopt when cancelled. hidden: the answer is not shown as typed.
    virtual std::optional<QString> input(const QString& prompt, const QString& title,
                                         const QString& def, bool hidden) = 0;
    // The platform's folder chooser, starting at start; nullopt when cancelled.
    virtual std::optional<QString> folder(const QString& title, const QString& start) = 0;
    // The platform's file-open dialog with path as file name and one filter ("Logfile
    // (*.log)"); an existing file or a new name. nullopt when cancelled.
    virtual std::optional<QString> open_file(const QString& title, const QString& path,
                                             const QString& filter) = 0;
};

// Answers from a queue, records what was asked.
//
// Answers are texts: "ok", "yes", "no", "cancel" for message boxes; for input boxes and
// the folder and file choosers any text ("cancel" cancels, "text:cancel" answers the word
// itself). An empty queue answers
// the safe way: Ok for a message, No or Cancel for a question, cancel for an input box.
class ScriptedDialogs : public Dialogs {
public:
    struct Asked {
        QString text;
        QString title;
        MsgIcon icon = MsgIcon::None;
        bool input = false; // an input box or a chooser
    };

    explicit ScriptedDialogs(QStringList answers = {}, bool echoToStderr = false);

    MsgAnswer message(const QString& text, const QString& title, MsgIcon icon,
                      MsgButtons buttons) override;
    std::optional<QString> input(const QString& prompt, const QString& title, const QString& def,
                                 bool hidden) override;
    std::optional<QString> folder(const QString& title, const QString& start) override;
    std::optional<QString> open_file(const QString& title, const QString& path,
                                     const QString& filter) override;

    void addAnswer(const QString& answer) { answers_.append(answer); }
    const QList<Asked>& asked() const { return asked_; }
    void clearAsked() { asked_.clear(); }

    // Answers from the environment variable TAVI_DIALOG_ANSWERS, split at ";".
    static QStringList answersFromEnvironment();

private:
    QStringList answers_;
    QList<Asked> asked_;
    bool echo_ = false;
};

// The installed implementation (a ScriptedDialogs until something else is installed).
Dialogs& dialogs();
// Installs d (not owned; nullptr restores the built-in scripted one).
void set_dialogs(Dialogs* d);
