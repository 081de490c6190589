/*
 * Keeps one webcam's conference settings (template file, target folder, participants' URL and own
 * URL) in settings under the section "Konferenz_Class <WebcamName>", and writes the page generated
 * from the template. Init_Konferenz loads the four settings with their defaults, checks the
 * template and folder, and derives the target file name from the template through make_zieldatei.
 * The setters store a value at once and reject a missing template or folder. save_Zieldatei fills
 * the template with the webcam name and both URLs and writes the page to the folder joined with
 * that file name.
 */
#include "conference/konferenz_class.h"

#include "conference/konferenz_page.h"
#include "core/authorization.h"
#include "core/encoder_view.h"
#include "core/funktionen.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/setting.h"
#include "network/netzwerk.h"
#include "platform/program_folder.h"
#include "platform/whole_file.h"

#include <optional>

namespace {

// Section per webcam; the defaults depend on the program folder and the network.
const Setting<QString> kVorlage{"mvarVorlage"};
const Setting<QString> kZielpfad{"mvarZielpfad"};
const Setting<QString> kUrlTeilnehmer{"mvar_url_Teilnehmer", QStringLiteral("http://?:?")};
const Setting<QString> kUrlMeine{"mvar_url_Meine"};

// Protection level checked by verifiziere_authentification before the conference window opens.
constexpr int kKonferenzProtection = 6;
constexpr int kSoundOnText = 136; // the live videos' sound buttons

QString missing_template(const QString& path) {
    return QStringLiteral("Die Vorlage '") + path +
           QStringLiteral("' für die Konferenz existiert nicht !");
}

QString missing_folder(const QString& path) {
    return QStringLiteral("Der Zielpfad '") + path +
           QStringLiteral("' für den Konferenz existiert nicht !");
}

// The own stream address from the refreshed network addresses and the encoder's port;
// nothing when the webcam has no encoder.
std::optional<QString> own_stream_address(const QString& webcam) {
    // The addresses are refreshed before akt_IP is read, so the URL uses the current address; the
    // port is the encoder's pull port.
    netzwerk().get_IPs();
    netzwerk().Auto_Set_InternetIP();
    const EncoderView* encoder = find_encoder_view(webcam);
    if (!encoder) return std::nullopt;
    return QStringLiteral("http://") + netzwerk().akt_IP() + QLatin1Char(':') +
           QString::number(encoder->Pull_Port());
}

QString no_encoder(const QString& webcam) {
    return QStringLiteral("no encoder for webcam '") + webcam + QLatin1Char('\'');
}

} // namespace

Konferenz_Class::Konferenz_Class(QObject* parent)
    : QObject(parent), vorlage_(kVorlage), zielpfad_(kZielpfad), urlTeilnehmer_(kUrlTeilnehmer),
      urlMeine_(kUrlMeine) {}

QString Konferenz_Class::section() const {
    return QStringLiteral("Konferenz_Class ") + WebcamName;
}

QString Konferenz_Class::default_vorlage() {
    return path_join(shipped_folder(), QStringLiteral("Templates/Konferenz_Template.html"));
}

QString Konferenz_Class::default_zielpfad() {
    return path_join(working_folder(), QStringLiteral("Web/"));
}

void Konferenz_Class::Init_Konferenz() {
    Trace trace(section(), QStringLiteral("Init_Konferenz"));
    log_status(WebcamName, QStringLiteral("Initialisieren Konferenz Class ..."));
    const QString source = section() + QStringLiteral(" / Init_Konferenz");

    // A missing template is logged but does not stop the load; the loaded path stays.
    vorlage_.load(section(), default_vorlage());
    if (!file_exists(vorlage_)) log_error(source, missing_template(vorlage_));

    zielpfad_.load(section(), default_zielpfad());
    if (!folder_exists(zielpfad_)) {
        // The program's own folder stands in for a stored one that has gone; the stored
        // setting stays, so the folder is used again once it is back.
        if (folder_exists(default_zielpfad()))
            zielpfad_.keep(default_zielpfad());
        else
            log_error(source, missing_folder(zielpfad_));
    }

    urlTeilnehmer_.load(section());

    const std::optional<QString> own = own_stream_address(WebcamName);
    if (!own) trace.fail(no_encoder(WebcamName));
    // Without an encoder the stored own URL is used, or an empty one when nothing is stored; the
    // failure goes to the trace only.
    urlMeine_.load(section(), own.value_or(QString()));

    // The target file name depends on the template path, so it is derived after vorlage_ is
    // loaded.
    make_zieldatei();
    clear_statuspanel();
}

