#include "core/settings_store.h"

#include "platform/whole_file.h"

#include "core/ini_document.h"
#include "platform/private_files.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <map>

SettingsStore::SettingsStore(QString folder, QString appName)
    : folder_(std::move(folder)), appName_(std::move(appName)),
      doc_(std::make_unique<IniDocument>()) {
    load();
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::filePath() const {
    return folder_ + u'/' + appName_ + QStringLiteral(".ini");
}

namespace {
std::function<void(const QString&)>& reporter() {
    static std::function<void(const QString&)> installed;
    return installed;
}
} // namespace

void set_settings_problem_reporter(std::function<void(const QString& problem)> report) {
    reporter() = std::move(report);
}

void SettingsStore::problem_(const QString& text) {
    // A failing disk fails every save: say it once until something else happens.
    if (text == lastProblem_) return;
    lastProblem_ = text;
    if (reporter())
        reporter()(text);
    else
        problems_ << text;
}

QStringList SettingsStore::takeProblems() {
    QStringList taken;
    taken.swap(problems_);
    return taken;
}

void SettingsStore::load() {
    QFile file(filePath());
    if (!file.exists()) return;
    // A file written by an older version may be readable by everyone: it holds secrets.
    tighten_to_owner(folder_);
    tighten_to_owner(filePath());

    QString problem;
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
    } else {
        const QByteArray bytes = file.readAll();
        file.close();
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder(bytes);
        if (decoder.hasError() || bytes.contains('\0')) {
            problem = QStringLiteral("not a UTF-8 text file");
        } else if (auto err = doc_->parse(text, IniDocument::Mode::Escaped)) {
            problem = QStringLiteral("line %1: %2").arg(err->line).arg(err->reason);
        }
    }
    if (problem.isEmpty()) return;

    // Keep the unreadable file for the operator and start with defaults; never overwrite it.
    doc_ = std::make_unique<IniDocument>();
    const QString aside = filePath() + QStringLiteral(".broken-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    const bool moved = QFile::rename(filePath(), aside);
    if (moved) tighten_to_owner(aside);
    problem_(QStringLiteral("Settings file %1 cannot be read (%2); %3")
                 .arg(filePath(), problem,
                      moved ? QStringLiteral("kept as %1, starting with defaults").arg(aside)
                            : QStringLiteral("it could not be moved aside")));
    if (!moved) {
        // The file stays where it is; writing over it would lose it, so the store is
        // read-only for this session.
        readOnly_ = true;
    }
}

bool SettingsStore::write() {
    if (readOnly_) return false;
    if (!make_private_folder(folder_)) {
        problem_(QStringLiteral("Settings folder %1 cannot be created").arg(folder_));
        return false;
    }
    // The new file replaces the old one by a rename only once it is written whole (a full
    // disk leaves the old one); it is the owner's alone from the start, also when the file
    // it replaces was readable by others.
    QString why;
    const bool written = write_whole_file(
        filePath(), doc_->serialize().toUtf8(), &why, [](int handle, QString* reason) {
            if (restrict_to_owner(handle)) return true;
            *reason = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        });
    if (!written) {
        problem_(QStringLiteral("Settings file %1 cannot be written: %2").arg(filePath(), why));
        return false;
    }
    // The rename is only safe from a power cut once the folder is on the disk too.
    if (!sync_folder(folder_, &why)) {
        problem_(QStringLiteral("Settings file %1 cannot be written: %2").arg(filePath(), why));
        return false;
    }
    lastProblem_.clear();
    return true;
}

void SettingsStore::save_setting(const QString& section, const QString& key, const QString& value) {
    const std::optional<QString> old = doc_->value(section, key);
    if (old && *old == value) return; // already on disk
    doc_->setValue(section, key, value);
    write();
}

void SettingsStore::remove_setting(const QString& section, const QString& key) {
    if (doc_->removeValue(section, key)) write();
}

QString SettingsStore::get_setting(const QString& section, const QString& key,
                                   const QString& def) const {
    return doc_->value(section, key).value_or(def);
}

QString executable_app_name() {
    if (QCoreApplication::instance()) {
        const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        if (!name.isEmpty()) return name;
    }
    return QStringLiteral("tavi");
}

QString settings_folder() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/tavi");
}

namespace {
std::map<QString, std::unique_ptr<SettingsStore>>& stores() {
    static std::map<QString, std::unique_ptr<SettingsStore>> all;
    return all;
}
} // namespace

SettingsStore& settings_store(const QString& appName) {
    auto& all = stores();
    auto it = all.find(appName);
    if (it == all.end())
        it =
            all.emplace(appName, std::make_unique<SettingsStore>(settings_folder(), appName)).first;
    return *it->second;
}

void reset_settings_stores() {
    stores().clear();
}

void save_setting(const QString& section, const QString& key, const QString& value) {
    settings_store().save_setting(section, key, value);
}

QString get_setting(const QString& section, const QString& key, const QString& def) {
    return settings_store().get_setting(section, key, def);
}

void remove_setting(const QString& section, const QString& key) {
    settings_store().remove_setting(section, key);
}

void save_option(const QString& key, const QString& value) {
    settings_store(executable_app_name()).save_setting(QStringLiteral("Options"), key, value);
}

QString get_option(const QString& key, const QString& def) {
    return settings_store(executable_app_name()).get_setting(QStringLiteral("Options"), key, def);
}
