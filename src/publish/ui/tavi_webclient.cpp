// The web client window's controls, their layout, load and unload.

#include "publish/ui/tavi_webclient.h"

#include "controls/ui/tip_box.h"
#include "controls/ui/tip_visibility.h"
#include "controls/ui/window_parts.h"
#include "core/logs.h"
#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "core/ui/design_geometry.h"
#include "core/ui/page_preview.h"
#include "core/ui/translate_window.h"
#include "core/ui/window_placement.h"
#include "publish/webclient_class.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kWindowName = QStringLiteral("Tavi_WebClient");
const QString kDesignCaption = QStringLiteral("Web Client");
constexpr int kDesignWidth = 8895;
constexpr int kDesignHeight = 8685;

// Registers the widget through set_control under its control name and index and returns it typed,
// so creation, naming and assignment fit in one expression; the default index is -1.
template <typename W> W* named(W* w, const QString& name, int index = -1) {
    set_control(w, name, index);
    return w;
}

QLabel* label(QWidget* parent, const QString& name, const QString& text, int index = -1) {
    return named(new QLabel(text, parent), name, index);
}

QLineEdit* line(QWidget* parent, const QString& name, int index = -1) {
    return named(new QLineEdit(parent), name, index);
}

QPushButton* push(QWidget* parent, const QString& name, const QString& text, int index = -1) {
    return named(new QPushButton(text, parent), name, index);
}

QLineEdit* read_only(QLineEdit* edit) {
    edit->setReadOnly(true);
    return edit;
}

// A tip box that wraps its text in a layout, as high as the given number of lines.
Tip* tip(QWidget* parent, int index, const QString& text, int lines) {
    Tip* t = make_tip(parent, QStringLiteral("Tipp"), index, text);
    // Minimum height is line spacing times lines plus twips(180); with a spacing of 16 px and 3
    // lines that is 48 px plus twips(180).
    t->setMinimumHeight(t->label()->fontMetrics().lineSpacing() * lines + twips(180));
    return t;
}

} // namespace

int Tavi_WebClient::windowWidth() {
    // The design width plus the themed frame's width, for example 8895 plus the frame allowance;
    // windowHeight adds the height the same way.
    return kDesignWidth + themed_frame().width;
}

int Tavi_WebClient::windowHeight() {
    return kDesignHeight + themed_frame().height;
}

Tavi_WebClient::Tavi_WebClient(WebClient_Class& client, QWidget* parent)
    : QWidget(parent), client_(&client) {
    setObjectName(kWindowName);
    setWindowTitle(kDesignCaption);
    // Controls must exist before connectEdits, which finds them with findChildren and button().
    buildControls();
    connectEdits();
    resize_to_design(this, windowWidth(), windowHeight());
}

Tavi_WebClient::~Tavi_WebClient() = default;

void Tavi_WebClient::buildControls() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(twips(120), twips(90), twips(120), 0);
    root->setSpacing(twips(90));

    title_ = label(this, QStringLiteral("Menuleiste"), kDesignCaption, 1);
    set_heading_font(title_);
    root->addWidget(title_);

    // Outer tab 0 is the settings page holding the inner tabs, tab 1 the preview; outerTabChanged
    // and Form_Load depend on these indexes.
    outer_ = named(new QTabWidget(this), QStringLiteral("SSTab1"));
    inner_ = named(new QTabWidget(outer_), QStringLiteral("SSTab2"));
    inner_->addTab(buildDisplayPage(), QStringLiteral("Anzeige"));
    inner_->addTab(buildAddressPage(), QStringLiteral("Adresse"));
    inner_->addTab(buildTemplatePage(), QStringLiteral("Vorlage"));
    inner_->addTab(buildFtpPage(), QStringLiteral("FTP"));
    inner_->addTab(buildAutomationPage(), QStringLiteral("Automatisierung"));
    auto* settingsPage = new QWidget(outer_);
    auto* settingsLayout = new QVBoxLayout(settingsPage);
    settingsLayout->setContentsMargins(twips(90), twips(90), twips(90), twips(90));
    settingsLayout->addWidget(inner_);
    outer_->addTab(settingsPage, QStringLiteral("Einstellungen"));
    outer_->addTab(buildPreviewPage(), QStringLiteral("Vorschau"));
    root->addWidget(outer_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(twips(90));
    buttons->addStretch(1);
    ok_ = push(this, QStringLiteral("ok"), QStringLiteral("OK"));
    cancel_ = push(this, QStringLiteral("Abbrechen"), QStringLiteral("Abbrechen"));
    apply_ = push(this, QStringLiteral("Uebernehmen"), QStringLiteral("Übernehmen"));
    // Übernehmen starts disabled; edited() enables it after a change the operator makes.
    apply_->setEnabled(false);
    for (QPushButton* b : {ok_, cancel_, apply_})
        buttons->addWidget(b);
    // bind_default_and_cancel is given OK and Abbrechen.
    bind_default_and_cancel(this, ok_, cancel_);
    root->addLayout(buttons);

    statusBar_ = named(new QStatusBar(this), QStringLiteral("StatusBar1"));
    statusBar_->setSizeGripEnabled(false);
    statusPanel_ = new QLabel(statusBar_);
    statusPanel_->setProperty(kInnerPartProperty, true);
    statusPanel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The panel takes the status bar's full width through stretch factor 1.
    statusBar_->addWidget(statusPanel_, 1);
    root->addWidget(statusBar_);

    connect(outer_, &QTabWidget::currentChanged, this, &Tavi_WebClient::outerTabChanged);
    // The first addTab emitted currentChanged before this connect, so the call is made by hand to
    // hide the preview-only buttons while tab 0 is current.
    outerTabChanged(0);
}

