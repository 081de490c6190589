/*
 * Builds and runs the network configuration window. It holds three address fields, list 1 of local
 * addresses, list 2 of IP echo pages, three option rows of check box and combo, and OK, Cancel and
 * Apply buttons. Laden copies Netzwerk's settings into the controls; Speichern gathers the
 * controls into a NetzwerkForm, normalises it and stores it. The list buttons and typing an
 * address can change Netzwerk's automatic-check settings at once, after a question. The single
 * window lives in g_window and is shown and closed through Netzwerk's show_Netzwerk and
 * unload_Netzwerk callbacks.
 */
#include "network/ui/tavi_netzwerk.h"

#include "controls/ui/mycaptions.h"
#include "controls/ui/tip_box.h"
#include "controls/ui/window_parts.h"
#include "core/dialogs.h"
#include "core/funktionen.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "core/ui/design_geometry.h"
#include "core/ui/translate_window.h"
#include "core/ui/window_host.h"
#include "network/netzwerk.h"
#include "network/netzwerk_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

namespace {

const QString kWindowName = QStringLiteral("Tavi_Netzwerk");
const QString kSource = QStringLiteral("Tavi");
// Guarded pointer, so it reads null once the window is deleted and open_netzwerk_window builds a
// new one.
QPointer<Tavi_Netzwerk> g_window;

// Read-only two-column list whose selection covers whole rows. Column 0, 600 twips wide, holds the
// row's 1-based number, which btn_getIP_Click reads back as a position; column 1 holds the text.
QTreeWidget* make_list(QWidget* parent, const QString& name, const QString& second) {
    auto* list = new QTreeWidget(parent);
    set_control(list, name);
    list->setColumnCount(2);
    list->setHeaderLabels({QStringLiteral("Nr."), second});
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows); // full-row selection
    list->setAllColumnsShowFocus(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->header()->resizeSection(0, twips(600));
    return list;
}

// Both helpers accept a null item, as currentItem() and currentItemChanged give when no row is
// current, and then return an empty string.
QString item_number(const QTreeWidgetItem* item) {
    return item ? item->text(0) : QString();
}
QString item_text(const QTreeWidgetItem* item) {
    return item ? item->text(1) : QString();
}

// Cancel counts like No, since every caller compares only with Yes.
MsgAnswer ask(const QString& text, const QString& caption) {
    return dialogs().message(text, caption, MsgIcon::Question, MsgButtons::YesNoCancel);
}

} // namespace

int Tavi_Netzwerk::designWidth() {
    return 8130 + themed_frame().width;
}
int Tavi_Netzwerk::designHeight() {
    return 7530 + themed_frame().height;
}

Tavi_Netzwerk::Tavi_Netzwerk(QWidget* parent) : QWidget(parent) {
    setObjectName(kWindowName);
    setWindowTitle(QStringLiteral("Netzwerk Konfiguration"));
    build();
    resize_to_design(this, designWidth(), designHeight());
}

