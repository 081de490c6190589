/*
 * Registry of the webcam slots kept in the "Controller_Class" settings section. init reads Count,
 * and Build then creates the five objects of every non-empty slot, fills the navigation bar and
 * reports splash progress. Item clicks are routed to signals by comparing the bar's texts with
 * captions cached at their first use during Build. The Finde_Item lookups and heartbeat_encoders
 * walk the lists that Build filled, so they find nothing before Build has run.
 */
#include "webcam/controller_class.h"

#include "conference/konferenz_class.h"
#include "controls/outbar_model.h"
#include "core/authorization.h"
#include "core/busy_pointer.h"
#include "core/encoder_partners.h"
#include "core/logs.h"
#include "core/setting.h"
#include "filters/filter_class.h"
#include "filters/grabber_class.h"
#include "network/netzwerk.h"
#include "publish/webclient_class.h"
#include "webcam/encoder_class.h"

#include <algorithm>
#include <exception>
#include <functional>

namespace {

const QString kSection = QStringLiteral("Controller_Class");
const QString kTraceSource = QStringLiteral("ControllerClass");
const QString kStatusSource = QStringLiteral("Controller_Class");

const Setting<qint64> kCount{kSection, "Count", 1};
// The webcam of slot n under kName.numbered(n), "" when the slot is empty.
const Setting<QString> kName{kSection, "Name", QString()};

// The first object of a collection that carries the name; Error line when none does.
template <typename T>
T* find_by_name(const QList<T*>& list, const QString& name, const char* what) {
    for (T* object : list)
        if (object->WebcamName == name) return object;
    log_error(kTraceSource + QStringLiteral(" / ") + QString::fromLatin1(what),
              QStringLiteral("Webcam '%1' not found").arg(name));
    return nullptr;
}

template <typename T> T* create(QList<T*>& list, QObject* parent, const QString& name, int slot) {
    T* object = new T(parent);
    object->WebcamName = name;
    object->WebcamIndex = slot;
    list.append(object);
    return object;
}

QString describe(const std::exception& e) {
    return QString::fromLocal8Bit(e.what());
}

} // namespace

Controller_Class::Controller_Class(QObject* parent) : QObject(parent) {}

Controller_Class::~Controller_Class() = default;

void Controller_Class::init() {
    Trace trace(kTraceSource, QStringLiteral("init"));
    // Count must fit qint16 and never be 0, because Build divides by it: a stored 0 or a negative
    // number gives 1.
    count_ = static_cast<qint16>(std::clamp<qint64>(kCount.read(), 1, 32767));
    // Slot 1's name is written as "WEBCAM 1" on every init, so whatever name was stored there is
    // replaced.
    kName.numbered(1).write(QStringLiteral("WEBCAM 1"));
}

QString Controller_Class::get_name(int slot) const {
    return kName.numbered(slot).read();
}

void Controller_Class::add(const QString& name) {
    Trace trace(kTraceSource, QStringLiteral("add"));
    // 32767 is the largest qint16, so this check keeps ++count_ from overflowing.
    if (count_ >= 32767) {
        trace.fail(QStringLiteral("Overflow"));
        return;
    }
    ++count_;
    kCount.write(count_);
    // The new name always takes the slot after the last one, even when emptied slots exist: with
    // Count 3 the name goes to slot 4.
    kName.numbered(count_).write(name);
    log_status(kStatusSource, name + QStringLiteral(" added"));
}

void Controller_Class::remove(const QString& name) {
    Trace trace(kTraceSource, QStringLiteral("remove"));
    // Every slot carrying the name is emptied, duplicates included. Count stays as it is, and
    // Build later skips the empty slots.
    for (int slot = 1; slot <= count_; ++slot) {
        if (get_name(slot) != name) continue;
        kName.numbered(slot).write(QString());
        log_status(kStatusSource, name + QStringLiteral(" removed"));
    }
}