QWidget* Tavi_WebClient::buildDisplayPage() {
    auto* page = new QWidget(inner_);
    auto* layout = new QVBoxLayout(page);

    auto* controls =
        named(new QGroupBox(QStringLiteral("Player"), page), QStringLiteral("Frame"), 0);
    auto* controlsLayout = new QVBoxLayout(controls);
    // Both radio buttons share the group box as parent, so Qt makes them mutually exclusive;
    // Option3 and Option2 work the same way in their own boxes.
    option1_[0] = named(new QRadioButton(QStringLiteral("mit Controls"), controls),
                        QStringLiteral("Option1"), 0);
    option1_[1] = named(new QRadioButton(QStringLiteral("ohne Controls"), controls),
                        QStringLiteral("Option1"), 1);
    for (QRadioButton* r : option1_)
        controlsLayout->addWidget(r);
    layout->addWidget(controls);

    auto* size =
        named(new QGroupBox(QStringLiteral("Größe des Players"), page), QStringLiteral("Frame"), 1);
    auto* sizeLayout = new QGridLayout(size);
    option3_[0] =
        named(new QRadioButton(QStringLiteral("anhand des gewählten Profiles bestimmen"), size),
              QStringLiteral("Option3"), 0);
    option3_[1] = named(new QRadioButton(QStringLiteral("selbst festlegen"), size),
                        QStringLiteral("Option3"), 1);
    sizeLayout->addWidget(option3_[0], 0, 0, 1, 4);
    sizeLayout->addWidget(option3_[1], 1, 0, 1, 4);
    breiteLabel_ = label(size, QStringLiteral("lbl_Breite"), QStringLiteral("Breite:"));
    hoeheLabel_ = label(size, QStringLiteral("lbl_Hoehe"), QStringLiteral("Höhe:"));
    breite_ = line(size, QStringLiteral("Text_Breite"));
    hoehe_ = line(size, QStringLiteral("Text_Hoehe"));
    for (QLineEdit* e : {breite_, hoehe_}) {
        // Width and height accept only whole numbers from 0 to 32767; the validator is owned by
        // its edit.
        e->setValidator(new QIntValidator(0, 32767, e));
        e->setMaximumWidth(twips(1200));
    }
    sizeLayout->addWidget(breiteLabel_, 2, 0);
    sizeLayout->addWidget(breite_, 2, 1);
    sizeLayout->addWidget(hoeheLabel_, 2, 2);
    sizeLayout->addWidget(hoehe_, 2, 3);
    // The empty fifth column takes the spare width, keeping the size fields packed at the left.
    sizeLayout->setColumnStretch(4, 1);
    layout->addWidget(size);

    layout->addWidget(tip(page, 0,
                          QStringLiteral("Browser spielen den Stream nicht selbst ab: die Seite "
                                         "bietet ihn den Besuchern als Link für ihren "
                                         "Medienplayer an. Größe und Controls gelten für den "
                                         "eingebetteten Player älterer Browser."),
                          3));
    layout->addStretch(1);
    return page;
}

