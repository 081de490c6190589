/*
 * Keeps the filter kit's values in one in-memory INI document, read lazily from kit.ini and
 * rewritten whole whenever a write changes it. A binding ties a running filter to a root key.
 * Values written under that key or its sub-keys are passed to the filter through configure. Before
 * any read or write under that key, the filter's outputs are copied into the document. The store
 * is one process-wide object; reset_kit_store or a changed settings folder makes the next access
 * read the file again.
 */
#include "filters/kit_store.h"

#include "core/ini_document.h"
#include "core/logs.h"
#include "core/setting_values.h"
#include "core/settings_store.h"
#include "platform/media/frame_filter.h"
#include "platform/private_files.h"

#include <QFile>
#include <QMap>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const QString kLogSource = QStringLiteral("Filter kit");
constexpr QChar kSeparator = u'\\';

// folderMade skips creating the folder again once that succeeded for the current path; it is
// cleared whenever the file is reloaded.
struct KitStore {
    bool loaded = false;
    bool folderMade = false;
    QString path;
    IniDocument doc;
    QMap<QString, std::shared_ptr<media::FrameFilter>> bindings; // by key
};

// Never destroyed: filter objects leave it (unbind) in their destructors, which may run in the
// static destruction at the program's end, after a static store would be gone.
KitStore& store() {
    static auto* s = new KitStore;
    return *s;
}

QString folder() {
    return settings_folder();
}

KitStore& loaded_store() {
    KitStore& s = store();
    // The path is compared on every call, so a moved settings folder reloads the document; the
    // bindings are kept across such a reload.
    if (s.loaded && s.path == kit_store_path()) return s; // else the settings folder moved
    s.loaded = true;
    s.folderMade = false;
    s.path = kit_store_path();
    s.doc = IniDocument();
    QFile file(s.path);
    if (!file.exists()) return s;
    if (!file.open(QIODevice::ReadOnly)) {
        log_debug(kLogSource, s.path + QStringLiteral(" cannot be read: ") + file.errorString());
        return s;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(file.readAll());
    // The file is read only as UTF-8; a decoding error or a parse failure leaves an empty document
    // rather than a partly read one.
    if (decoder.hasError() || s.doc.parse(text, IniDocument::Mode::Escaped)) {
        s.doc = IniDocument(); // written anew from the settings at the next save
        log_debug(kLogSource, s.path + QStringLiteral(" cannot be read, starting empty"));
    }
    return s;
}

// Replaces the file by the document; 0 or an error number.
int write_file(KitStore& s) {
    if (!s.folderMade && !make_private_folder(folder())) return EACCES;
    s.folderMade = true;
    // The temporary file is created next to the target, so the rename stays within one folder and
    // replaces kit.ini in a single step.
    QTemporaryFile file(s.path + QStringLiteral(".XXXXXX")); // 0600 from the start
    if (!file.open()) return file.error() == QFileDevice::OpenError ? EACCES : EIO;
    const QByteArray bytes = s.doc.serialize().toUtf8();
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    const QString temporary = file.fileName();
    file.setAutoRemove(false);
    file.close();
    int status = 0;
    if (!written)
        status = EIO;
    else if (std::rename(QFile::encodeName(temporary).constData(),
                         QFile::encodeName(s.path).constData()) != 0)
        status = errno ? errno : EIO;
    if (status != 0) QFile::remove(temporary);
    return status;
}

// The key a filter is bound to that holds `key` (itself or a sub-key), "" when none.
QString bound_root(const KitStore& s, const QString& key) {
    // The separator check keeps a bound "…\Settings" from matching "…\SettingsX", while
    // "…\Settings\BackgroundColor" does match.
    for (auto it = s.bindings.cbegin(); it != s.bindings.cend(); ++it)
        if (key == it.key() || key.startsWith(it.key() + kSeparator)) return it.key();
    return {};
}

// A value's name as its filter knows it: the sub-key below the root, then the value name.
QString relative_name(const QString& root, const QString& key, const QString& valueName) {
    // Example: root "…\Settings", key "…\Settings\BackgroundColor" and value "Blue" give
    // "BackgroundColor\Blue".
    return key == root ? valueName : key.mid(root.size() + 1) + kSeparator + valueName;
}

// Takes the values the filter of `root` set itself into the document; true when any changed.
bool take_outputs(KitStore& s, const QString& root) {
    const std::shared_ptr<media::FrameFilter> filter = s.bindings.value(root);
    if (!filter) return false;
    const QVariantMap outputs = filter->outputs();
    bool changed = false;
    for (auto it = outputs.cbegin(); it != outputs.cend(); ++it) {
        const QString rel = it.key();
        // This is the reverse of relative_name: "BackgroundColor\Blue" goes to
        // root\BackgroundColor with value name Blue, while "Trigger" stays under the root itself.
        const qsizetype cut = rel.lastIndexOf(kSeparator);
        const QString key = cut < 0 ? root : root + kSeparator + rel.left(cut);
        const QString name = cut < 0 ? rel : rel.mid(cut + 1);
        const QString value = it.value().toString();
        if (s.doc.value(key, name) == value) continue;
        s.doc.setValue(key, name, value);
        changed = true;
    }
    return changed;
}

void report_write_failure(int status) {
    if (status != 0) log_debug(kLogSource, QStringLiteral("Can't write to registry."));
}

std::optional<QString> value_text(const QVariant& value) {
    // Only Short and Int count as numbers here; any other type id, unsigned ones included, gives
    // nothing, and write_kit_value then returns EINVAL before touching the store.
    switch (value.typeId()) {
    case QMetaType::Short:
    case QMetaType::Int:
        return QString::number(value.toInt());
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return flag_text(value.toBool());
    default:
        return std::nullopt;
    }
}

} // namespace