void Tavi_Netzwerk::build() {
    title_ = make_title_label(this, windowTitle());
    place_twips(title_, 120, 120, 7770, 375);

    // Fields 0 and 1 (computer name and local address) share the control name pcdata and are
    // locked; field 2, the Internet address, is named Text and stays editable.
    const char* const captions[] = {"Rechnername:", "Lokale IP:", "Internet IP:"};
    for (int i = 0; i < 3; ++i) {
        auto* field = new mycaptions(this);
        set_control(field, i < 2 ? QStringLiteral("pcdata") : QStringLiteral("Text"), i);
        field->setCaption(QString::fromUtf8(captions[i]));
        field->setProzent_Text(60);
        field->setLocked(i < 2);
        place_twips(field, 120, 600 + i * 390, 3840, 315);
        fields_[size_t(i)] = field;
    }
    // textEdited fires only for the user's own edits, not for setText, so Laden filling the field
    // is not taken as typing.
    connect(fields_[2]->valueBox(), &QLineEdit::textEdited, this, &Tavi_Netzwerk::addressTyped);

    onlinestat_ = new mycaptions(this);
    set_control(onlinestat_, QStringLiteral("onlinestat"));
    onlinestat_->setCaption(QStringLiteral("OnlineStatus:"));
    onlinestat_->setLocked(true);
    onlinestat_->setProzent_Text(50);
    place_twips(onlinestat_, 4080, 600, 3930, 315);

    const char* const listCaptions[] = {"Liste 1: lokale IP Adressen",
                                        "Liste 2: Webseiten mit IP Informationen"};
    for (int i = 0; i < 2; ++i) {
        auto* label = new QLabel(QString::fromUtf8(listCaptions[i]), this);
        set_control(label, QStringLiteral("lbl_Liste"), i);
        place_twips(label, i == 0 ? 120 : 4080, 1800, i == 0 ? 3840 : 3930, 255);
        listLabels_[size_t(i)] = label;
    }
    list1_ = make_list(this, QStringLiteral("ListView1"), QStringLiteral("IP Adresse"));
    place_twips(list1_, 120, 2100, 3840, 1800);
    list2_ = make_list(this, QStringLiteral("ListView2"),
                       QStringLiteral("Webseite mit IP Informationen"));
    place_twips(list2_, 4080, 2100, 3930, 1800);
    // Picking a row by mouse or keys enables the buttons that act on that row.
    connect(list1_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { list1Clicked(item); });
    connect(list2_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { list2Clicked(item); });

    auto button = [this](const QString& text, const QString& name, int left, int width) {
        auto* b = new QPushButton(text, this);
        set_control(b, name);
        place_twips(b, left, 3960, width, 375);
        return b;
    };
    getIp_ = button(QStringLiteral("Übernehmen"), QStringLiteral("btn_getIP"), 120, 3840);
    getIpOnline_ =
        button(QStringLiteral("Übernehmen"), QStringLiteral("btn_getIP_Online"), 4080, 1250);
    list2add_ = button(QStringLiteral("Hinzufügen"), QStringLiteral("btn_list2add"), 5420, 1250);
    list2remove_ =
        button(QStringLiteral("Entfernen"), QStringLiteral("btn_list2remove"), 6760, 1250);
    connect(getIp_, &QPushButton::clicked, this, &Tavi_Netzwerk::btn_getIP_Click);
    connect(getIpOnline_, &QPushButton::clicked, this, &Tavi_Netzwerk::btn_getIP_Online_Click);
    connect(list2add_, &QPushButton::clicked, this, &Tavi_Netzwerk::btn_list2add_Click);
    connect(list2remove_, &QPushButton::clicked, this, &Tavi_Netzwerk::btn_list2remove_Click);

    const char* const checkCaptions[] = {"Internetverbindung aufbauen",
                                         "Internet IP aus Liste 1 automatisch bestimmen",
                                         "Internet IP aus Liste 2 automatisch bestimmen"};
    for (int i = 0; i < 3; ++i) {
        auto* check = new QCheckBox(QString::fromUtf8(checkCaptions[i]), this);
        set_control(check, QStringLiteral("Check"), i);
        place_twips(check, 120, 4500 + i * 420, 4620, 315);
        checks_[size_t(i)] = check;
        auto* combo = new QComboBox(this);
        set_control(combo, QStringLiteral("Combo1"), i);
        place_twips(combo, 4800, 4480 + i * 420, 3210, 315);
        combos_[size_t(i)] = combo;
        // i is captured by value, so each check box enables only the combo of its own row.
        connect(check, &QCheckBox::clicked, this, [this, i] { checkClicked(i); });
        // Only a user's choice in a combo (activated, not a programmatic index change) enables
        // Apply.
        connect(combo, &QComboBox::activated, this, &Tavi_Netzwerk::enableApply);
    }

    tips_[0] = make_tip(this, QStringLiteral("Tipp"), 0,
                        QStringLiteral("Die Internet IP wird beim Start eines Encoders automatisch "
                                       "bestimmt, wenn eine der beiden Optionen gewählt ist."));
    place_twips(tips_[0], 120, 5820, 3840, 735);
    tips_[1] = make_tip(this, QStringLiteral("Tipp"), 1,
                        QStringLiteral("Hinter einem Router liefert nur eine IP-Webseite (Liste 2) "
                                       "die Adresse, unter der die Webcams erreichbar sind."));
    place_twips(tips_[1], 4080, 5820, 3930, 735);

    const DialogButtons buttons = make_dialog_buttons(this, 6720, {3420, 4980, 6540}, 1455);
    ok_ = buttons.ok;
    cancel_ = buttons.cancel;
    apply_ = buttons.apply;
    connect_dialog_buttons(
        buttons, {[this] { Laden(); }, [this] { Speichern(); }, [this] { close_window(); }});
}

