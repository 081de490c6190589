/*
 * Turns the network window's controls into stored settings. normalised switches off any check
 * whose choice is empty or the placeholder, and store_network_form then writes the form through
 * the network object's setters.
 */
#include "network/netzwerk_form.h"

#include "core/languages.h"
#include "core/setting.h"
#include "network/netzwerk.h"

namespace {

const Setting<QString> kLastIp{QString::fromLatin1(Netzwerk::kSection), "last_ip", QString()};
constexpr int kPositionText = 75;
constexpr int kPositionTextEnd = 76;

bool no_choice(const QString& text) {
    // Whitespace-only text counts as no choice, just like the placeholder.
    return text.trimmed().isEmpty() || text == languages().platzhalter();
}

} // namespace

QStringList position_entries() {
    QStringList entries;
    for (int n = 1; n <= Netzwerk::kIpCount; ++n)
        entries << languages().text(kPositionText) + QString::number(n) +
                       languages().text(kPositionTextEnd);
    return entries;
}

NetzwerkForm normalised(NetzwerkForm form) {
    if (no_choice(form.connection)) form.autoOnline = false;
    // Only positions 0 to 9 are valid, so -1 (nothing chosen) switches the list check off.
    if (form.position < 0 || form.position >= Netzwerk::kIpCount) form.autoIpCheck = false;
    if (no_choice(form.echoPage)) form.autoIpCheckWebsite = false;
    return form;
}

void store_network_form(Netzwerk& net, const NetzwerkForm& form) {
    net.set_akt_IP(form.aktIp);
    kLastIp.write(form.aktIp);
    net.set_auto_online(form.autoOnline);
    net.set_auto_IPcheck(form.autoIpCheck);
    net.set_auto_IPcheck_website(form.autoIpCheckWebsite);
    net.set_Onlineverbindung(form.autoOnline ? form.connection : QString());
    // Converts to the stored 1-based position. For example, index 2 is stored as 3, and -1 becomes
    // 0, which means choose automatically.
    net.set_wievielte_IP(qint16(form.position + 1));
    net.set_IPWebsite(form.autoIpCheckWebsite ? form.echoPage : QString());
}
