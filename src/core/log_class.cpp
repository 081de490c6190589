#include "core/log_class.h"

#include "core/dialogs.h"
#include "core/log_file.h"
#include "core/setting.h"
#include "platform/program_folder.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>

QString Log_Class::default_filename(const QString& name) {
    return working_path(QStringLiteral("logs/") + name + QStringLiteral(".log"));
}

namespace {
// The settings of a log, in the section named after it. The defaults of the file and of
// the two switches depend on the log and are given at use.
const Setting<QString> kFilename{"mvar_Filename"};
const Setting<qint16> kDelimiter{"mvar_Delimiter", 0};
const Setting<bool> kBegrenzung{"mvar_Begrenzung", true};
const Setting<qint32> kBegrenzungBytes{"mvar_BegrenzungBytes", 1000000};
const Setting<bool> kMitloggen{"mvar_mitloggen"};
const Setting<bool> kShowErrors{"mvar_Show_Errors"};
} // namespace

Log_Class::Log_Class(QObject* parent)
    : QObject(parent), filename_(kFilename), begrenzung_(kBegrenzung, true),
      begrenzungBytes_(kBegrenzungBytes, 1000000), mitloggen_(kMitloggen, false),
      showErrors_(kShowErrors, false) {}

void Log_Class::init_log(const QString& name) {
    logname_ = name;
    const bool isError = name == u"Error_Logfile";
    const bool isDebug = name == u"Debug_Logfile";
    filename_.load(name, default_filename(name));
    delimiter_ = kDelimiter.read(name);
    begrenzung_.load(name);
    const QString limit = kBegrenzungBytes.text(name);
    begrenzungBytes_.load(name);
    loadProblem_.clear();
    if (begrenzungBytes_ < kMinBegrenzungBytes) {
        // No line can be written from here: this log (or the Error log) may not be up yet.
        loadProblem_ =
            QStringLiteral("%1 \"%2\" is below the minimum of %3 bytes; %3 is used")
                .arg(kBegrenzungBytes.key(), limit, QString::number(kMinBegrenzungBytes));
        begrenzungBytes_.keep(kMinBegrenzungBytes);
    }
    const bool on = kMitloggen.read(name, !isDebug);
    showErrors_.load(name, isError);

    // One level each: the folder of the file and "logs" in the program folder.
    const QString folder = QFileInfo(filename_).absolutePath();
    if (!QFileInfo(folder).isDir()) QDir().mkdir(folder);
    const QString logs = working_path(QStringLiteral("logs"));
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
}

void Log_Class::clear_statuspanel() {
    MessagePanel::instance().setText(QString());
}

void Log_Class::clear_entries() {
    entries_.clear();
    emit entriesCleared();
}

void Log_Class::set_Filename(const QString& v) {
    filename_.set(logname_, v);
    emit fileStateChanged();
}

void Log_Class::set_Delimiter(int v) {
    delimiter_ = v;
    // Beyond the stored width the value reads back as the nearest bound, as its text would.
    using Limits = std::numeric_limits<qint16>;
    if (!logname_.isEmpty())
        kDelimiter.write(logname_, qint16(std::clamp<int>(v, Limits::min(), Limits::max())));
}

void Log_Class::set_Begrenzung(bool v) {
    begrenzung_.set(logname_, v);
}

void Log_Class::set_BegrenzungBytes(qint32 v) {
    begrenzungBytes_.set(logname_, v);
}

void Log_Class::set_mitloggen(bool v) {
    mitloggen_.set(logname_, v);
    emit fileStateChanged();
}

void Log_Class::set_Show_Errors(bool v) {
    showErrors_.set(logname_, v);
}

MessagePanel& MessagePanel::instance() {
    static MessagePanel panel;
    return panel;
}

void MessagePanel::setText(const QString& text) {
    text_ = text;
    emit textChanged(text);
}