QString kit_store_path() {
    return folder() + QStringLiteral("/kit.ini");
}

int write_kit_value(const QString& key, const QString& valueName, const QVariant& value) {
    const std::optional<QString> text = value_text(value);
    if (!text) return EINVAL;
    KitStore& s = loaded_store();
    const QString root = bound_root(s, key);
    // Outputs are taken before the new value is set, so when the filter reported the same value
    // name, the caller's value is the one that stays in the document.
    bool changed = !root.isEmpty() && take_outputs(s, root);
    if (s.doc.value(key, valueName) != *text) {
        s.doc.setValue(key, valueName, *text);
        changed = true;
    }
    const int status = changed ? write_file(s) : 0;
    report_write_failure(status);
    // The running filter takes the value also when the file could not be written.
    if (!root.isEmpty())
        if (const auto filter = s.bindings.value(root))
            filter->configure({{relative_name(root, key, valueName), *text}});
    return status;
}

qint32 read_kit_value(const QString& key, const QString& valueName, const QVariant& def) {
    KitStore& s = loaded_store();
    const QString root = bound_root(s, key);
    // The filter's own state is copied in first, so "Record" or a reset "Trigger" read here is
    // what the filter holds now; a failed write is only logged, and the read still answers from
    // memory.
    if (!root.isEmpty() && take_outputs(s, root)) report_write_failure(write_file(s));
    if (const std::optional<QString> stored = s.doc.value(key, valueName))
        return read_int32(*stored);
    // A text default goes through the same number reading as stored values, so "0" and 0 give the
    // same result.
    return def.typeId() == QMetaType::QString ? read_int32(def.toString()) : def.toInt();
}

std::optional<QString> kit_value_text(const QString& key, const QString& valueName) {
    return loaded_store().doc.value(key, valueName);
}

void bind_kit_filter(const QString& key, std::shared_ptr<media::FrameFilter> filter) {
    KitStore& s = loaded_store();
    if (!filter) {
        s.bindings.remove(key);
        return;
    }
    QVariantMap values;
    for (const QString& section : s.doc.sections()) {
        // Uses the same prefix rule as bound_root, so sibling keys that merely start with the same
        // text are not handed to the filter.
        if (section != key && !section.startsWith(key + kSeparator)) continue;
        for (const QString& name : s.doc.keys(section))
            values.insert(relative_name(key, section, name), s.doc.value(section, name).value());
    }
    s.bindings.insert(key, filter);
    filter->configure(values);
}

void unbind_kit_filter(const QString& key) {
    // This uses store() rather than loaded_store(), as kit_filter below does, so unbinding never
    // reads or reloads the file.
    store().bindings.remove(key);
}

std::shared_ptr<media::FrameFilter> kit_filter(const QString& key) {
    return store().bindings.value(key);
}

void reset_kit_store() {
    KitStore& s = store();
    s.loaded = false;
    s.bindings.clear();
    s.doc = IniDocument();
}