QWidget* Tavi_WebClient::buildAddressPage() {
    auto* page = new QWidget(inner_);
    auto* layout = new QVBoxLayout(page);
    auto* group = named(new QGroupBox(QStringLiteral("Adresse des Streams auf der Seite"), page),
                        QStringLiteral("Frame"), 2);
    auto* grid = new QGridLayout(group);
    static const char* const kTexts[] = {"mit lokale IP", "mit LAN Adresse", "mit Internet-IP"};
    for (int i = 0; i < 3; ++i) {
        // Row i pairs Option2(i) with the read-only address field iptexturl(i).
        option2_[size_t(i)] = named(new QRadioButton(QString::fromUtf8(kTexts[i]), group),
                                    QStringLiteral("Option2"), i);
        iptexturl_[size_t(i)] = read_only(line(group, QStringLiteral("iptexturl"), i));
        grid->addWidget(option2_[size_t(i)], i, 0);
        grid->addWidget(iptexturl_[size_t(i)], i, 1);
    }
    grid->setColumnStretch(1, 1);
    layout->addWidget(group);
    layout->addWidget(tip(page, 1,
                          QStringLiteral("Besucher aus dem Internet erreichen die Webcam nur über "
                                         "die Internet-IP; leiten Sie dazu den Port der Webcam "
                                         "im Router an diesen Rechner weiter."),
                          2));
    layout->addStretch(1);
    return page;
}

