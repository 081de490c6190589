// The conference window's behaviour: load and save, the page, the buttons and opening.

#include "conference/konferenz_class.h"
#include "conference/page_links.h"
#include "conference/ui/tavi_konferenz.h"
#include "controls/dirlistbox.h"
#include "controls/ui/mycaptions.h"
#include "controls/ui/window_parts.h"
#include "core/busy_pointer.h"
#include "core/dialogs.h"
#include "core/event_wait.h"
#include "core/funktionen.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/mail.h"
#include "core/ui/child_window.h"
#include "core/ui/page_preview.h"
#include "core/ui/window_host.h"
#include "network/netzwerk.h"
#include "platform/desktop.h"
#include "platform/program_folder.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

namespace {

// Used only as the log source of the Durchsuchen_Click start and end lines; kSource is the title
// of every warning box here and the log source of laden and speichern.
const QString kWindowName = QStringLiteral("Tavi_Konferenz");
const QString kSource = QStringLiteral("Tavi");
constexpr int kNoPlayerText = 95; // no media player for a stream
constexpr int kNoBrowserText = 86;
constexpr int kAddressText = 35;

// Registry of open conference windows keyed by webcam name, one window per webcam. QPointer turns
// an entry null once its window is destroyed, and open_konferenz_window then creates a new one
// under the same key.
QHash<QString, QPointer<Tavi_Konferenz>>& windows() {
    static QHash<QString, QPointer<Tavi_Konferenz>> open;
    return open;
}

} // namespace

// Hands the window's design size to settings_form_load; open_konferenz_window calls this only
// while the window is not shown.
void Tavi_Konferenz::Form_Load(const WindowHost* main) {
    settings_form_load(this, main, designWidth(), designHeight());
}

// The window keeps the address of the conference object, not a copy, so that object must stay
// alive while the window can call laden, speichern or the click handlers.
void Tavi_Konferenz::init(Konferenz_Class& konferenz) {
    konferenz_ = &konferenz;
    // tag_ keeps the webcam name for the playlist names built in WebBrowser1_LinkClick.
    tag_ = konferenz.WebcamName;
    // The caption and the webcam name with a blank between, as the other windows show it.
    caption_ = languages().caption(LangCaption::T_Konferenz).trimmed() + QLatin1Char(' ') +
               konferenz.WebcamName;
    setWindowTitle(caption_);
    menuleiste1_->setText(caption_);
    // Every init reloads the fields from the object, so unsaved edits are dropped when the window
    // is opened again.
    laden();
}

// Copies the stored addresses and paths into the fields, regenerates the target page and shows the
// online state.
void Tavi_Konferenz::laden() {
    Trace trace(caption_, QStringLiteral("laden"));
    if (!konferenz_) {
        trace.fail(QStringLiteral("no conference object"));
        return;
    }
    // The busy pointer lasts until the method returns, which includes writing and showing the
    // generated page.
    BusyPointer busy;
    log_status(kSource, QStringLiteral("lade Konferenzkonfiguration..."));
    ip_[0]->setText(konferenz_->url_Meine());
    ip_[1]->setText(konferenz_->url_Teilnehmer());
    pfad_[0]->setText(konferenz_->Vorlage());
    pfad_[1]->setText(konferenz_->Zielpfad());
    lbl1_[2]->setText(konferenz_->Zieldatei());
    // Writes the target file from the template and shows it in the embedded browser.
    save_zieldatei_ondisk();
    show_onlinestatus();
    // After loading, the fields match the object, so there is nothing to apply yet.
    apply_->setEnabled(false);
    clear_statuspanel();
}