void Tavi_Netzwerk::Form_Load(const WindowHost* main) {
    settings_form_load(this, main, designWidth(), designHeight());
}

// Joins two language captions with a space for the title, then reloads everything, so each opening
// shows the stored settings rather than edits that were never applied.
void Tavi_Netzwerk::init() {
    const QString caption = languages().caption(LangCaption::T_Netzwerk) + QLatin1Char(' ') +
                            languages().caption(LangCaption::T_Konfiguration);
    setWindowTitle(caption);
    title_->setText(caption);
    Laden();
}

// Rebuilds every control from Netzwerk and numbers the rows of both lists from 1.
void Tavi_Netzwerk::Laden() {
    Trace trace(caption(), QStringLiteral("Laden"));
    log_status(kSource, QStringLiteral("lade Netzwerkkonfiguration..."));
    // While loading_ is true, enableApply does nothing, so filling the controls never enables
    // Apply.
    loading_ = true;
    Netzwerk& net = netzwerk();
    for (QComboBox* c : combos_)
        c->clear();
    list1_->clear();
    list2_->clear();
    getIp_->setEnabled(false);
    list2remove_->setEnabled(false);
    getIpOnline_->setEnabled(false);

    fields_[0]->setText(net.LAN_Name());
    fields_[1]->setText(net.lokal_IP());
    fields_[2]->setText(net.akt_IP());

    const QIcon publicIcon = style()->standardIcon(QStyle::SP_DriveNetIcon);
    const QStringList ips = net.get_IPs();
    for (qsizetype i = 0; i < ips.size(); ++i) {
        auto* item = new QTreeWidgetItem(list1_, {QString::number(i + 1), ips[i]});
        // Addresses for which is_public_ip holds get the network-drive icon in the number column.
        if (is_public_ip(ips[i])) item->setIcon(0, publicIcon);
    }
    // The handler is called directly and does not make the row current.
    if (list1_->topLevelItemCount() > 0) list1Clicked(list1_->topLevelItem(0));
    const QStringList pages = net.get_IPWebsites();
    for (qsizetype i = 0; i < pages.size(); ++i)
        new QTreeWidgetItem(list2_, {QString::number(i + 1), pages[i]});
    if (list2_->topLevelItemCount() > 0) list2Clicked(list2_->topLevelItem(0));

    combos_[0]->addItems(net.get_Onlineverbindungen());
    // findText gives -1 for a stored connection that is not in the list; qMax turns it into 0, the
    // first entry.
    combos_[0]->setCurrentIndex(qMax(0, combos_[0]->findText(net.Onlineverbindung())));
    // The combo index is the position minus 1, so a stored 0 is first rewritten in Netzwerk as 1;
    // position 1 then shows as index 0.
    if (net.wievielte_IP() == 0) net.set_wievielte_IP(1);
    combos_[1]->addItems(position_entries());
    combos_[1]->setCurrentIndex(net.wievielte_IP() - 1);
    // Empty page entries are left out of combo 2 although list 2 shows them, so combo 2's indices
    // need not match list 2's numbers.
    for (const QString& page : pages)
        if (!page.isEmpty()) combos_[2]->addItem(page);
    // A stored page that is not among the entries gives -1, which leaves combo 2 with nothing
    // selected.
    combos_[2]->setCurrentIndex(combos_[2]->findText(net.IPWebsite()));

    // Each check box enables its own combo, so an unticked option leaves its combo greyed.
    const bool flags[] = {net.auto_online(), net.auto_IPcheck(), net.auto_IPcheck_website()};
    for (int i = 0; i < 3; ++i) {
        checks_[size_t(i)]->setChecked(flags[i]);
        combos_[size_t(i)]->setEnabled(flags[i]);
    }
    showOnlineStatus();

    // The buttons that the first rows' handlers may have enabled are disabled again, so each waits
    // for the user to pick a row.
    apply_->setEnabled(false);
    getIp_->setEnabled(false);
    getIpOnline_->setEnabled(false);
    list2remove_->setEnabled(false);
    loading_ = false;
    clear_statuspanel();
}