QWidget* Tavi_WebClient::buildTemplatePage() {
    auto* page = new QWidget(inner_);
    auto* grid = new QGridLayout(page);
    // The labels share the name lbl1 and differ by index; "Datei:" has index 3 and the file name
    // label zieldatei_ index 2.
    grid->addWidget(label(page, QStringLiteral("lbl1"), QStringLiteral("Vorlage:"), 0), 0, 0);
    pfad_[0] = line(page, QStringLiteral("pfad"), 0);
    grid->addWidget(pfad_[0], 0, 1);
    // The two Durchsuchen buttons of this page carry indexes 0 and 1, which connectEdits uses
    // through browseButton.
    grid->addWidget(push(page, QStringLiteral("Durchsuchen"), QStringLiteral("Durchsuchen"), 0), 0,
                    2);
    grid->addWidget(label(page, QStringLiteral("lbl1"), QStringLiteral("Zielordner:"), 1), 1, 0);
    pfad_[1] = line(page, QStringLiteral("pfad"), 1);
    grid->addWidget(pfad_[1], 1, 1);
    grid->addWidget(push(page, QStringLiteral("Durchsuchen"), QStringLiteral("Durchsuchen"), 1), 1,
                    2);
    grid->addWidget(label(page, QStringLiteral("lbl1"), QStringLiteral("Datei:"), 3), 2, 0);
    zieldatei_ = label(page, QStringLiteral("lbl1"), QString(), 2);
    zieldatei_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(zieldatei_, 2, 1, 1, 2);
    grid->addWidget(tip(page, 2,
                        QStringLiteral("Eine Vorlage funktioniert, wenn sie diesen Block "
                                       "enthält. Kopieren Sie ihn in Ihre eigene Seite."),
                        2),
                    3, 0, 1, 3);
    // Both texts are read-only and unwrapped, so the template block and the generated result keep
    // their lines.
    vorlagentext_ = named(new QPlainTextEdit(page), QStringLiteral("Vorlagentext"));
    zieltext_ = named(new QPlainTextEdit(page), QStringLiteral("Zieltext"));
    for (QPlainTextEdit* t : {vorlagentext_, zieltext_}) {
        t->setReadOnly(true);
        t->setLineWrapMode(QPlainTextEdit::NoWrap);
    }
    grid->addWidget(vorlagentext_, 4, 0, 1, 3);
    grid->addWidget(label(page, QStringLiteral("lbl1"), QStringLiteral("Erzeugt:"), 4), 5, 0, 1, 3);
    grid->addWidget(zieltext_, 6, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    return page;
}

QWidget* Tavi_WebClient::buildFtpPage() {
    auto* page = new QWidget(inner_);
    auto* grid = new QGridLayout(page);
    int row = 0;
    // Each call adds one row and advances the captured row counter; without an extra widget the
    // edit spans both the edit and button columns.
    auto field = [&](const QString& caption, int labelIndex, int index, QWidget* extra) {
        grid->addWidget(label(page, QStringLiteral("lbl2"), caption, labelIndex), row, 0);
        pfad_[size_t(index)] = line(page, QStringLiteral("pfad"), index);
        grid->addWidget(pfad_[size_t(index)], row, 1, 1, extra ? 1 : 2);
        if (extra) grid->addWidget(extra, row, 2);
        ++row;
    };
    // The pfad indexes follow the header's mapping, not the row order: server 4, port 2, user 5,
    // password 6; index 3 is never created, so pfad_[3] stays null.
    field(QStringLiteral("Server:"), 0, 4, nullptr);
    field(QStringLiteral("Port:"), 1, 2, nullptr);
    pfad_[2]->setMaximumWidth(twips(1200));
    field(QStringLiteral("Benutzer:"), 2, 5, nullptr);
    field(QStringLiteral("Passwort:"), 3, 6, nullptr);
    pfad_[6]->setEchoMode(QLineEdit::Password);
    // The password is masked and flagged as sensitive, so input methods should neither show nor
    // learn it.
    pfad_[6]->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData);

    auto* checks = new QHBoxLayout;
    passive_ = named(new QCheckBox(QStringLiteral("Passivemode verwenden"), page),
                     QStringLiteral("passive_check"));
    tls_ = named(new QCheckBox(QStringLiteral("FTP über TLS"), page), QStringLiteral("tls_check"));
    closeLog_ = named(new QCheckBox(QStringLiteral("Logfenster schliessen"), page),
                      QStringLiteral("close_ftp_check"));
    for (QCheckBox* c : {passive_, tls_, closeLog_})
        checks->addWidget(c);
    checks->addStretch(1);
    grid->addLayout(checks, row++, 0, 1, 3);

    // The remote folder (pfad 8) gets the FTP browse button, the offline video (pfad 9) the local
    // Durchsuchen button with index 6.
    field(QStringLiteral("Ordner:"), 4, 8,
          push(page, QStringLiteral("Durchsuchen_ftp"), QStringLiteral("Durchsuchen")));
    field(QStringLiteral("Dateiname:"), 5, 7, nullptr);
    field(QStringLiteral("Offline-Video:"), 6, 9,
          push(page, QStringLiteral("Durchsuchen"), QStringLiteral("Durchsuchen"), 6));

    grid->addWidget(label(page, QStringLiteral("lbl2"), QStringLiteral("Lokal:"), 7), row, 0);
    // The local and web paths are display fields; updateWebAddress fills webpfad.
    lokalpfad_ = read_only(line(page, QStringLiteral("lokalpfad")));
    grid->addWidget(lokalpfad_, row, 1);
    grid->addWidget(push(page, QStringLiteral("openlocal_file"), QStringLiteral("öffnen")), row++,
                    2);
    grid->addWidget(label(page, QStringLiteral("lbl2"), QStringLiteral("Web:"), 8), row, 0);
    webpfad_ = read_only(line(page, QStringLiteral("webpfad")));
    grid->addWidget(webpfad_, row, 1);
    grid->addWidget(push(page, QStringLiteral("openwww_file"), QStringLiteral("öffnen")), row++, 2);

    auto* actions = new QHBoxLayout;
    actions->addWidget(
        push(page, QStringLiteral("checkFTP"), QStringLiteral("Überprüfe FTP-Einstellungen")));
    // Upload button 1 sits on the FTP page and upload button 0 on the preview page; both share the
    // name uploadFTP, so they are reached through upload_.
    upload_[1] = push(page, QStringLiteral("uploadFTP"), QStringLiteral("Teste Upload"), 1);
    actions->addWidget(upload_[1]);
    actions->addStretch(1);
    grid->addLayout(actions, row++, 0, 1, 3);
    grid->addWidget(tip(page, 3,
                        QStringLiteral("Das Passwort wird im Schlüsselbund des Desktops "
                                       "aufbewahrt; ohne Schlüsselbund in der "
                                       "Einstellungsdatei, die nur Ihr Benutzer lesen kann."),
                        2),
                    row++, 0, 1, 3);
    // A stretch in the row after the last pushes all rows up.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    return page;
}