// Copies the four fields back into the conference object. The address warning comes afterwards and
// does not stop the save.
void Tavi_Konferenz::speichern() {
    Trace trace(caption_, QStringLiteral("speichern"));
    if (!konferenz_) {
        trace.fail(QStringLiteral("no conference object"));
        return;
    }
    log_status(kSource, QStringLiteral("speichere Konferenzkonfiguration..."));
    konferenz_->set_Vorlage(pfad_[0]->text());
    konferenz_->set_Zielpfad(pfad_[1]->text());
    konferenz_->set_url_Meine(ip_[0]->text());
    konferenz_->set_url_Teilnehmer(ip_[1]->text());
    // Stored as typed; one warning for the first address that lacks "http://".
    for (const QLineEdit* box : ip_) {
        const QString text = box->text();
        if (!text.isEmpty() && text.left(7).toUpper() != QLatin1String("HTTP://")) {
            dialogs().message(languages().text(kAddressText), QString(), MsgIcon::Warning);
            break;
        }
    }
    clear_statuspanel();
}

void Tavi_Konferenz::save_zieldatei_ondisk() {
    Trace trace(caption_, QStringLiteral("save_zieldatei_ondisk"));
    if (!konferenz_) {
        trace.fail(QStringLiteral("no conference object"));
        return;
    }
    log_status(caption_, QStringLiteral("Generiere '") + konferenz_->Zieldatei() +
                             QStringLiteral("' aus Vorlage ..."));
    // panel1_ holds the target file's full path. The embedded browser, openbrowser_Click and this
    // method all read it from there.
    panel1_->setText(konferenz_->zielpfad_datei());
    konferenz_->save_Zieldatei();
    EventWait::pass(caption_);
    // The browser is pointed at the file only after save_Zieldatei has written it, so it shows the
    // freshly generated version.
    browser_->showFile(panel1_->text());
}

void Tavi_Konferenz::show_onlinestatus() {
    const StateRecord state = netzwerk().get_Onlinestatus();
    onlinestat_->setText(state.text);
    // The record's red, green and blue parts become the label's text colour.
    onlinestat_->setForeColor(QColor(state.colour.red, state.colour.green, state.colour.blue));
}

void Tavi_Konferenz::btn_Refresh_Click() {
    save_zieldatei_ondisk();
    show_onlinestatus();
}

void Tavi_Konferenz::GETIP_Click() {
    // Only the field changes; the object keeps the old address until speichern.
    if (konferenz_) ip_[0]->setText(konferenz_->make_url_Meine());
}

void Tavi_Konferenz::openbrowser_Click() {
    const QString page = panel1_->text();
    // The callback runs only when opening fails. It captures copies of the page and caption, then
    // logs the cause and shows the text, a blank line and the page.
    shell_open_checked(page, [page, source = caption_](const QString& cause) {
        log_error(source + QStringLiteral(" / openbrowser_Click"), cause);
        dialogs().message(languages().text(kNoBrowserText) + QStringLiteral("\r\n\r\n") + page,
                          kSource, MsgIcon::Warning);
    });
}

void Tavi_Konferenz::Email_Click() {
    if (!konferenz_) return;
    const QString crlf = QStringLiteral("\r\n");
    // The body uses the addresses stored in the object, not the field contents, so unsaved edits
    // are not mailed.
    const QString body =
        QStringLiteral("Anbei die Webseite mit den Konferenzinfos.(siehe auch Anhang) ") + crlf +
        crlf + crlf + QStringLiteral("Meine Streamadresse: ") + konferenz_->url_Meine() + crlf +
        crlf + QStringLiteral("Teilnehmer Streamadresse: ") + konferenz_->url_Teilnehmer() + crlf +
        crlf;
    // Attaches the generated page from its full path under the target file name.
    send_mail(QStringLiteral("Tavicam Tavi Konferenzsite"), body, konferenz_->zielpfad_datei(),
              konferenz_->Zieldatei());
}

