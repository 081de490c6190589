#pragma once

#include <QString>
#include <QStringList>

class Netzwerk;

// What the network window stores of its controls, and the rules of storing them.
struct NetzwerkForm {
    QString aktIp;                   // "Internet IP:"
    bool autoOnline = false;         // "Internetverbindung aufbauen" ...
    QString connection;              // ... with this dial-up entry
    bool autoIpCheck = false;        // "Internet IP aus Liste 1 ..." ...
    int position = -1;               // ... with this entry of the position list (0-based, -1 none)
    bool autoIpCheckWebsite = false; // "Internet IP aus Liste 2 ..." ...
    QString echoPage;                // ... with this echo page
};

// The ten entries of the position list: T75 + n + T76 for n = 1 ... 10.
QStringList position_entries();

// A check whose choice is empty (or the list's placeholder: nothing to dial or to ask) is
// switched off; the window unticks its box.
NetzwerkForm normalised(NetzwerkForm form);

// Stores a normalised form: akt_IP (also as "last_ip"), the three checks, the dial-up
// entry (empty while its check is off), the position (+1; 0 when none is chosen) and the
// echo page (empty while its check is off).
void store_network_form(Netzwerk& net, const NetzwerkForm& form);