QWidget* Tavi_WebClient::buildAutomationPage() {
    auto* page = new QWidget(inner_);
    auto* layout = new QVBoxLayout(page);
    auto* group = named(new QGroupBox(QStringLiteral("Beim Start und Stopp des Encoders"), page),
                        QStringLiteral("Frame"), 3);
    auto* groupLayout = new QVBoxLayout(group);
    static const char* const kTexts[] = {
        "Webseite beim Start und Stopp des Encoders neu erzeugen",
        "Webseite beim Start des Encoders per FTP hochladen",
        "beim Stopp des Encoders Webseite mit Offline-Video hochladen"};
    for (int i = 0; i < 3; ++i) {
        // The three checks share one name with indexes 0 to 2, in the order of kTexts.
        automation_[size_t(i)] = named(new QCheckBox(QString::fromUtf8(kTexts[i]), group),
                                       QStringLiteral("automatisierungs_checks"), i);
        groupLayout->addWidget(automation_[size_t(i)]);
    }
    layout->addWidget(group);

    auto* chat = named(new QGroupBox(QStringLiteral("Chat"), page), QStringLiteral("Frame"), 4);
    auto* chatLayout = new QVBoxLayout(chat);
    checkChat_ =
        named(new QCheckBox(QStringLiteral("Chat Client für diesen Webclient aktivieren"), chat),
              QStringLiteral("Check_Chat"));
    // The chat status starts empty.
    chatstat_ = label(chat, QStringLiteral("chatstat"), QString());
    chatLayout->addWidget(checkChat_);
    chatLayout->addWidget(chatstat_);
    layout->addWidget(chat);
    layout->addStretch(1);
    return page;
}

QWidget* Tavi_WebClient::buildPreviewPage() {
    auto* page = new QWidget(outer_);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(twips(90), twips(90), twips(90), twips(90));
    auto* bar = new QHBoxLayout;
    bar->addWidget(push(page, QStringLiteral("Refresher"), QStringLiteral("Refresh")));
    bar->addStretch(1);
    bar->addWidget(label(page, QStringLiteral("lbl3"), QStringLiteral("OnlineStatus:")));
    onlinestat_ = label(page, QStringLiteral("onlinestat"), QString());
    QFont bold = onlinestat_->font();
    bold.setBold(true);
    // The online status value is shown in bold, next to its plain caption.
    onlinestat_->setFont(bold);
    bar->addWidget(onlinestat_);
    layout->addLayout(bar);
    browser_ = named(new PagePreview(page), QStringLiteral("WebBrowser1"));
    // Stretch 1 gives the browser all height the button bars leave.
    layout->addWidget(browser_, 1);
    // The preview's own buttons, shown with this page only.
    auto* actions = new QHBoxLayout;
    actions->addWidget(
        push(page, QStringLiteral("openbrowser"), QStringLiteral("öffnen in  Browser")));
    actions->addWidget(
        push(page, QStringLiteral("sendemail"), QStringLiteral("versenden als Email")));
    // Upload button 0, with openbrowser and sendemail, is shown only while the preview tab is
    // current.
    upload_[0] = push(page, QStringLiteral("uploadFTP"), QStringLiteral("uploaden via FTP"), 0);
    actions->addWidget(upload_[0]);
    actions->addStretch(1);
    layout->addLayout(actions);
    return page;
}

QPushButton* Tavi_WebClient::button(const QString& name) const {
    // Searches every descendant and returns the first button with the name, or null; names used by
    // several buttons, such as Durchsuchen, need browseButton or upload_.
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->objectName() == name) return b;
    return nullptr;
}

QPushButton* Tavi_WebClient::browseButton(int i) const {
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->objectName() == QStringLiteral("Durchsuchen") && control_index(b) == i) return b;
    return nullptr;
}

