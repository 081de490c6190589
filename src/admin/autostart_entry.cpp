/*
 * Builds, writes and removes the XDG autostart desktop entry that launches the program's
 * executable. The folder comes from XDG_CONFIG_HOME or ~/.config, and the Exec value is first
 * quoted as one argument and then escaped as a desktop string value. write_autostart_entry and
 * remove_autostart_entry report failure as a reason text, with an empty string for success.
 */
#include "admin/autostart_entry.h"

#include "platform/whole_file.h"

#include "platform/program_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString autostart_folder() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is treated like an unset one, so the folder falls back to
    // ~/.config.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base + QStringLiteral("/autostart"));
}

// The escaping of a string value in a desktop entry file, applied after the Exec quoting.
QString escape_string_value(const QString& value) {
    QString out;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

QString autostart_entry_path() {
    return autostart_folder() + QStringLiteral("/tavi.desktop");
}

QString autostart_program() {
    return program_folder() + QStringLiteral("/tavi");
}

QString quote_exec_argument(const QString& argument) {
    QString out = QStringLiteral("\"");
    for (const QChar c : argument) {
        // Example: the argument a"b%c becomes "a\"b%%c" here; escape_string_value later doubles
        // the backslash, so the file holds "a\\"b%%c".
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            out += u'\\';
        else if (c == u'%')
            out += u'%';
        out += c;
    }
    return out + u'"';
}

QString autostart_exec(const QString& program, bool minimised) {
    return quote_exec_argument(program) + (minimised ? QStringLiteral(" -min") : QString());
}

QByteArray autostart_entry_content(const QString& program, bool minimised) {
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=TC Tavi\n"
                                        "Exec=") +
                         escape_string_value(autostart_exec(program, minimised)) +
                         QStringLiteral("\nTerminal=false\n");
    return text.toUtf8();
}

QString write_autostart_entry(bool minimised) {
    const QString path = autostart_entry_path();
    // mkpath also succeeds when the folder already exists, so only a real creation failure ends
    // here.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("Cannot create the folder ") + QFileInfo(path).absolutePath();
    QString why;
    if (!write_whole_file(path, autostart_entry_content(autostart_program(), minimised), &why))
        return path + QStringLiteral(": ") + why;
    return {};
}

QString remove_autostart_entry() {
    QFile file(autostart_entry_path());
    // A missing entry counts as removed, so switching autostart off twice gives no error.
    if (!file.exists()) return {};
    if (!file.remove()) return file.fileName() + QStringLiteral(": ") + file.errorString();
    return {};
}