// Text and background colour come from Netzwerk's current online state record.
void Tavi_Netzwerk::showOnlineStatus() {
    const StateRecord online = netzwerk().get_Onlinestatus();
    onlinestat_->setText(online.text);
    // The state colours are light: dark text on them (the field's usual white is not
    // readable there).
    onlinestat_->setForeColor(Qt::black);
    onlinestat_->setBackColor(QColor(online.colour.red, online.colour.green, online.colour.blue));
}

// form.position takes combo 1's index as it stands, one less than the wievielte_IP that Laden
// showed. The check boxes take the normalised values back before storing, so they show what is
// stored.
void Tavi_Netzwerk::Speichern() {
    Trace trace(caption(), QStringLiteral("Speichern"));
    log_status(kSource, QStringLiteral("speichere Netzwerkkonfiguration..."));
    NetzwerkForm form;
    form.aktIp = fields_[2]->Text();
    form.autoOnline = checks_[0]->isChecked();
    form.connection = combos_[0]->currentText();
    form.autoIpCheck = checks_[1]->isChecked();
    form.position = combos_[1]->currentIndex();
    form.autoIpCheckWebsite = checks_[2]->isChecked();
    form.echoPage = combos_[2]->currentText();
    form = normalised(form);
    checks_[0]->setChecked(form.autoOnline);
    checks_[1]->setChecked(form.autoIpCheck);
    checks_[2]->setChecked(form.autoIpCheckWebsite);
    store_network_form(netzwerk(), form);
    clear_statuspanel();
}

// The copy button is enabled only for a row with an address that is not the language's placeholder
// text.
void Tavi_Netzwerk::list1Clicked(QTreeWidgetItem* item) {
    const QString address = item_text(item);
    getIp_->setEnabled(item && !address.isEmpty() && address != languages().platzhalter());
}

// A row with a page enables both asking that page and removing it.
void Tavi_Netzwerk::list2Clicked(QTreeWidgetItem* item) {
    const bool page = item && !item_text(item).isEmpty();
    getIpOnline_->setEnabled(page);
    list2remove_->setEnabled(page);
}

void Tavi_Netzwerk::checkClicked(int i) {
    combos_[size_t(i)]->setEnabled(checks_[size_t(i)]->isChecked());
    enableApply();
}

void Tavi_Netzwerk::enableApply() {
    if (!loading_) apply_->setEnabled(true);
}

// While either automatic check is on, typing asks at most once per opening whether to turn both
// off. typingAsked_ is set before the question, so answering No also stops further questions until
// close_window resets it.
void Tavi_Netzwerk::addressTyped() {
    enableApply();
    Netzwerk& net = netzwerk();
    if (typingAsked_ || !(net.auto_IPcheck() || net.auto_IPcheck_website())) return;
    typingAsked_ = true;
    if (dialogs().message(languages().text(26) + QStringLiteral("\r\n") + languages().text(27),
                          caption(), MsgIcon::Question, MsgButtons::YesNo) != MsgAnswer::Yes)
        return;
    net.set_auto_IPcheck(false);
    net.set_auto_IPcheck_website(false);
    // Only Netzwerk and the controls change here; Apply is already enabled, and Speichern later
    // takes the unticked boxes.
    for (int i : {1, 2}) {
        checks_[size_t(i)]->setChecked(false);
        combos_[size_t(i)]->setEnabled(false);
    }
}

// Copies the selected local address into the Internet field. Unless the automatic check already
// uses that position, it then offers to make the position the automatic source.
void Tavi_Netzwerk::btn_getIP_Click() {
    Trace trace(caption(), QStringLiteral("btn_getIP_Click"));
    QTreeWidgetItem* item = list1_->currentItem();
    if (!item) return;
    fields_[2]->setText(item_text(item));
    enableApply();
    // The number column is the row's 1-based position. Example: row 3 is stored as wievielte_IP 3
    // and selects combo index 2.
    const int n = item_number(item).toInt();
    Netzwerk& net = netzwerk();
    if (net.auto_IPcheck() && net.wievielte_IP() == n) return;
    if (ask(languages().text(21) + QString::number(n) + languages().text(22), caption()) !=
        MsgAnswer::Yes)
        return;
    // Turning list 1 on turns list 2 off here, and offerIpWebsite does the reverse.
    net.set_auto_IPcheck_website(false);
    net.set_auto_IPcheck(true);
    net.set_wievielte_IP(qint16(n));
    checks_[1]->setChecked(true);
    checks_[2]->setChecked(false);
    combos_[1]->setEnabled(true);
    combos_[2]->setEnabled(false);
    combos_[1]->setCurrentIndex(n - 1);
}

