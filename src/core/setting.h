#pragma once

#include "core/setting_values.h"
#include "core/settings_store.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>

// One stored setting, declared once: its key, its default and, chosen by its type T, how its
// text is read and written.
//
//   T        read by                    written as
//   bool     read_flag                  "1" / "0"
//   qint16   read_int16                 decimal text
//   qint32   read_int32                 decimal text
//   qint64   read_int64                 decimal text
//   quint32  read_colour (colours)      decimal text
//   QString  as stored                  as given
//
// Declare each setting of an owner once, in one table at the top of its .cpp file (or as
// "inline const" in its header when another owner uses it too), and read and write it only through
// that declaration, so that every key stands in the code once. For example:
//
//   const QString kSection = QStringLiteral("Example Class");
//   const Setting<bool> kEnabled{kSection, "mvarEnabled", true};   // fixed section
//   const Setting<qint16> kTVInput{"mvarTVInput", -1};             // section given at use
//   const Setting<QString> kFolder{"mvarFolder"};                  // default given at use
//   const Setting<qint16> kVolume{kOptions, "Volume", 1};          // "Options" (tavi.ini)
//   const Setting<QString> kPage{kSection, "Page", QString()};     // Page1, Page2, ...
//
//   enabled_ = kEnabled.read();                 kEnabled.write(on);
//   tvInput_ = kTVInput.read(section());        kTVInput.write(section(), v);
//   folder_ = kFolder.read(section(), default_folder());
//   page = kPage.numbered(n).read();            kPage.numbered(n).write(address);
//
// A key that is missing reads as the default (the declared one, or the one given at use, which
// wins); reading never writes. text() gives the stored text itself, for messages or a
// stricter rule. A declaration without a default must always be read with one.
//
// Thread contract: GUI thread only, like the settings store.

// How a type is read from and written to its stored text.
template <typename T> struct SettingRule;
template <> struct SettingRule<bool> {
    static bool read(const QString& t) { return read_flag(t); }
    static QString text(bool v) { return flag_text(v); }
};
template <> struct SettingRule<qint16> {
    static qint16 read(const QString& t) { return read_int16(t); }
    static QString text(qint16 v) { return QString::number(v); }
};
template <> struct SettingRule<qint32> {
    static qint32 read(const QString& t) { return read_int32(t); }
    static QString text(qint32 v) { return QString::number(v); }
};
template <> struct SettingRule<qint64> {
    static qint64 read(const QString& t) { return read_int64(t); }
    static QString text(qint64 v) { return QString::number(v); }
};
template <> struct SettingRule<quint32> {
    static quint32 read(const QString& t) { return read_colour(t); }
    static QString text(quint32 v) { return QString::number(v); }
};
template <> struct SettingRule<QString> {
    static QString read(const QString& t) { return t; }
    static QString text(const QString& v) { return v; }
};

// Marks a setting of the "Options" section, kept in the executable's own file.
struct OptionsSection {};
inline constexpr OptionsSection kOptions{};

template <typename T> class Setting {
public:
    // Section given at use (per-instance sections such as a log's or a webcam's).
    Setting(const char* key, T def) : key_(QString::fromLatin1(key)), def_(std::move(def)) {}
    // Section and default given at use (a default computed at run time).
    explicit Setting(const char* key) : key_(QString::fromLatin1(key)) {}
    // A fixed section of the settings file.
    Setting(QString section, const char* key, T def)
        : section_(std::move(section)), key_(QString::fromLatin1(key)), def_(std::move(def)) {}
    // The "Options" section.
    Setting(OptionsSection, const char* key, T def)
        : options_(true), key_(QString::fromLatin1(key)), def_(std::move(def)) {}

    QString key() const { return key_; }

    // The member n of a numbered family: key stem + n, same section and default.
    Setting numbered(int n) const {
        Setting s = *this;
        s.key_ += QString::number(n);
        return s;
    }

    // In the declared section (fixed or "Options").
    T read() const { return read(fixed_section(), declared_default()); }
    QString text() const { return text(fixed_section(), declared_default()); }
    void write(const T& value) const { write(fixed_section(), value); }

    // In the given section; the first two use the declared default.
    T read(const QString& section) const { return read(section, declared_default()); }
    T read(const QString& section, const T& def) const {
        return SettingRule<T>::read(text(section, def));
    }
    // The stored text, or the default's text when the key is missing.
    QString text(const QString& section) const { return text(section, declared_default()); }
    QString text(const QString& section, const T& def) const {
        const QString fallback = SettingRule<T>::text(def);
        return options_ ? get_option(key_, fallback) : get_setting(section, key_, fallback);
    }
    void write(const QString& section, const T& value) const {
        const QString text = SettingRule<T>::text(value);
        if (options_)
            save_option(key_, text);
        else
            save_setting(section, key_, text);
    }

    // Removes the key from the given section of the settings file (a secret moved elsewhere).
    void remove(const QString& section) const {
        Q_ASSERT(!options_);
        remove_setting(section, key_);
    }

private:
    QString fixed_section() const {
        Q_ASSERT(options_ || !section_.isEmpty()); // else give the section at use
        return section_;
    }
    T declared_default() const {
        Q_ASSERT(def_.has_value()); // else give the default at use
        return def_.value_or(T{});
    }

    bool options_ = false;
    QString section_;
    QString key_;
    std::optional<T> def_;
};

// A property its owner keeps in memory and in the settings file: the member that replaces
// a hand-written setter's pair of lines. Bound to its declaration in the owner's
// constructor (toActiv_{kTOactiv}), read by load, changed by set.
//
//   toActiv_.load(section());                 // at the owner's start
//   void setTOactiv(bool on) { toActiv_.set(section(), on); }
//   bool TOactiv() const { return toActiv_; }
//
// set assigns first, then writes: whatever runs while the value is written (a failing
// write reports to the Error log, whose lines read the logs' own stored properties) sees
// the object already as it will be stored. The file holds the same text either way. An
// empty section (an owner that has no name yet) keeps the value in memory only.
//
// A property with a narrower range than its type names a fit, which set and load apply to
// every value before they keep it (set writes the fitted value; load leaves the file as it
// is):
//
//   qint32 not_negative(qint32 v) { return std::max<qint32>(0, v); }
//   bitrate_(kPushBitrate, 0, not_negative)   // set(s, -5) keeps and writes 0
template <typename T> class Stored {
public:
    using Fit = T (*)(T);

    explicit Stored(const Setting<T>& setting, T value = T{}, Fit fit = nullptr)
        : setting_(&setting), fit_(fit), value_(fitted(std::move(value))) {}

    const T& get() const { return value_; }
    operator const T&() const { return value_; }

    // The value in memory, then in section.
    void set(const QString& section, const T& value) {
        value_ = fitted(value);
        if (!section.isEmpty()) setting_->write(section, value_);
    }
    // In the declared section (fixed or "Options").
    void set(const T& value) {
        value_ = fitted(value);
        setting_->write(value_);
    }

    // The stored value, or the default when the key is missing (reading never writes).
    void load(const QString& section) { value_ = fitted(setting_->read(section)); }
    void load(const QString& section, const T& def) {
        value_ = fitted(setting_->read(section, def));
    }
    void load() { value_ = fitted(setting_->read()); }

    // In memory only, as given (no fit): a value the owner read by a stricter rule, or one
    // that is not to be stored.
    void keep(const T& value) { value_ = value; }

    const Setting<T>& setting() const { return *setting_; }

private:
    T fitted(T value) const { return fit_ ? fit_(std::move(value)) : value; }

    const Setting<T>* setting_;
    Fit fit_;
    T value_;
};
