#include "core/kept_secret.h"

#include "core/event_wait.h"
#include "core/logs.h"
#include "core/secret_store.h"
#include "core/setting.h"
#include "core/settings_store.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

int g_limitMs = 5000;
// A keyring that let a call run into the time limit is not asked again during this run:
// every later call would cost the limit once more.
bool g_keyringSilent = false;

using Reply = SecretStore::Reply;
using Outcome = SecretStore::Outcome;

// Runs one keyring call; done gets its answer, or Unavailable once the time limit passes
// (a late answer is dropped). done is called exactly once.
void call_with_limit(const std::function<void(SecretStore::Callback)>& start,
                     const SecretStore::Callback& done) {
    if (g_keyringSilent) {
        done(Reply{Outcome::Unavailable, {}, QStringLiteral("the keyring did not answer before")});
        return;
    }
    auto answered = std::make_shared<bool>(false);
    auto* timer = new QTimer(QCoreApplication::instance()); // goes with the program at the latest
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [answered, done, timer] {
        timer->deleteLater();
        if (*answered) return;
        *answered = true;
        g_keyringSilent = true;
        done(Reply{
            Outcome::Unavailable, {}, QStringLiteral("no answer within %1 ms").arg(g_limitMs)});
    });
    timer->start(g_limitMs);
    start([answered, done, timer](const Reply& reply) {
        if (*answered) return; // too late
        *answered = true;
        timer->stop();
        timer->deleteLater();
        done(reply);
    });
}

// Runs events until flag is set (every call_with_limit sets it within the limit).
void wait_for(const bool& flag) {
    EventWait::until(QStringLiteral("Schlüsselbund"), [&flag] { return flag; });
}

} // namespace

struct KeptSecret::State {
    Setting<QString> setting;
    QString noun;
    QString keyringName;
    QString section;
    QString value;
    Place place = Place::Undecided;
    bool loading = false;

    void decide(Place where, const QString& status) {
        place = where;
        loading = false;
        log_status(section, status);
    }
    // The Status line says what happened in our words; the keyring library's own
    // description of the cause (English, technical) goes to the Debug log.
    QString fileStatus(const QString& why) const {
        log_debug(section, QStringLiteral("Schlüsselbund: ") + why);
        return noun + QStringLiteral(" wird in der Einstellungsdatei aufbewahrt (nur für "
                                     "diesen Benutzer lesbar), da kein Schlüsselbund des "
                                     "Desktops antwortet.");
    }
};

KeptSecret::KeptSecret(const char* settingKey, const QString& noun, const QString& keyringName)
    : state_(std::make_shared<State>(
          State{Setting<QString>{settingKey, QString()}, noun, keyringName, {}, {}, {}, {}})) {}

KeptSecret::~KeptSecret() = default;

QString KeptSecret::keyringKey() const {
    const QString name = state_->keyringName.isEmpty()
                             ? state_->section
                             : state_->section + u' ' + state_->keyringName;
    return name + QStringLiteral(" (") + settings_folder() + u')';
}

void KeptSecret::load(const QString& section) {
    State& s = *state_;
    s.section = section;
    s.value = s.setting.read(s.section);
    s.place = Place::Undecided;
    s.loading = true;
    const QString key = keyringKey();
    const std::weak_ptr<State> weak = state_;
    call_with_limit(
        [key](SecretStore::Callback cb) { secret_store().read(key, std::move(cb)); },
        [weak, key](const Reply& reply) {
            const std::shared_ptr<State> s = weak.lock();
            if (!s) return;
            if (reply.outcome == Outcome::Unavailable) {
                s->decide(Place::File, s->fileStatus(reply.error));
                return;
            }
            const QString clear = s->value; // what the settings file holds
            if (clear.isEmpty()) {
                s->value = reply.secret;
                s->decide(Place::Keyring,
                          s->noun +
                              QStringLiteral(" wird im Schlüsselbund des Desktops aufbewahrt."));
                return;
            }
            // A password in clear in the file (first start with a keyring, or kept there
            // while none answered) goes into the keyring and then out of the file.
            call_with_limit(
                [key, clear](SecretStore::Callback cb) {
                    secret_store().write(key, clear, std::move(cb));
                },
                [weak](const Reply& written) {
                    const std::shared_ptr<State> s = weak.lock();
                    if (!s) return;
                    if (written.outcome != Outcome::Done) {
                        s->decide(Place::File, s->fileStatus(written.error));
                        return;
                    }
                    s->setting.remove(s->section);
                    s->decide(Place::Keyring,
                              s->noun + QStringLiteral(" aus der Einstellungsdatei in den "
                                                       "Schlüsselbund des Desktops verschoben."));
                });
        });
}

QString KeptSecret::value() const {
    return state_->value;
}

KeptSecret::Place KeptSecret::place() const {
    return state_->place;
}

void KeptSecret::wait_decided() {
    const std::shared_ptr<State> keep = state_;
    if (!keep->loading) return;
    // Every keyring call answers within its limit (load() makes at most two in a row).
    EventWait::until(QStringLiteral("Schlüsselbund"), [&keep] { return !keep->loading; });
}

void KeptSecret::set(const QString& password) {
    wait_decided();
    const std::shared_ptr<State> s = state_;
    if (password == s->value && s->place != Place::Undecided) return; // kept already
    s->value = password;
    if (s->place != Place::Keyring) {
        s->setting.write(s->section, password);
        if (s->place == Place::Undecided) s->place = Place::File;
        return;
    }
    const QString key = keyringKey();
    bool answered = false;
    Reply result;
    call_with_limit(
        [&](SecretStore::Callback cb) {
            if (password.isEmpty())
                secret_store().remove(key, std::move(cb));
            else
                secret_store().write(key, password, std::move(cb));
        },
        [&answered, &result](const Reply& reply) {
            result = reply;
            answered = true;
        });
    wait_for(answered);
    if (result.outcome == Outcome::Unavailable) {
        s->setting.write(s->section, password);
        s->decide(Place::File, s->fileStatus(result.error));
        return;
    }
    s->setting.remove(s->section); // a value left from before the keyring answered
}

void KeptSecret::set_time_limit_ms(int ms) {
    g_limitMs = ms;
}

int KeptSecret::time_limit_ms() {
    return g_limitMs;
}

void KeptSecret::reset_keyring_silence() {
    g_keyringSilent = false;
}