void Konferenz_Class::set_Vorlage(const QString& path) {
    if (!file_exists(path)) {
        log_error(section() + QStringLiteral(" / Init_Konferenz"), missing_template(path));
        return;
    }
    vorlage_.set(section(), path);
    // The target file name is derived from the template, so a new template needs make_zieldatei
    // while set_Zielpfad does not.
    make_zieldatei();
}

void Konferenz_Class::set_Zielpfad(const QString& path) {
    if (!folder_exists(path)) {
        log_error(section() + QStringLiteral(" / Init_Konferenz"), missing_folder(path));
        return;
    }
    zielpfad_.set(section(), path);
}

void Konferenz_Class::set_url_Teilnehmer(const QString& url) {
    urlTeilnehmer_.set(section(), url);
}

void Konferenz_Class::set_url_Meine(const QString& url) {
    urlMeine_.set(section(), url);
}

QString Konferenz_Class::zielpfad_datei() const {
    return path_join(zielpfad_, zieldatei_);
}

void Konferenz_Class::make_zieldatei() {
    Trace trace(section(), QStringLiteral("make_zieldatei"));
    zieldatei_ = konferenz_page_name(vorlage_, WebcamName);
}

QString Konferenz_Class::generate_aus_vorlage(const QString& text) {
    Trace trace(section(), QStringLiteral("generate_aus_vorlage"));
    // The template is filled with the webcam name, own URL and participants' URL, plus language
    // text 136 for the videos' sound buttons.
    const QString page = fill_konferenz_template(text, {WebcamName, urlMeine_, urlTeilnehmer_},
                                                 languages().text(kSoundOnText));
    clear_statuspanel();
    return page;
}

bool Konferenz_Class::save_Zieldatei() {
    Trace trace(section(), QStringLiteral("save_Zieldatei"));
    // A missing template is only logged; the page is still generated from what read_text_file
    // returns.
    if (!file_exists(vorlage_))
        log_error(section() + QStringLiteral(" / save_Zieldatei"), missing_template(vorlage_));
    const QString page = generate_aus_vorlage(read_text_file(vorlage_));

    QString error;
    // The page is written as UTF-8 with a trailing CRLF; on failure the path and error go to the
    // trace and false is returned.
    if (!write_whole_file(zielpfad_datei(), page.toUtf8() + "\r\n", &error)) {
        trace.fail(zielpfad_datei() + QStringLiteral(": ") + error);
        return false;
    }
    return true;
}

QString Konferenz_Class::make_url_Meine() {
    Trace trace(section(), QStringLiteral("make_url_Meine"));
    // Computes the address without storing it; the caller gets an empty string when the webcam has
    // no encoder.
    const std::optional<QString> own = own_stream_address(WebcamName);
    if (!own) {
        trace.fail(no_encoder(WebcamName));
        return QString();
    }
    return *own;
}

void Konferenz_Class::show_Konferenz(const std::function<void()>& openWindow) {
    log_status(section(), QStringLiteral("Öffne Konferenz ..."));
    // The window opens only when the check for level 6 passes and a callback was given; the status
    // panel is cleared either way.
    if (verifiziere_authentification(kKonferenzProtection) && openWindow) openWindow();
    clear_statuspanel();
}