void Controller_Class::Build() {
    log_debug(kTraceSource, QStringLiteral("Start Build"));
    // Clearing the cache lets this Build fix the captions in the language that is current now.
    builtCaptions_.clear();
    auto progress = [this](int percent) { emit splashProgress(percent); };
    // Every step on its own: one broken webcam does not stop the others.
    auto step = [](const std::function<void()>& work) {
        // The busy pointer is switched on again by each step, and is reset here only on a failure;
        // the end of Build resets it once after the last step.
        set_busy_pointer(true);
        try {
            work();
        } catch (const std::exception& e) {
            set_busy_pointer(false);
            log_error(kTraceSource + QStringLiteral(" / Build"), describe(e));
        }
    };

    step([this] { emit initChatServer(); });
    progress(60);
    step([] { netzwerk().Init_Netzwerk(); });

    int k = 0;
    for (int slot = 1; slot <= count_; ++slot) {
        // The webcams share 30 points: with Count 3, slots 1, 2 and 3 report 70, 80 and 90. count_
        // is at least 1, so the division is defined.
        progress(60 + 30 * slot / count_);
        const QString name = get_name(slot).toUpper();
        // k counts only the slots that are built: with slots 1 and 3 filled and slot 2 empty, slot
        // 3 gets k = 2, and k picks its status bar panels.
        if (name.isEmpty()) continue;
        ++k;
        // Capturing by reference is sound only because step runs the work at once, while slot, k
        // and name still exist.
        step([&] { buildWebcam(slot, k, name); });
    }
    // Placement runs once, after every webcam's panels have been requested.
    step([this] { place_progressbars(); });
    progress(95);

    step([this] {
        addBand(captionOf(LangCaption::T_Web_Chat),
                {{LangCaption::T_Chat_Server, 6, 69}, {LangCaption::T_Chat_Client, 7, 70}});
    });
    step([this] {
        addBand(captionOf(LangCaption::T_Einstellungen), {{LangCaption::T_Netzwerk, 8, 71},
                                                          {LangCaption::T_Administration, 9, 72},
                                                          {LangCaption::T_Allgemeines, 10, 73},
                                                          {LangCaption::T_Online_Update, 11, 79}});
    });
    progress(100);
    if (outbar_) outbar_->setBandIndex(1);
    set_busy_pointer(false);
    log_debug(kTraceSource, QStringLiteral("Ende Build"));
}

void Controller_Class::buildWebcam(int slot, int k, const QString& name) {
    // Each object is parented to the registry and gets its name and slot before any Init call, so
    // the Init calls and later name lookups can rely on them.
    Encoder_Class* encoder = create(encoders_, this, name, slot);
    WebClient_Class* webClient = create(webClients_, this, name, slot);
    Konferenz_Class* konferenz = create(konferenzen_, this, name, slot);
    Grabber_Class* grabber = create(grabbers_, this, name, slot);
    Filter_Class* filter = create(filters_, this, name, slot);

    // The encoder's partners, as far as the objects offer what it asks of them.
    encoder->setPartners(dynamic_cast<EncoderFilters*>(filter),
                         dynamic_cast<EncoderWebPage*>(webClient));
    encoder->Init_Encoder();
    webClient->Init_WebClient();
    konferenz->Init_Konferenz();
    grabber->Init_Grabber();
    filter->Init_FilterClass();

    addBand(name, {{LangCaption::T_Konfiguration, 0, 63},
                   {LangCaption::T_Encoder, 1, 64},
                   {LangCaption::T_Vorschau, 2, 65},
                   {LangCaption::T_Statistik, 3, 66},
                   {LangCaption::T_Grabber, 13, 69},
                   {LangCaption::T_Konferenz, 4, 67},
                   {LangCaption::T_WebClient, 5, 68}});

    // The panels are requested after the band, for the k-th built webcam.
    emit addWebcamPanels(slot, k, name);
}

void Controller_Class::addBand(const QString& caption,
                               const QList<std::tuple<LangCaption, int, int>>& items) {
    // Without a bar or a band nothing is added, and no error is logged.
    if (!outbar_) return;
    cBand* band = outbar_->AddBand(caption, caption);
    if (!band) return;
    for (const auto& [item, icon, tooltip] : items)
        outbar_->AddItem(band, captionOf(item), icon, languages().text(tooltip));
}

QString Controller_Class::captionOf(LangCaption c) {
    // The bar keeps the captions it was built with until the next start, also after a
    // language switch: the first use of a caption fixes it.
    auto it = builtCaptions_.constFind(c);
    // The first use of a caption stores the language text, and later calls return the stored text
    // unchanged.
    if (it == builtCaptions_.cend()) it = builtCaptions_.insert(c, languages().caption(c));
    return *it;
}

void Controller_Class::place_progressbars() {
    // Placing moves widgets, and a resize that asks for the placement again while it runs
    // is served after this run instead of inside it.
    placing_.run([this] {
        int k = 0;
        for (const Encoder_Class* encoder : std::as_const(encoders_)) {
            ++k;
            // k follows the encoders in list order, which is the build order, so the bar lands in
            // the empty panel 2k + 1 that addWebcamPanels created: the second webcam's bar goes to
            // panel 5.
            emit placeProgressBar(encoder->WebcamIndex, 2 * k + 1);
        }
    });
}