// Disables its own button until an answer comes; offerIpWebsite enables it again, including on the
// empty-page path.
void Tavi_Netzwerk::btn_getIP_Online_Click() {
    Trace trace(caption(), QStringLiteral("btn_getIP_Online_Click"));
    const QString page = item_text(list2_->currentItem());
    getIpOnline_->setEnabled(false);
    if (page.isEmpty()) {
        offerIpWebsite(page, QString());
        return;
    }
    // The window stays responsive while the page answers; closed meanwhile, it hears no more.
    netzwerk().fetchIpFromWebsite(page, this,
                                  [this, page](const QString& ip) { offerIpWebsite(page, ip); });
}

// An empty answer leaves the field as it was. The question is skipped for an empty page, or when
// that page already is the active automatic source.
void Tavi_Netzwerk::offerIpWebsite(const QString& page, const QString& answer) {
    if (!answer.isEmpty()) {
        fields_[2]->setText(answer);
        enableApply();
    }
    getIpOnline_->setEnabled(true);
    Netzwerk& net = netzwerk();
    if (page.isEmpty() || (net.IPWebsite() == page && net.auto_IPcheck_website())) return;
    if (ask(languages().text(21) + page + languages().text(23), caption()) != MsgAnswer::Yes)
        return;
    net.set_auto_IPcheck(false);
    net.set_auto_IPcheck_website(true);
    net.set_IPWebsite(page);
    checks_[1]->setChecked(false);
    checks_[2]->setChecked(true);
    combos_[1]->setEnabled(false);
    combos_[2]->setEnabled(true);
    // findText gives -1 if the page is no longer in combo 2, for example after removal during the
    // fetch, which leaves no selection.
    combos_[2]->setCurrentIndex(combos_[2]->findText(page));
}

// Adds the trimmed input as a page; a cancelled or blank input adds nothing. Laden runs in every
// case, which also discards any unapplied edits in the other controls.
void Tavi_Netzwerk::btn_list2add_Click() {
    Trace trace(caption(), QStringLiteral("btn_list2add_Click"));
    const std::optional<QString> page =
        dialogs().input(languages().text(59), languages().text(60), QString(), false);
    if (page && !page->trimmed().isEmpty()) {
        netzwerk().add_ip_website(page->trimmed());
        log_status(caption(), QStringLiteral("IP-Webseite hinzugefügt: ") + page->trimmed());
    }
    Laden();
}

// Removing needs a Yes. Laden follows either way, rebuilding both lists and discarding unapplied
// edits.
void Tavi_Netzwerk::btn_list2remove_Click() {
    Trace trace(caption(), QStringLiteral("btn_list2remove_Click"));
    const QString page = item_text(list2_->currentItem());
    if (!page.isEmpty() &&
        ask(languages().text(24) + page + languages().text(25), caption()) == MsgAnswer::Yes) {
        netzwerk().remove_ip_website(page);
        log_status(caption(), QStringLiteral("IP-Webseite entfernt: ") + page);
    }
    Laden();
}

// Resets typingAsked_ so that the next opening may ask about a typed address again.
void Tavi_Netzwerk::close_window() {
    Trace trace(caption(), QStringLiteral("Form_Unload"));
    typingAsked_ = false;
    hide_child_window(this);
}

// The window is built, placed when hidden, reloaded and focused on its Internet address field
// inside the callback handed to show_Netzwerk.
void open_netzwerk_window(WindowHost& main) {
    netzwerk().show_Netzwerk([&main] {
        if (!g_window) {
            g_window = new Tavi_Netzwerk(main.hostWidget());
            main.addChildWindow(g_window);
        }
        if (!child_window_visible(g_window)) g_window->Form_Load(&main);
        g_window->init();
        show_child_window(g_window);
        g_window->internetIp()->valueBox()->setFocus();
    });
}

// Does nothing when there is no window or it is hidden; otherwise the window closes through the
// callback handed to unload_Netzwerk.
void close_netzwerk_window() {
    if (!g_window || !child_window_visible(g_window)) return;
    netzwerk().unload_Netzwerk([] { g_window->close_window(); });
}

// Null when the window was never made or has been deleted.
Tavi_Netzwerk* netzwerk_window() {
    return g_window;
}
