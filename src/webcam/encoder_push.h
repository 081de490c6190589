#pragma once

#include "core/kept_secret.h"
#include "core/setting.h"
#include "platform/media/media_statistics.h"

#include <QObject>
#include <QString>

#include <functional>

namespace media {
class MediaEngine;
}

// A webcam's push to an RTMP ingest ("Weiterleitung"): its settings in the encoder's section
// (on/off, address, video bitrate), the stream key kept like the FTP password (keyring, else
// the user-only settings file; never in a log line), the engine's push events as log lines
// (Status on each connect and loss, Error for a refused address or key) and the push state
// the control window shows.
//
// GUI thread only.
class EncoderPush : public QObject {
    Q_OBJECT
public:
    // The engine's push state, as the control window and the statistics show it.
    using State = media::PushState;

    explicit EncoderPush(QObject* parent = nullptr);
    ~EncoderPush() override;

    // Reads the settings of the encoder's section and asks the keyring for the key.
    void load(const QString& section);

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // rtmp[s]://host[:port]/application (the key apart).
    QString address() const { return address_; }
    void setAddress(const QString& address);
    // kbit/s; 0 takes the profile's video bitrate.
    qint32 videoBitrate() const { return videoBitrate_; }
    void setVideoBitrate(qint32 kbits);
    // The key as known now (the keyring's answer may still be under way).
    QString key() const;
    void setKey(const QString& key);
    KeptSecret::Place keyPlace() const { return key_.place(); }

    // The complete URL of address and key; empty when either is missing or the key unusable.
    QString url() const;

    // Puts the push into a stopped engine before its start: the URL when on and complete,
    // else none. A push switched on without a usable address or key is an Error line.
    void apply(media::MediaEngine& engine);
    // The engine's pushEvent (media::PushEvent values).
    void onEvent(int event, const QString& text, int retrySeconds);
    // The engine stopped.
    void onStopped();

    State state() const { return state_; }
    // In the current language (German: "AUS", "VERBINDE", "LIVE", "NEUER VERSUCH").
    static QString state_text(State s);

    // The test of the configuration window: connects to url (the page's fields, not yet
    // stored) and reports through done, on the GUI thread, within timeoutMs and a moment.
    // done is not called once this object is gone.
    void test(const QString& url, int timeoutMs,
              std::function<void(bool ok, const QString& report)> done);

signals:
    void stateChanged();

private:
    void setState(State s);
    void loadKey();

    QString section_;
    Stored<bool> enabled_;
    Stored<QString> address_;
    Stored<qint32> videoBitrate_; // never negative
    KeptSecret key_;
    bool keyLoaded_ = false;
    State state_ = State::Off;
    bool refusedReported_ = false; // the Error line of a row of failed attempts was written
};
