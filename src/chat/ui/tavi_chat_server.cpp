/*
 * Builds the chat server settings window with a fixed twips layout, fills it from chat() and
 * writes it back. The constructor creates the status field, the two on/off options, three text
 * fields, the fallback port label and the flood check box; clicking an option or the check box, or
 * any text change in the fields, enables Apply. open_chat_server_window creates the single window
 * on demand, calls Form_Load when it is not open and then init, whose laden copies the server's
 * values in and disables Apply again. speichern validates the port before writing the remaining
 * values and calls apply_settings.
 */
#include "chat/ui/tavi_chat_server.h"

#include "chat/chat_class.h"
#include "controls/ui/control_colours.h"
#include "controls/ui/hintergrund.h"
#include "controls/ui/mycaptions.h"
#include "controls/ui/tip_box.h"
#include "controls/ui/window_parts.h"
#include "core/busy_pointer.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/setting_values.h"
#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "core/ui/design_geometry.h"
#include "core/ui/translate_window.h"
#include "core/ui/window_host.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

namespace {
const QString kWindowName = QStringLiteral("Tavi_Chat_Server");
const QString kSource = QStringLiteral("Tavi");
// Language text numbers: 100 for a port that is rejected, 101 for the fallback port label; each
// takes a value to insert.
constexpr int kNoPortText = 100;
constexpr int kPortInUseText = 101;
} // namespace

int Tavi_Chat_Server::designWidth() {
    return 5790 + themed_frame().width;
}
int Tavi_Chat_Server::designHeight() {
    return 5940 + themed_frame().height;
}

Tavi_Chat_Server::Tavi_Chat_Server(QWidget* parent) : QWidget(parent) {
    setObjectName(kWindowName);
    setWindowTitle(QStringLiteral("Chat Server"));
    // No maximize button: every control is placed once at fixed twips, and nothing relays the
    // controls on resize.
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);

    title_ = make_chat_title_bar(this, QStringLiteral("Chat Server"));
    place_chat_title_bar(title_, 120, 120, 5490, 435);

    auto* frame = new Hintergrund(this);
    set_control(frame, QStringLiteral("Hintergrund1"));
    set_control(frame->captionLabel(), QStringLiteral("Hintergrund1"));
    frame->setCaption(QStringLiteral("Konfiguration"));
    place_twips(frame, 120, 660, 5490, 3360);

    // A locked status line; laden sets its text and colour from the server status.
    status_ = new mycaptions(frame);
    set_control(status_, QStringLiteral("serverstat"));
    status_->setCaption(QStringLiteral("Chat Server Status: "));
    status_->setText(QStringLiteral("-"));
    status_->setFontBold(true);
    status_->setLocked(true);
    status_->setProzent_Text(50);
    place_twips(status_, 240, 360, 5010, 345);

    const char* const optionTexts[] = {"Chat Server für alle WebClients bereitstellen",
                                       "Chat Server deaktivieren (kein Chat möglich)"};
    const char* const optionTips[] = {
        "Den Chatserver für alle Webcams bereitstellen.",
        "Die Chatfunktionalität kann komplett abgeschalten werden, falls diese nicht benötigt "
        "wird."};
    // Both options share the frame as parent, so Qt's auto-exclusive radio buttons let only one be
    // checked; they sit 330 twips apart starting at 840.
    for (int i = 0; i < 2; ++i) {
        auto* option = new QRadioButton(QString::fromUtf8(optionTexts[i]), frame);
        set_control(option, QStringLiteral("Option1"), i);
        option->setToolTip(QString::fromUtf8(optionTips[i]));
        place_twips(option, 240, 840 + i * 330, 5010, 300);
        // clicked fires only on user action, not on setChecked, so laden never enables Apply
        // through the options.
        connect(option, &QRadioButton::clicked, this, [this] { apply_->setEnabled(true); });
        options_[size_t(i)] = option;
    }
    options_[0]->setChecked(true);

    struct Field {
        int label;
        const char* labelText;
        const char* name;
        const char* text;
        const char* tip;
        int top;
        int width;
    };
    // Each row holds the label's number, label text, object name, default text, tip, top and width
    // in twips; rows are 420 apart and labels sit 45 lower to line up with the 315-high boxes.
    const Field fields[] = {
        {2, "Zeilenbuffer:", "Zeilenbuffer", "12", "Anzahl Zeilen, die im Chat angezeigt werden.",
         1620, 1200},
        {0, "Chat Port:", "chatport", "8079",
         "Der Port unter dem der Chatserver angesprochen werden kann", 2040, 1200},
        {1, "User Name:", "Username", "Chat-Admin", "Ihr Username im Chat. (Chat Master)", 2460,
         3090},
    };
    QLineEdit* boxes[3] = {};
    for (size_t k = 0; k < 3; ++k) {
        const Field& f = fields[k];
        auto* label = new QLabel(QString::fromUtf8(f.labelText), frame);
        set_control(label, QStringLiteral("Label1"), f.label);
        place_twips(label, 240, f.top + 45, 1800, 255);
        auto* box = new QLineEdit(QString::fromUtf8(f.text), frame);
        set_control(box, QString::fromLatin1(f.name));
        box->setToolTip(QString::fromUtf8(f.tip));
        place_twips(box, 2160, f.top, f.width, 315);
        // textChanged also fires when laden sets the texts, which is why laden disables Apply only
        // after filling them.
        connect(box, &QLineEdit::textChanged, this, [this] { apply_->setEnabled(true); });
        boxes[k] = box;
    }
    zeilenbuffer_ = boxes[0];
    port_ = boxes[1];
    username_ = boxes[2];

    // Beside the configured port: the port in use, when a taken port made the server fall
    // back to a lower one.
    portInUse_ = new QLabel(frame);
    set_control(portInUse_, QStringLiteral("lblPortInUse"));
    // Same row as the port box, to its right: the box spans 2160 to 3360.
    place_twips(portInUse_, 3480, 2040 + 45, 1770, 255);
    portInUse_->hide();

    flood_ = new QCheckBox(QStringLiteral("Flood Schutz aktivieren"), frame);
    set_control(flood_, QStringLiteral("flood"));
    flood_->setToolTip(QStringLiteral("Mehr Chat-Stabilität durch kicken von Chatfloodern."));
    place_twips(flood_, 240, 2910, 5010, 300);
    connect(flood_, &QCheckBox::clicked, this, [this] { apply_->setEnabled(true); });

    tip_ = make_tip(this, QStringLiteral("Tipp"), 0,
                    QStringLiteral("Die Chat Server Konfiguration zählt für alle WebClients. Bei "
                                   "der Konfiguration der WebClients kann der Chat aber einzeln "
                                   "aktiviert oder deaktiviert werden."));
    place_twips(tip_, 120, 4110, 5490, 900);

    const DialogButtons buttons = make_dialog_buttons(this, 5130, {780, 2385, 3990}, 1455);
    ok_ = buttons.ok;
    cancel_ = buttons.cancel;
    apply_ = buttons.apply;
    // The three handlers reload, save and close; connect_dialog_buttons decides which button runs
    // which.
    connect_dialog_buttons(
        buttons, {[this] { laden(); }, [this] { speichern(); }, [this] { close_window(); }});

    resize_to_design(this, designWidth(), designHeight());
}

