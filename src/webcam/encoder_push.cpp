/*
 * Holds one webcam's push settings and stream key, puts them into the media engine before a start,
 * and turns the engine's push events into log lines and a state. load must come first: it fixes
 * the section every setter writes to. loadKey reads the key once, through load (with an address),
 * setKey or apply. apply validates and sets or clears the engine's push output. onEvent and
 * onStopped move the state, and test probes a URL off the GUI thread.
 */
#include "webcam/encoder_push.h"

#include "core/languages.h"
#include "core/logs.h"
#include "core/setting.h"
#include "platform/media/media_engine.h"
#include "platform/media/push_address.h"
#include "platform/media/push_output.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>

#include <thread>

namespace {

// The states as the window and the statistics show them.
constexpr int kStateOffText = 118;
constexpr int kStateConnectingText = 119;
constexpr int kStateLiveText = 120;
constexpr int kStateRetryingText = 121;

// Section "Encoder_Class " + webcam name.
const Setting<bool> kPushAktiv{"mvarPush_Aktiv", false};
const Setting<QString> kPushAdresse{"mvarPush_Adresse", QString()};
// not_negative is handed to the Stored value in the constructor and turns any negative bitrate
// into 0, e.g. -5 becomes 0.
const Setting<qint32> kPushBitrate{"mvarPush_Bitrate", 0}; // kbit/s, 0: the profile's

qint32 not_negative(qint32 kbits) {
    return std::max<qint32>(0, kbits);
}

} // namespace

EncoderPush::EncoderPush(QObject* parent)
    : QObject(parent), enabled_(kPushAktiv), address_(kPushAdresse),
      videoBitrate_(kPushBitrate, 0, not_negative),
      key_("mvarPush_Schluessel", QStringLiteral("Stream-Schlüssel"),
           QStringLiteral("Weiterleitung")) {}

EncoderPush::~EncoderPush() = default;

void EncoderPush::load(const QString& section) {
    section_ = section;
    enabled_.load(section_);
    address_.load(section_);
    videoBitrate_.load(section_);
    // The keyring is asked only for a push that has an address.
    if (!address_.get().isEmpty()) loadKey();
}

void EncoderPush::loadKey() {
    // keyLoaded_ makes the key read happen once per object, whichever of load, setKey and apply
    // reaches it first.
    if (keyLoaded_) return;
    keyLoaded_ = true;
    key_.load(section_);
}

void EncoderPush::setEnabled(bool on) {
    enabled_.set(section_, on);
}

void EncoderPush::setAddress(const QString& address) {
    address_.set(section_, address.trimmed());
}

void EncoderPush::setVideoBitrate(qint32 kbits) {
    videoBitrate_.set(section_, kbits);
}

QString EncoderPush::key() const {
    return key_.value();
}

void EncoderPush::setKey(const QString& key) {
    loadKey();
    key_.set(key.trimmed());
}

QString EncoderPush::url() const {
    return media::joinPushUrl(address_, key_.value());
}

void EncoderPush::apply(media::MediaEngine& engine) {
    // Cleared for each start so the first refusal of the new run is written as an Error line
    // again.
    refusedReported_ = false;
    if (!enabled_) {
        engine.setPushOutput(QString());
        return;
    }
    loadKey();
    // The key's answer may still be under way; it is waited for so the checks below judge the
    // final value.
    key_.wait_decided();
    const QString u = url();
    const media::PushAddress parsed = media::parsePushUrl(u);
    QString why;
    // The checks run in order and the first that fails names the reason. An empty URL while
    // address and key are both present means joinPushUrl rejected the key's characters.
    if (address_.get().isEmpty())
        why = QStringLiteral("keine Adresse");
    else if (key_.value().trimmed().isEmpty())
        why = QStringLiteral("kein Stream-Schlüssel");
    else if (u.isEmpty())
        why = QStringLiteral("der Stream-Schlüssel enthält /, ?, # oder Leerzeichen");
    else if (!parsed.isValid())
        why = media::redactPushUrl(u) + QStringLiteral(": ") + parsed.error;
    if (!why.isEmpty()) {
        log_error(section_ + QStringLiteral(" / Weiterleitung"),
                  QStringLiteral("Weiterleitung eingeschaltet, aber nicht möglich: ") + why);
        engine.setPushOutput(QString());
        return;
    }
    // Kbit/s to bit/s: 2500 becomes 2 500 000, and 0 stays 0 so the profile's bitrate is used.
    engine.setPushOutput(u, videoBitrate_ * 1000);
}

void EncoderPush::onEvent(int event, const QString& text, int retrySeconds) {
    const QString retry =
        retrySeconds > 0 ? QStringLiteral(" Neuer Versuch in %1 s.").arg(retrySeconds) : QString();
    switch (media::PushEvent(event)) {
    case media::PushEvent::Connecting:
        log_debug(section_, QStringLiteral("Weiterleitung verbindet: ") + text);
        setState(State::Connecting);
        break;
    case media::PushEvent::Live:
        refusedReported_ = false;
        log_status(section_, QStringLiteral("Weiterleitung verbunden: ") + text);
        setState(State::Live);
        break;
    case media::PushEvent::Lost:
        log_status(section_, QStringLiteral("Weiterleitung unterbrochen: ") + text + u'.' + retry);
        setState(State::Retrying);
        break;
    // A run of refusals writes one Error line, then Debug lines until a Live event or the next
    // apply resets refusedReported_. With no retry pending (retrySeconds 0) the state falls to Off
    // instead of Retrying.
    case media::PushEvent::Refused:
        // One Error line per row of failed attempts; the retries after it are Debug lines.
        if (!refusedReported_)
            log_error(section_ + QStringLiteral(" / Weiterleitung"),
                      QStringLiteral("Weiterleitung abgewiesen: ") + text + u'.' + retry);
        else
            log_debug(section_, QStringLiteral("Weiterleitung abgewiesen: ") + text + u'.' + retry);
        refusedReported_ = true;
        setState(retrySeconds > 0 ? State::Retrying : State::Off);
        break;
    }
}

void EncoderPush::onStopped() {
    setState(State::Off);
}

void EncoderPush::setState(State s) {
    // Repeated events with an unchanged state emit nothing.
    if (s == state_) return;
    state_ = s;
    emit stateChanged();
}

QString EncoderPush::state_text(State s) {
    switch (s) {
    case State::Off:
        return language_text(kStateOffText);
    case State::Connecting:
        return language_text(kStateConnectingText);
    case State::Live:
        return language_text(kStateLiveText);
    case State::Retrying:
        return language_text(kStateRetryingText);
    }
    return {};
}

void EncoderPush::test(const QString& url, int timeoutMs,
                       std::function<void(bool, const QString&)> done) {
    QPointer<EncoderPush> self(this);
    // The probe runs on a detached thread so the GUI does not wait. Its result is queued to the
    // application object's thread, where the QPointer check drops it if this object was destroyed
    // in the meantime.
    std::thread([self, url, timeoutMs, done = std::move(done)] {
        QString report;
        const bool ok = media::PushOutput::probe(url, timeoutMs, &report);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, ok, report, done] {
                if (self) done(ok, report);
            },
            Qt::QueuedConnection);
    }).detach();
}
