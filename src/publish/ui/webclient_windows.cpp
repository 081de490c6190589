#include "publish/ui/webclient_windows.h"

#include "core/ui/child_window.h"
#include "core/ui/window_host.h"
#include "publish/ui/tavi_webclient.h"
#include "publish/webclient_class.h"

#include <QHash>
#include <QMdiSubWindow>
#include <QPointer>

namespace {

WindowHost* g_host = nullptr;

QHash<const WebClient_Class*, QPointer<Tavi_WebClient>>& client_windows() {
    static QHash<const WebClient_Class*, QPointer<Tavi_WebClient>> windows;
    return windows;
}

QWidget* outer(Tavi_WebClient* window) {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget())) return frame;
    return window;
}

Tavi_WebClient* window_for(WebClient_Class& client) {
    if (Tavi_WebClient* window = client_windows().value(&client); window && !window->discarded())
        return window;
    if (!g_host) return nullptr;
    auto* window = new Tavi_WebClient(client, g_host->hostWidget());
    g_host->addChildWindow(window);
    client_windows().insert(&client, window);
    QObject::connect(&client, &QObject::destroyed, window, [window, key = &client] {
        client_windows().remove(key);
        outer(window)->deleteLater();
    });
    window->Form_Load(g_host);
    return window;
}

} // namespace

void install_webclient_windows(WindowHost& host) {
    g_host = &host;
    WebClient_Class::Windows& w = WebClient_Class::windows();
    w.show = [](WebClient_Class& client) {
        Tavi_WebClient* window = window_for(client);
        if (!window) return;
        window->setTag(client.WebcamName);
        window->init();
        show_child_window(window);
        if (window->isVisible() && window->isEnabled()) window->setFocus();
    };
    w.unload = [](WebClient_Class& client) {
        if (Tavi_WebClient* window = client_windows().value(&client); window) window->close();
    };
}

void uninstall_webclient_windows(WindowHost& host) {
    if (g_host != &host) return;
    WebClient_Class::Windows& w = WebClient_Class::windows();
    w.show = nullptr;
    w.unload = nullptr;
    for (const QPointer<Tavi_WebClient>& window : std::as_const(client_windows()))
        if (window) delete outer(window);
    client_windows().clear();
    g_host = nullptr;
}

Tavi_WebClient* webclient_window(const WebClient_Class& client) {
    return client_windows().value(&client);
}
