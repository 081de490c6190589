#pragma once

#include "core/setting.h"

#include <QList>
#include <QString>

#include <functional>

class Encoder_Class;

// The program-wide options (section "Allgemeines Class"): whether the windows show their
// yellow tip boxes, whether the program starts with the desktop session (optionally
// minimised), and the automatic start of the encoders marked for it at the end of
// start-up. GUI thread only.
class Allgemeines_Class {
public:
    Allgemeines_Class();

    void init_Allgemeines();

    bool Tooltips() const { return tooltips_; }
    void setTooltips(bool on);
    bool autostart() const { return autostart_; }
    void setAutostart(bool on);
    bool autostart_min() const { return autostartMin_; }
    void setAutostart_min(bool on);

    // Writes the autostart entry (on) or removes it (off). A write or removal that fails
    // is an Error line "Allgemeines Class / write_autostart" with the reason.
    void write_autostart(bool on, bool minimised);

    // Starts, in registry order, every encoder whose automatic-start flag is on.
    void Check_autostart();
    void Check_autostart(const QList<Encoder_Class*>& encoders);

    // How an encoder is started here: prepare its control window without showing it and
    // without the password check (Show_Encoder hidden), then start it. Tests replace it.
    std::function<void(Encoder_Class*)> encoder_autostart = start_encoder_hidden;
    static void start_encoder_hidden(Encoder_Class* encoder);

private:
    // Before init_Allgemeines the declared defaults.
    Stored<bool> tooltips_;
    Stored<bool> autostart_;
    Stored<bool> autostartMin_;
};

// The program's one general settings object.
Allgemeines_Class& allgemeines();
