#include "core/log_class.h"

#include "core/dialogs.h"
#include "core/log_file.h"
#include "platform/program_folder.h"
#include "core/setting_values.h"
#include "core/settings_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

Log_Class::Log_Class(QObject* parent) : QObject(parent) {}

QString Log_Class::default_filename(const QString& name) {
    return program_path(QStringLiteral("logs/") + name + QStringLiteral(".log"));
}

void Log_Class::store(const char* key, const QString& value) {
    if (!logname_.isEmpty()) save_setting(logname_, QString::fromLatin1(key), value);
}

void Log_Class::init_log(const QString& name) {
    logname_ = name;
    const bool isError = name == u"Error_Logfile";
    const bool isDebug = name == u"Debug_Logfile";
    filename_ = get_setting(name, QStringLiteral("mvar_Filename"), default_filename(name));
    delimiter_ =
        read_int16(get_setting(name, QStringLiteral("mvar_Delimiter"), QStringLiteral("0")));
    begrenzung_ =
        read_flag(get_setting(name, QStringLiteral("mvar_Begrenzung"), QStringLiteral("1")));
    const QString limit =
        get_setting(name, QStringLiteral("mvar_BegrenzungBytes"), QStringLiteral("1000000"));
    begrenzungBytes_ = read_int32(limit);
    loadProblem_.clear();
    if (begrenzungBytes_ < kMinBegrenzungBytes) {
        // No line can be written from here: this log (or the Error log) may not be up yet.
        loadProblem_ = QStringLiteral("mvar_BegrenzungBytes \"%1\" is below the minimum of %2 "
                                      "bytes; %2 is used")
                           .arg(limit)
                           .arg(kMinBegrenzungBytes);
        begrenzungBytes_ = kMinBegrenzungBytes;
    }
    const bool on =
        read_flag(get_setting(name, QStringLiteral("mvar_mitloggen"), flag_text(!isDebug)));
    showErrors_ =
        read_flag(get_setting(name, QStringLiteral("mvar_Show_Errors"), flag_text(isError)));

    // One level each: the folder of the file and "logs" in the program folder.
    const QString folder = QFileInfo(filename_).absolutePath();
    if (!QFileInfo(folder).isDir()) QDir().mkdir(folder);
    const QString logs = program_path(QStringLiteral("logs"));
    if (!QFileInfo(logs).isDir()) QDir().mkdir(logs);

    set_mitloggen(on);
}

void Log_Class::write_line(const QString& source, const QString& text) {
    const QString line = log_line(source, text);
    if (mitloggen_) {
        append_to_file(filename_, line, begrenzung_, begrenzungBytes_, delimiter_);
        MessagePanel::instance().setText(text);

        // A tab inside the text cuts the list entry there; the file keeps the whole line.
        const QStringList fields = line.split(u'\t');
        LogEntry entry{fields.value(0), fields.value(1), fields.value(2)};
        entries_.append(entry);
        emit entryAdded(entry);
        while (entries_.size() > kMaxEntries) {
            entries_.removeFirst();
            emit firstEntryRemoved();
        }
    }
    if (showErrors_) {
        const bool isError = logname_ == u"Error_Logfile";
        dialogs().message(logname_ + QStringLiteral(" / ") + source + QStringLiteral("\r\n\r\n") +
                              text,
                          QStringLiteral("Tavi"), isError ? MsgIcon::Error : MsgIcon::Information);
    }
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void Log_Class::clear_statuspanel() {
    MessagePanel::instance().setText(QString());
}

void Log_Class::clear_entries() {
    entries_.clear();
    emit entriesCleared();
}

void Log_Class::set_Filename(const QString& v) {
    filename_ = v;
    store("mvar_Filename", v);
    emit fileStateChanged();
}

void Log_Class::set_Delimiter(int v) {
    delimiter_ = v;
    store("mvar_Delimiter", QString::number(v));
}

void Log_Class::set_Begrenzung(bool v) {
    begrenzung_ = v;
    store("mvar_Begrenzung", flag_text(v));
}

void Log_Class::set_BegrenzungBytes(qint32 v) {
    begrenzungBytes_ = v;
    store("mvar_BegrenzungBytes", QString::number(v));
}

void Log_Class::set_mitloggen(bool v) {
    mitloggen_ = v;
    store("mvar_mitloggen", flag_text(v));
    emit fileStateChanged();
}

void Log_Class::set_Show_Errors(bool v) {
    showErrors_ = v;
    store("mvar_Show_Errors", flag_text(v));
}

MessagePanel& MessagePanel::instance() {
    static MessagePanel panel;
    return panel;
}

void MessagePanel::setText(const QString& text) {
    text_ = text;
    emit textChanged(text);
}
