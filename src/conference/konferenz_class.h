#pragma once

#include "core/setting.h"
#include "core/webcam_identity.h"

#include <QObject>
#include <QString>

#include <functional>

// One webcam's conference page, pairing its stream with a partner's: the template, the
// folder the page is written to, the page's name and the two stream addresses. The page is
// generated from the template (see konferenz_page.h) whenever the window asks for it; the
// partner gets it by mail or by other means, never automatically.
//
// Settings in section "Konferenz_Class <webcam>"; each setter stores its key at once. The
// own stream address is built from the network object's current address and the port of
// the webcam's encoder (found through core/encoder_view.h). GUI thread only.
class Konferenz_Class : public QObject, public WebcamIdentity {
    Q_OBJECT
public:
    explicit Konferenz_Class(QObject* parent = nullptr);

    // The settings section and log source of this object.
    QString section() const;

    // The defaults: the shipped template and the program's "Web" folder.
    static QString default_vorlage();
    static QString default_zielpfad();

    // Loads the settings, checks template and folder, derives the page's name.
    void Init_Konferenz();

    QString Vorlage() const { return vorlage_; }
    // Takes and stores an existing file; anything else keeps the old value (Error line).
    void set_Vorlage(const QString& path);
    QString Zielpfad() const { return zielpfad_; }
    // Takes and stores an existing folder; anything else keeps the old value (Error line).
    void set_Zielpfad(const QString& path);
    // The page's file name, derived from the template (make_zieldatei).
    QString Zieldatei() const { return zieldatei_; }
    QString url_Teilnehmer() const { return urlTeilnehmer_; }
    void set_url_Teilnehmer(const QString& url);
    QString url_Meine() const { return urlMeine_; }
    void set_url_Meine(const QString& url);

    // Zielpfad joined with Zieldatei: where the page is written.
    QString zielpfad_datei() const;

    void make_zieldatei();
    // The template text with its placeholders replaced.
    QString generate_aus_vorlage(const QString& text);
    // Writes the page from the template; false (with an Error line) when it could not be
    // written, in which case a page written before stays as it was. A missing template
    // gives an empty page (and an Error line).
    bool save_Zieldatei();
    // "http://" + current address + ":" + the encoder's port, after refreshing the network
    // object's addresses; "" (with an Error line) when the webcam has no encoder.
    QString make_url_Meine();

    // The navigation bar's item: Status line, the password check for the conference (6)
    // and, when it passes, openWindow (which creates, initialises and shows the window).
    void show_Konferenz(const std::function<void()>& openWindow);

private:
    Stored<QString> vorlage_;
    Stored<QString> zielpfad_;
    QString zieldatei_ = QStringLiteral("Konferenz.html");
    Stored<QString> urlTeilnehmer_;
    Stored<QString> urlMeine_;
};