void Tavi_Chat_Server::Form_Load(const WindowHost* main) {
    settings_form_load(this, main, designWidth(), designHeight());
}

void Tavi_Chat_Server::init() {
    const QString caption = languages().caption(LangCaption::T_Chat_Server);
    setWindowTitle(caption);
    title_.caption->setText(caption);
    laden();
}

void Tavi_Chat_Server::laden() {
    Trace trace(windowTitle(), QStringLiteral("laden"));
    BusyPointer busy;
    log_status(kSource, QStringLiteral("lade Chatserverkonfiguration..."));
    const Chat_Class::Status status = chat().get_Status();
    status_->setText(status.text);
    status_->setForeColor(vb_colour(status.colour));

    Chat_Class& server = chat();
    username_->setText(server.Username());
    port_->setText(QString::number(server.ServerPort()));
    // A fallback is shown only while the server listens; e.g. configured 8079 but listening on
    // 8078 shows text 101 with 8078. When the server is not listening, or listens on the
    // configured port, the label is emptied and hidden.
    const bool fellBack = server.listening() && server.ListenPort() != server.ServerPort();
    portInUse_->setText(fellBack ? language_text(kPortInUseText, server.ListenPort()) : QString());
    portInUse_->setVisible(fellBack);
    zeilenbuffer_->setText(QString::number(server.ChatZeilen()));
    // Option 0 means active, option 1 inactive.
    options_[server.ServerAktiv() ? 0 : 1]->setChecked(true);
    flood_->setChecked(server.FloodSchutz());

    // Comes after all setText calls, whose textChanged signals re-enabled Apply, so a fresh load
    // leaves Apply off.
    apply_->setEnabled(false);
    clear_statuspanel();
}

void Tavi_Chat_Server::speichern() {
    Trace trace(windowTitle(), QStringLiteral("speichern"));
    log_status(kSource, QStringLiteral("speichere Chatserverkonfiguration..."));
    Chat_Class& server = chat();
    // The nickname is written before the port check, so it reaches the server even when a bad port
    // stops the save; the other settings and apply_settings then do not run.
    server.setUsername(username_->text());
    const std::optional<qint32> port = read_int32_strict(port_->text());
    // Text that does not read as a number, and values outside 1 … 65535 (e.g. 0 or 70000), fail
    // with language text 100 naming the entered text.
    if (!port || *port < 1 || *port > 65535) {
        trace.fail(language_text(kNoPortText, port_->text()));
        return;
    }
    server.setServerPort(*port);
    server.setServerAktiv(options_[0]->isChecked());
    server.setChatZeilen(read_int16(zeilenbuffer_->text()));
    server.setFloodSchutz(flood_->isChecked());
    // Called once after every value is set, so the server takes them together.
    server.apply_settings();
    clear_statuspanel();
}

void Tavi_Chat_Server::close_window() {
    close();
}

void Tavi_Chat_Server::closeEvent(QCloseEvent* event) {
    // The window is unloaded: the next opening loads it afresh.
    log_debug(windowTitle(), QStringLiteral("Start Form_Unload"));
    hide_child_window(this);
    log_debug(windowTitle(), QStringLiteral("Ende Form_Unload"));
    event->accept();
}

void open_chat_server_window(WindowHost& main) {
    static QPointer<Tavi_Chat_Server> window;
    if (!window) {
        window = new Tavi_Chat_Server(main.hostWidget());
        main.addChildWindow(window);
    }
    // Form_Load runs only for a window that is not open; init reloads the values on every opening.
    if (!child_window_visible(window)) window->Form_Load(&main);
    window->init();
    show_child_window(window);
    // The window itself takes focus when it can.
    if (window->isVisible() && window->isEnabled()) window->setFocus();
}
