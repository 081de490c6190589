/*
 * Keeps one window per web client in a static OwnedWindows and joins it to the web clients through
 * the show and unload hooks of WebClient_Class::windows(). The show hook obtains the client's
 * window, tags it with the webcam name, fills it through init and brings it up focused. uninstall
 * clears both hooks before giving up the host.
 */
#include "publish/ui/webclient_windows.h"

#include "core/ui/owned_windows.h"
#include "publish/ui/tavi_webclient.h"
#include "publish/webclient_class.h"

namespace {

OwnedWindows<WebClient_Class, Tavi_WebClient>& client_windows() {
    static OwnedWindows<WebClient_Class, Tavi_WebClient> windows;
    return windows;
}

} // namespace

void install_webclient_windows(WindowHost& host) {
    client_windows().install(host);
    WebClient_Class::Windows& w = WebClient_Class::windows();
    w.show = [](WebClient_Class& client) {
        Tavi_WebClient* window = client_windows().obtain(client);
        if (!window) return;
        window->setTag(client.WebcamName);
        window->init();
        show_child_window_focused(window);
    };
    w.unload = [](WebClient_Class& client) { client_windows().close(client); };
}

void uninstall_webclient_windows(WindowHost& host) {
    // Another host's uninstall is ignored, so the hooks stay set for the installed host.
    if (client_windows().host() != &host) return;
    WebClient_Class::Windows& w = WebClient_Class::windows();
    w.show = nullptr;
    w.unload = nullptr;
    client_windows().uninstall(host);
}

Tavi_WebClient* webclient_window(const WebClient_Class& client) {
    return client_windows().current(client);
}
