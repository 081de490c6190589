#pragma once

#include "core/languages.h"

#include "core/serial_call.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class cItem;
class cOutBar;
class Encoder_Class;
class Filter_Class;
class Grabber_Class;
class Konferenz_Class;
class WebClient_Class;

// The webcam registry: the stored list of webcam names (section "Controller_Class"), the
// five objects of every webcam, the navigation bar's bands and the dispatch of its item
// clicks. Slots are never renumbered: adding takes slot Count + 1, removing empties a
// slot. Objects, bands and panels follow the list only at the next program start.
// GUI thread only.
class Controller_Class : public QObject {
    Q_OBJECT
public:
    explicit Controller_Class(QObject* parent = nullptr);
    ~Controller_Class() override;

    // The navigation bar model that Build fills (owned by the main window's control).
    void setOutbar(cOutBar* outbar) { outbar_ = outbar; }
    cOutBar* outbar() const { return outbar_; }

    void init();
    // The stored name of a slot, "" when it is empty; any slot number, also beyond Count.
    QString get_name(int slot) const;
    qint16 Count() const { return count_; }
    void add(const QString& name);
    void remove(const QString& name);

    void Build();
    void Outbarclick(const cItem* item);
    void place_progressbars();
    // The heartbeat's work for the webcams: the progress of every running encoder and the
    // snapshots of its grabber (Do_IG) when the grabber is on.
    void heartbeat_encoders();

    Encoder_Class* Finde_FirstItem() const;
    Encoder_Class* Finde_Item(const QString& name) const;
    WebClient_Class* Finde_Item2(const QString& name) const;
    Konferenz_Class* Finde_Item3(const QString& name) const;
    Grabber_Class* Finde_Item4(const QString& name) const;
    Filter_Class* Finde_Item5(const QString& name) const;

    const QList<Encoder_Class*>& Encoder_Collection() const { return encoders_; }
    const QList<WebClient_Class*>& WebClient_Collection() const { return webClients_; }
    const QList<Konferenz_Class*>& Konferenz_Collection() const { return konferenzen_; }
    const QList<Grabber_Class*>& Grabber_Collection() const { return grabbers_; }
    const QList<Filter_Class*>& Filter_Collection() const { return filters_; }

    void show_Administration();
    void show_Allgemeines();
    void show_Online_Update();

signals:
    // ---- To the main window (Build, the placement, the encoders' heartbeat) -------------
    // The splash screen's progress; the handler lets events run.
    void splashProgress(int percent);
    // The k-th webcam (k from 1) of slot `slot`: load progress bar `slot` and insert the
    // status bar panels 2k (webcam name) and 2k + 1 (empty, no bevel).
    void addWebcamPanels(int slot, int k, const QString& name);
    // Put progress bar `bar` into status bar panel `panel` and set it to 0.
    void placeProgressBar(int bar, int panel);
    // Set progress bar `bar` (a webcam slot) to a value of 0 … 100, or advance it by a step
    // (starting again at the step when it would pass its maximum). Emitted by the encoders.
    void setProgress(int bar, int value);
    void stepProgress(int bar, int step);

    // ---- Requests to the windows and services of other subsystems -----------------------
    // Nothing connected, the navigation item does nothing.
    void initChatServer(); // Init_ChatServer + apply_settings, during Build
    void openChatServer();
    void openChatClient();
    void openNetwork();
    // The windows behind show_Administration, show_Allgemeines, show_Online_Update:
    // initialise, show and focus (the password check has already passed).
    void openAdministration();
    void openAllgemeines();
    void openOnlineUpdate();
    // A webcam band's item: the webcam name and the item's caption.
    void openWebcamWindow(const QString& webcam, LangCaption item);

private:
    void buildWebcam(int slot, int k, const QString& name);
    void addBand(const QString& caption, const QList<std::tuple<LangCaption, int, int>>& items);
    // The caption of a navigation bar entry as the bar shows it.
    QString captionOf(LangCaption c);

    cOutBar* outbar_ = nullptr;
    qint16 count_ = 1;
    QList<Encoder_Class*> encoders_;
    QList<WebClient_Class*> webClients_;
    QList<Konferenz_Class*> konferenzen_;
    QList<Grabber_Class*> grabbers_;
    QList<Filter_Class*> filters_;
    QMap<LangCaption, QString> builtCaptions_;
    SerialCall placing_;
};

// The program's one registry.
Controller_Class& controller();