void Tavi_WebClient::connectEdits() {
    const auto edit = [this] { edited(); };
    // Every radio and check button marks the window edited, the Option3 pair included besides its
    // own handler below.
    for (auto* r : findChildren<QRadioButton*>())
        connect(r, &QRadioButton::toggled, this, edit);
    for (auto* c : findChildren<QCheckBox*>())
        connect(c, &QCheckBox::toggled, this, edit);
    // Index 3 is left out because pfad_[3] was never created.
    for (int i : {0, 1, 2, 4, 5, 6, 7, 8, 9}) {
        connect(pfad_[size_t(i)], &QLineEdit::textChanged, this, edit);
        // eventFilter reacts to FocusOut on these edits only, since no other edit installs the
        // filter.
        pfad_[size_t(i)]->installEventFilter(this); // leaving the box: the web address
    }
    for (QLineEdit* e : {breite_, hoehe_})
        connect(e, &QLineEdit::textChanged, this, edit);
    for (QRadioButton* r : option3_)
        connect(r, &QRadioButton::toggled, this, &Tavi_WebClient::sizeOptionChanged);

    // A port that is no number stops the storing: OK leaves the window open to mend it,
    // Übernehmen loads again all the same.
    connect_dialog_buttons({ok_, cancel_, apply_}, {.load = [this] { laden(); },
                                                    .close = [this] { close(); },
                                                    .try_save = [this] { return speichern(); }});
    connect(button(QStringLiteral("checkFTP")), &QPushButton::clicked, this,
            &Tavi_WebClient::checkFTP_Click);
    // Each upload button passes its index, 0 for the preview page and 1 for the FTP page.
    for (int i = 0; i < 2; ++i)
        connect(upload_[size_t(i)], &QPushButton::clicked, this, [this, i] { uploadFTP_Click(i); });
    connect(button(QStringLiteral("Durchsuchen_ftp")), &QPushButton::clicked, this,
            &Tavi_WebClient::Durchsuchen_ftp_Click);
    // The template, target folder and offline video browse buttons have indexes 0, 1 and 6.
    for (int i : {0, 1, 6})
        connect(browseButton(i), &QPushButton::clicked, this, [this, i] { Durchsuchen_Click(i); });
    connect(button(QStringLiteral("Refresher")), &QPushButton::clicked, this, [this] {
        refresh();
        showOnlineStatus();
    });
    connect(browser_, &PagePreview::linkClicked, this, &Tavi_WebClient::WebBrowser1_LinkClick);
    connect(button(QStringLiteral("openbrowser")), &QPushButton::clicked, this,
            &Tavi_WebClient::openbrowser_Click);
    connect(button(QStringLiteral("openlocal_file")), &QPushButton::clicked, this,
            &Tavi_WebClient::openlocal_file_Click);
    connect(button(QStringLiteral("openwww_file")), &QPushButton::clicked, this,
            &Tavi_WebClient::openwww_file_Click);
    connect(button(QStringLiteral("sendemail")), &QPushButton::clicked, this,
            &Tavi_WebClient::sendemail_Click);
}

bool Tavi_WebClient::eventFilter(QObject* watched, QEvent* event) {
    // The event is never consumed: the base class handles it after the address is rebuilt.
    if (event->type() == QEvent::FocusOut && qobject_cast<QLineEdit*>(watched)) updateWebAddress();
    return QWidget::eventFilter(watched, event);
}

void Tavi_WebClient::edited() {
    // Changes made while loading_ is set, for instance while the controls are filled, do not
    // enable Übernehmen.
    if (!loading_) apply_->setEnabled(true);
}

void Tavi_WebClient::sizeOptionChanged() {
    // Only "selbst festlegen" enables the size fields and their labels; toggled fires for both
    // radio buttons, so this runs twice per switch with the same result.
    const bool own = option3_[1]->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{breite_, hoehe_, breiteLabel_, hoeheLabel_})
        w->setEnabled(own);
}

void Tavi_WebClient::outerTabChanged(int index) {
    // Index 1 is the preview tab; upload button 1 on the FTP page is not affected.
    for (const char* name : {"openbrowser", "sendemail"})
        button(QString::fromLatin1(name))->setVisible(index == 1);
    upload_[0]->setVisible(index == 1);
}

void Tavi_WebClient::Form_Load(const WindowHost* main) {
    log_debug(caption(), QStringLiteral("Start Form_Load"));
    // Translation runs before the tab switch below, while the first tabs are still current.
    translate_window(this);     // the tabs' first pages open, as the translation expects
    outer_->setCurrentIndex(1); // the preview first
    apply_tooltips(this);
    // The child window is sized to the inner size derived from the design width and height.
    resize_child_window(this, design_inner_size(windowWidth(), windowHeight()));
    if (main) place_in_main_window(this, *main, windowWidth(), windowHeight(), 100);
    log_debug(caption(), QStringLiteral("Ende Form_Load"));
}

void Tavi_WebClient::closeEvent(QCloseEvent* event) {
    // Unloading runs before the window is deleted.
    Form_Unload();
    event->accept();
    // discarded() lets holders of this window see that it is going away, so the next opening makes
    // a new one.
    discarded_ = true;
    QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    (frame ? frame : static_cast<QWidget*>(this))->deleteLater();
}

void Tavi_WebClient::Form_Unload() {
    log_debug(caption(), QStringLiteral("Start Form_Unload"));
    // Unloading only hides the child window; deletion is left to closeEvent.
    hide_child_window(this);
    log_debug(caption(), QStringLiteral("Ende Form_Unload"));
}
