#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// What the router check and the system check ask of a webcam's web client: which stream
// address its page shows (Option_Adresse: 0 local, 1 LAN, 2 Internet) and closing its
// window. The web client implements it and registers itself for its lifetime, so these
// checks find a webcam's web client by name without depending on the publishing folder.
// GUI thread only.
class WebClientView {
public:
    virtual ~WebClientView() = default;
    virtual QString webClientWebcam() const = 0;
    virtual qint16 Option_Adresse() const = 0;
    // Stores the option at once.
    virtual void setOption_Adresse(qint16 v) = 0;
    // Closes the web client's window (the next opening loads it anew).
    virtual void Unload_WebClient() = 0;
};

// The address option of the Internet address.
inline constexpr qint16 kOptionAdresseInternet = 2;

// The registered web clients, in the order they were made (the registry's order).
QList<WebClientView*> webclient_views();
// The web client of a webcam, nullptr when there is none.
WebClientView* find_webclient_view(const QString& webcam);
void register_webclient_view(WebClientView* view);
void unregister_webclient_view(WebClientView* view);