void Controller_Class::heartbeat_encoders() {
    // Every encoder of the list (an emptied slot has none, and asking for it by name would
    // write an Error line every second).
    for (Encoder_Class* encoder : std::as_const(encoders_)) {
        // Only running encoders advance; the filter is looked up by name, and a missing one leaves
        // only an Error line.
        if (encoder->GetStates().EncoderState != QStringLiteral("RUNNING")) continue;
        encoder->UpdateProgress();
        // Scheduled snapshots, motion snapshots and the clean-up of the webcam's grabber.
        Filter_Class* filter = Finde_Item5(encoder->WebcamName);
        if (filter && filter->IGMDactiv()) filter->Do_IG(false);
    }
}

void Controller_Class::Outbarclick(const cItem* item) {
    Trace trace(kTraceSource, QStringLiteral("Outbarclick"));
    // A click without an item or without a band is ignored.
    if (!item || !item->Band) return;
    BusyPointer busy;
    const QString band = item->Band->ButtonText;
    const QString caption = item->Text;
    auto is = [&](LangCaption c) { return caption == captionOf(c); };
    // The chat and settings captions are checked first, and any other band is taken as a webcam
    // band whose text is the webcam name.
    if (band == captionOf(LangCaption::T_Web_Chat)) {
        if (is(LangCaption::T_Chat_Server))
            emit openChatServer();
        else if (is(LangCaption::T_Chat_Client))
            emit openChatClient();
    } else if (band == captionOf(LangCaption::T_Einstellungen)) {
        if (is(LangCaption::T_Netzwerk))
            emit openNetwork();
        else if (is(LangCaption::T_Administration))
            show_Administration();
        else if (is(LangCaption::T_Allgemeines))
            show_Allgemeines();
        else if (is(LangCaption::T_Online_Update))
            show_Online_Update();
    } else {
        static const LangCaption kWebcamItems[] = {
            LangCaption::T_Konfiguration, LangCaption::T_Encoder,   LangCaption::T_Vorschau,
            LangCaption::T_Statistik,     LangCaption::T_Konferenz, LangCaption::T_Grabber,
            LangCaption::T_WebClient};
        for (LangCaption c : kWebcamItems) {
            if (!is(c)) continue;
            // Only the first matching caption opens a window.
            emit openWebcamWindow(band, c);
            break;
        }
    }
}

namespace {

// Emits open (a signal of the registry) when the password check passes.
void show_protected(Controller_Class& registry, const QString& source, const QString& what,
                    int protection, void (Controller_Class::*open)()) {
    log_status(source, QStringLiteral("Öffne ") + what + QStringLiteral(" ..."));
    // The protection numbers 10, 11 and 14 come from the three callers. The status panel is
    // cleared whether or not the check passes.
    if (verifiziere_authentification(protection)) emit(registry.*open)();
    clear_statuspanel();
}

} // namespace

void Controller_Class::show_Administration() {
    show_protected(*this, QStringLiteral("Administration Form"), QStringLiteral("Administration"),
                   10, &Controller_Class::openAdministration);
}

void Controller_Class::show_Allgemeines() {
    show_protected(*this, QStringLiteral("Allgemeines Form"), QStringLiteral("Allgemeines"), 11,
                   &Controller_Class::openAllgemeines);
}

void Controller_Class::show_Online_Update() {
    show_protected(*this, QStringLiteral("Online_Update Form"), QStringLiteral("Online_Update"), 14,
                   &Controller_Class::openOnlineUpdate);
}

Encoder_Class* Controller_Class::Finde_FirstItem() const {
    // An empty list is logged as an error and gives null, so callers must check the result.
    if (encoders_.isEmpty()) {
        log_error(kTraceSource + QStringLiteral(" / Finde_FirstItem (Encoder)"),
                  QStringLiteral("No webcam"));
        return nullptr;
    }
    return encoders_.first();
}

Encoder_Class* Controller_Class::Finde_Item(const QString& name) const {
    return find_by_name(encoders_, name, "Finde_Item (Encoder)");
}

WebClient_Class* Controller_Class::Finde_Item2(const QString& name) const {
    return find_by_name(webClients_, name, "Finde_Item2 (WebClient)");
}

Konferenz_Class* Controller_Class::Finde_Item3(const QString& name) const {
    return find_by_name(konferenzen_, name, "Finde_Item3 (Konferenz)");
}

Grabber_Class* Controller_Class::Finde_Item4(const QString& name) const {
    return find_by_name(grabbers_, name, "Finde_Item4 (Grabber)");
}

Filter_Class* Controller_Class::Finde_Item5(const QString& name) const {
    return find_by_name(filters_, name, "Finde_Item4 (Filter)");
}

Controller_Class& controller() {
    // Constructed on the first call and shared by every caller.
    static Controller_Class registry;
    return registry;
}