void Tavi_Konferenz::Durchsuchen_Click(int index) {
    const QString name = QStringLiteral("Durchsuchen_Click ") + QString::number(index);
    log_debug(kWindowName, QStringLiteral("Start ") + name);
    // index selects pfad_[0], the template file, or pfad_[1], the target folder; laden and
    // speichern use only these two.
    QLineEdit* box = pfad_[size_t(index)];
    if (index == 0) {
        const std::optional<QString> chosen =
            dialogs().open_file(QStringLiteral("Vorlage"), box->text(),
                                QStringLiteral("Vorlage (*.html *.htm *.php *.php3 *.php4 *.asp)"));
        // On cancel the method returns early, so the "Ende" debug line is not logged.
        if (!chosen || chosen->isEmpty()) return; // cancelled: nothing more to do
        box->setText(*chosen);
    } else {
        const QString chosen = choose_folder(box->text());
        // choose_folder gives back the old text on cancel; the existence check also keeps the
        // field unchanged when that old text is not an existing folder.
        if (folder_exists(chosen)) box->setText(chosen);
    }
    log_debug(kWindowName, QStringLiteral("Ende ") + name);
}

void Tavi_Konferenz::close_window() {
    // Hides the window without destroying it, so its registry entry stays valid and reopening
    // reuses it.
    hide_child_window(this);
}

void Tavi_Konferenz::WebBrowser1_LinkClick(const QUrl& url) {
    if (!konferenz_) return;
    // page_link_action compares the clicked link with both stream addresses to decide whether to
    // ignore it, open it in the browser, or hand it to the media player.
    const PageLinkTarget target =
        page_link_action(url.toString(), konferenz_->url_Meine(), konferenz_->url_Teilnehmer());
    const QString source = caption_ + QStringLiteral(" / WebBrowser1");
    switch (target.action) {
    case PageLink::Ignore:
        log_debug(caption_, QStringLiteral("link not followed: ") + url.toString());
        return;
    case PageLink::Browser:
        shell_open_checked(target.address, [address = target.address, source](const QString& why) {
            log_error(source, why);
            dialogs().message(languages().text(kNoBrowserText) + QStringLiteral("\r\n\r\n") +
                                  address,
                              kSource, MsgIcon::Warning);
        });
        return;
    case PageLink::MediaPlayer:
        break;
    }
    // The stream goes to the media player through a playlist in the program's Temp folder.
    const QString name =
        QStringLiteral("Konferenz_") + tag_ +
        (target.address == konferenz_->url_Meine() ? QStringLiteral("_1") : QStringLiteral("_2"));
    // write_stream_playlist fills error when it returns an empty path; noPlayer then reports that
    // cause.
    QString error;
    const QString playlist =
        write_stream_playlist(working_path(QStringLiteral("Temp")), name, target.address, &error);
    // One failure handler serves both a playlist that could not be written and a playlist the
    // shell could not open.
    auto noPlayer = [address = target.address, source](const QString& why) {
        log_error(source, why);
        dialogs().message(languages().text(kNoPlayerText) + QStringLiteral("\r\n\r\n") + address,
                          kSource, MsgIcon::Warning);
    };
    if (playlist.isEmpty()) {
        noPlayer(error);
        return;
    }
    log_status(caption_, QStringLiteral("Öffne Stream ") + target.address + QStringLiteral(" ..."));
    shell_open_checked(playlist, noPlayer);
}

Tavi_Konferenz* konferenz_window(const QString& webcam) {
    // Returns null when no window was opened for this webcam or the window has been destroyed.
    return windows().value(webcam);
}

void open_konferenz_window(WindowHost& main, Konferenz_Class& konferenz) {
    konferenz.show_Konferenz([&main, &konferenz] {
        // operator[] inserts a null entry for a new webcam, so the next test creates the window
        // and stores it in the registry.
        QPointer<Tavi_Konferenz>& window = windows()[konferenz.WebcamName];
        if (!window) {
            window = new Tavi_Konferenz(main.hostWidget());
            main.addChildWindow(window);
        }
        // A window already on screen is not laid out again and keeps its place and size.
        if (!child_window_visible(window)) window->Form_Load(&main);
        window->init(konferenz);
        show_child_window(window);
        // Focus is set only when showing succeeded and the window accepts input.
        if (window->isVisible() && window->isEnabled()) window->setFocus();
    });
}
