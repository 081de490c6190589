/*
 * Runs the router check's Auto-Config when its button is clicked. It refuses while the first
 * encoder runs and asks the user first. Under the network password check, it points the Internet
 * address lookup at the first echo page and reads the current address from it. It then switches
 * each stopped webcam's web client to its Internet address. The final message starts as the
 * not-done text and becomes the done text only once a webcam was switched, so a failed password
 * check or an empty webcam list still ends in the information box.
 */
#include "network/router_autoconfig.h"

#include "core/authorization.h"
#include "core/busy_pointer.h"
#include "core/dialogs.h"
#include "core/encoder_view.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/webclient_view.h"
#include "network/netzwerk.h"

namespace {

// Indices into languages().text and the numbers handed to verifiziere_authentification; changing a
// value picks a different text or password check.
constexpr int kStopEncoderFirst = 20;
constexpr int kQuestion = 83;
constexpr int kNotDone = 84;
constexpr int kDone = 85;
constexpr int kNetworkProtection = 9;
constexpr int kWebClientProtection = 15;

} // namespace

void router_autoconfig(const QString& caption, const std::function<void()>& closeNetworkWindow) {
    Trace trace(caption, QStringLiteral("cmd_autoconfig_Click"));
    const QList<EncoderView*> encoders = encoder_views();
    if (!encoders.isEmpty() && encoders.first()->IsRunning()) {
        dialogs().message(languages().text(kStopEncoderFirst), caption, MsgIcon::Warning);
        return;
    }
    // No and Cancel both end here, as does any answer other than Yes.
    if (dialogs().message(languages().text(kQuestion), caption, MsgIcon::Question,
                          MsgButtons::YesNoCancel) != MsgAnswer::Yes)
        return;

    QString message = languages().text(kNotDone);
    {
        // The busy pointer lives only to the end of this block, so it is gone before the final box
        // appears.
        BusyPointer busy;
        if (verifiziere_authentification(kNetworkProtection)) {
            if (closeNetworkWindow) closeNetworkWindow();
            Netzwerk& net = netzwerk();
            net.set_auto_IPcheck(false);
            net.set_auto_IPcheck_website(true);
            const QStringList pages = net.get_IPWebsites();
            net.set_IPWebsite(pages.value(0));
            // pages.value(0) gives an empty string instead of failing when list 2 is empty.
            net.set_akt_IP(net.Get_ip_from_website(net.IPWebsite()));

            // The encoder list is asked anew: the echo page's wait let events run.
            const QList<EncoderView*> webcams = encoder_views();
            for (qsizetype i = 0; i < webcams.size(); ++i) {
                EncoderView* encoder = webcams[i];
                // The password check runs anew for every webcam whose encoder is stopped; thanks
                // to the short-circuit, a running encoder never triggers it.
                if (encoder->IsRunning() || !verifiziere_authentification(kWebClientProtection))
                    continue;
                WebClientView* client = find_webclient_view(encoder->webcamName());
                if (!client) {
                    log_error(caption + QStringLiteral(" / cmd_autoconfig_Click"),
                              QStringLiteral("no web client for ") + encoder->webcamName());
                    continue;
                }
                client->Unload_WebClient();
                client->setOption_Adresse(kOptionAdresseInternet);
                log_status(caption, QStringLiteral("Router autoConfig finished. webcam: ") +
                                        QString::number(i + 1));
                message = languages().text(kDone);
            }
        }
    }
    dialogs().message(message, caption, MsgIcon::Information);
}
