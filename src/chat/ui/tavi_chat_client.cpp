/*
 * Builds and drives the chat client window. The constructor creates every control inside a
 * Hintergrund frame, wires the buttons, the list clicks and a refresh timer, and sizes the window
 * to its design size. open_chat_client_window creates the single window on demand. It calls
 * Form_Load only when the window is not open, then init, which sets the translated caption and
 * runs laden to fill the status panels and both lists from chat(). While loaded, Timer1_Timer
 * repeats that refresh every kTimerMs until closeEvent stops the timer; layout_controls places
 * everything in twips from the inner design size and reruns on each resize.
 */
#include "chat/ui/tavi_chat_client.h"

#include "chat/chat_class.h"
#include "controls/ui/hintergrund.h"
#include "controls/ui/outbar_icons.h"
#include "controls/ui/tip_box.h"
#include "controls/ui/window_parts.h"
#include "core/busy_pointer.h"
#include "core/dialogs.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/mail.h"
#include "core/themed_frame.h"
#include "core/ui/child_window.h"
#include "core/ui/design_geometry.h"
#include "core/ui/translate_window.h"
#include "core/ui/window_host.h"
#include "network/netzwerk.h"
#include "platform/desktop.h"
#include "platform/program_folder.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace {

// The object name of the window, and the source name for status log lines; kCrLf joins the lines
// of message and mail texts.
const QString kWindowName = QStringLiteral("Tavi_Chat_Client");
const QString kSource = QStringLiteral("Tavi");
const QString kCrLf = QStringLiteral("\r\n");

// Fixed parts of the layout (twips); what follows the window's size is in layout_controls.
constexpr int kFrameLeft = 120;
// The frame sits below the title bar, which spans 120 to 555 twips; the list tops are measured
// inside the frame because the lists are its children.
constexpr int kFrameTop = 660;
constexpr int kListLeft = 120;
constexpr int kListTop = 300;
constexpr int kUserListWidth = 2060;
// Converted with twips() in layout_controls; the bar always spans the full window width at the
// bottom.
constexpr int kStatusBarHeight = 300;

// A flat list whose rows are selected whole, one at a time; the last column is not stretched, so
// set_column_widths alone decides every column's width.
QTreeWidget* make_list(QWidget* parent, const QString& name, const QStringList& columns) {
    auto* list = new QTreeWidget(parent);
    set_control(list, name);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHeaderLabels(columns);
    list->header()->setStretchLastSection(false);
    return list;
}

QPushButton* make_button(QWidget* parent, const QString& name, const QString& text,
                         const QString& tip) {
    auto* button = new QPushButton(text, parent);
    set_control(button, name);
    button->setToolTip(tip);
    return button;
}

} // namespace

// Design sizes in twips: the client area plus the themed frame's border, so the inner area stays
// 8370 × 6600 whatever the frame.
int Tavi_Chat_Client::designWidth() {
    return 8370 + themed_frame().width;
}
int Tavi_Chat_Client::designHeight() {
    return 6600 + themed_frame().height;
}

Tavi_Chat_Client::Tavi_Chat_Client(QWidget* parent) : QWidget(parent) {
    setObjectName(kWindowName);
    setWindowTitle(QStringLiteral("Chat Client"));

    title_ = make_chat_title_bar(this, QStringLiteral("Chat Client"));
    image_ = new QLabel(this);
    set_control(image_, QStringLiteral("Image1"));
    image_->setPixmap(QPixmap::fromImage(
        render_svg(shipped_path(QStringLiteral("Icons/outbar_7.svg")), QSize(24, 24))));
    image_->setAlignment(Qt::AlignCenter);

    frame_ = new Hintergrund(this);
    set_control(frame_, QStringLiteral("chatframe"));
    set_control(frame_->captionLabel(), QStringLiteral("chatframe"));
    frame_->setCaption(QStringLiteral("Chat"));

    textList_ = make_list(frame_, QStringLiteral("ListView_Text"),
                          {QStringLiteral("User"), QStringLiteral("Text")});
    userList_ = make_list(frame_, QStringLiteral("ListView_User"), {QStringLiteral("User")});
    userList_->setToolTip(QStringLiteral("Doppel-Click für User Infos"));

    send_ = make_button(frame_, QStringLiteral("Senden"), QStringLiteral("Senden"),
                        QStringLiteral("sendet den Text rechts ab. (wie ENTER-Taste)"));
    chatText_ = new QLineEdit(frame_);
    set_control(chatText_, QStringLiteral("chatText"));
    chatText_->setToolTip(QStringLiteral("Text zum senden hier eingeben eingeben."));
    kick_ = make_button(frame_, QStringLiteral("Kicken"), QStringLiteral("User kicken"),
                        QStringLiteral("Der oben ausgewählte User wird gekickt und kann nicht "
                                       "mehr weiter chatten. (IP und Nick basiert.)"));
    kick_->setEnabled(false);

    tip_ = make_tip(this, QStringLiteral("Tipp"), 0,
                    QStringLiteral("Um mit anderen zu chatten, sollten Sie Online sein !"));
    browser_ =
        make_button(this, QStringLiteral("openbrowser"), QStringLiteral("öffnen in  Browser"),
                    QStringLiteral("Öffnet das Chatfenster in einem externen Browser."));
    email_ = make_button(this, QStringLiteral("Email"), QStringLiteral("versenden als Email"),
                         QStringLiteral("Versenden von Informationen um den Chat zu erreichen, an "
                                        "eine Email-Adresse."));
    ok_ = make_button(this, QStringLiteral("ok"), QStringLiteral("OK"),
                      QStringLiteral("Fenster schliessen."));

    statusBar_ = new QStatusBar(this);
    set_control(statusBar_, QStringLiteral("StatusBar1"));
    statusBar_->setSizeGripEnabled(false);
    // Panels 1 and 3 are fixed labels, panel 2 gets the server status and panel 4 the free slot
    // count; only panel 2 has stretch factor 1, so it takes any spare width.
    const char* const panelTexts[] = {"Chatserver Status:", "", "freie Slots:", ""};
    for (int i = 0; i < 4; ++i) {
        auto* panel = new QLabel(QString::fromUtf8(panelTexts[i]), statusBar_);
        set_control(panel, QStringLiteral("StatusBar1_Panel"), i + 1);
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        statusBar_->addWidget(panel, i == 1 ? 1 : 0);
        panels_[i] = panel;
    }

    // Only Form_Load starts the timer and closeEvent stops it, so the lists refresh only while the
    // window is loaded.
    timer_ = new QTimer(this);
    timer_->setInterval(kTimerMs);
    connect(timer_, &QTimer::timeout, this, &Tavi_Chat_Client::Timer1_Timer);

    connect(send_, &QPushButton::clicked, this, &Tavi_Chat_Client::Senden_Click);
    connect(kick_, &QPushButton::clicked, this, &Tavi_Chat_Client::Kicken_Click);
    connect(ok_, &QPushButton::clicked, this, &QWidget::close);
    connect(browser_, &QPushButton::clicked, this, &Tavi_Chat_Client::openbrowser_Click);
    connect(email_, &QPushButton::clicked, this, &Tavi_Chat_Client::Email_Click);
    // A single click decides whether Kicken is enabled; a double click shows the user's address.
    connect(userList_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { user_clicked(item); });
    connect(userList_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { user_double_clicked(item); });
    // Enter anywhere in the window sends, as the default button.
    bind_default_and_cancel(this, send_, ok_);

    // Sizing comes after every control is built, so layout_controls, called here and from
    // resizeEvent, finds all of them.
    resize_to_design(this, designWidth(), designHeight());
    layout_controls();
}

QLabel* Tavi_Chat_Client::statusPanel(int n) const {
    // Panels are numbered from 1; n outside 1 … 4 gives nullptr instead of indexing past panels_.
    return n >= 1 && n <= 4 ? panels_[n - 1] : nullptr;
}

void Tavi_Chat_Client::Form_Load(const WindowHost* main) {
    // settings_form_load may change the window's size and place, so the layout is redone before
    // the timer starts.
    settings_form_load(this, main, designWidth(), designHeight());
    layout_controls();
    timer_->start();
}

void Tavi_Chat_Client::init() {
    const QString caption = languages().caption(LangCaption::T_Chat_Client);
    setWindowTitle(caption);
    title_.caption->setText(caption);
    laden();
}

// Free slots are kMaxSendElements minus the send socket elements in use; e.g. if the maximum were
// 10 with 3 in use, panel 4 would show 7.
void Tavi_Chat_Client::show_server_state() {
    panels_[1]->setText(chat().get_Status().text);
    panels_[3]->setText(
        QString::number(Chat_Class::kMaxSendElements - chat().send_socket_elements()));
}

void Tavi_Chat_Client::laden() {
    Trace trace(windowTitle(), QStringLiteral("laden"));
    BusyPointer busy;
    log_status(kSource, QStringLiteral("lade Chatclientkonfiguration..."));
    panels_[1]->setText(chat().get_Status().text);
    // Widths are set before the lists are filled and again inside akt_listview_text once the text
    // list has its rows.
    set_column_widths();
    akt_listview_user();
    akt_listview_text();
    panels_[3]->setText(
        QString::number(Chat_Class::kMaxSendElements - chat().send_socket_elements()));
    clear_statuspanel();
}

void Tavi_Chat_Client::akt_listview_user() {
    Trace trace(windowTitle(), QStringLiteral("akt_listview_user"));
    // Rebuilding the list drops the selection, so Kick is disabled again until a user is clicked;
    // entries with an empty nickname are skipped.
    userList_->clear();
    for (const ChatEntry& user : chat().get_users()) {
        if (user.nickname.isEmpty()) continue;
        new QTreeWidgetItem(userList_, {user.nickname});
    }
    kick_->setEnabled(false);
}

void Tavi_Chat_Client::akt_listview_text() {
    Trace trace(windowTitle(), QStringLiteral("akt_listview_text"));
    textList_->clear();
    // The list is rebuilt whole on each call and lines with empty text are skipped; afterwards the
    // widths are refit and the view scrolls to the newest line at the bottom.
    for (const ChatEntry& line : chat().get_lines()) {
        if (line.value.isEmpty()) continue;
        new QTreeWidgetItem(textList_, {line.nickname, line.value});
    }
    set_column_widths();
    textList_->scrollToBottom();
}

// Refreshes panels 2 and 4 and both lists; the texts of panels 1 and 3 stay as built.
void Tavi_Chat_Client::Timer1_Timer() {
    show_server_state();
    akt_listview_user();
    akt_listview_text();
}

void Tavi_Chat_Client::Senden_Click() {
    Trace trace(windowTitle(), QStringLiteral("Senden_Click"));
    // The line goes to the chat under the operator's nickname and the operator address, then the
    // text list is rebuilt so the line shows at once.
    chat().add_line(chat().Username(), chatText_->text(),
                    QString::fromLatin1(ChatTables::kOperatorAddress));
    akt_listview_text();
    chatText_->clear();
    const QWidget* main = window();
    // Focus returns to the input only when the window can take it: visible, enabled, and its
    // top-level window not minimised.
    if (isVisible() && isEnabled() && !(main && main->isMinimized())) chatText_->setFocus();
}

QString Tavi_Chat_Client::selected_user() const {
    // Prefers the selected row and falls back to the current item; an empty string means no user.
    const QList<QTreeWidgetItem*> selected = userList_->selectedItems();
    if (!selected.isEmpty()) return selected.first()->text(0);
    const QTreeWidgetItem* current = userList_->currentItem();
    return current ? current->text(0) : QString();
}

void Tavi_Chat_Client::user_clicked(QTreeWidgetItem* item) {
    if (!item) return;
    // Kicking is offered for any user except the operator's own nickname.
    kick_->setEnabled(item->text(0) != chat().Username());
}

void Tavi_Chat_Client::user_double_clicked(QTreeWidgetItem* item) {
    if (!item) return;
    const QString nickname = item->text(0);
    // The info box puts language texts 45 and 46 around the nickname and the address chat() holds
    // for it, with a line break between the two parts.
    dialogs().message(languages().text(45) + nickname + kCrLf + languages().text(46) +
                          chat().get_user_address(nickname),
                      windowTitle(), MsgIcon::Information);
}

void Tavi_Chat_Client::Kicken_Click() {
    const QString nickname = selected_user();
    // Repeats user_clicked's rule, since selected_user may fall back to the current item rather
    // than the clicked one.
    if (nickname.isEmpty() || nickname == chat().Username()) return;
    const QString address = chat().get_user_address(nickname);
    const MsgAnswer answer = dialogs().message(
        languages().text(40) + nickname + languages().text(41) + address + languages().text(42),
        windowTitle(), MsgIcon::Question, MsgButtons::YesNoCancel);
    // Only Yes bans; No and Cancel both leave the user alone. The ban passes both nickname and
    // address.
    if (answer != MsgAnswer::Yes) return;
    chat().sperr_user_ip(nickname, address);
    dialogs().message(languages().text(43) + nickname + languages().text(44), windowTitle(),
                      MsgIcon::Information);
}

QString Tavi_Chat_Client::chat_url() {
    return QStringLiteral("http://") + netzwerk().akt_IP() + u':' +
           QString::number(chat().ListenPort()) + QStringLiteral("/Login.html");
}

void Tavi_Chat_Client::openbrowser_Click() {
    shell_open(chat_url());
}

void Tavi_Chat_Client::Email_Click() {
    // The mail body holds the chat URL and the server's current status text, each followed by
    // blank lines.
    const QString body = QStringLiteral("Anbei die URL zu meinem Chatserver. ") + kCrLf + kCrLf +
                         kCrLf + QStringLiteral("Mein Tavi Chat: ") + chat_url() + kCrLf + kCrLf +
                         QStringLiteral("Status: ") + chat().get_Status().text + kCrLf + kCrLf;
    send_mail(QStringLiteral("Tavicam Tavi Chat"), body, QString());
}

void Tavi_Chat_Client::set_column_widths() {
    // The nicknames show whole (up to a third of the list); the text takes the rest.
    textList_->resizeColumnToContents(0);
    // The name column is at least twips(1000) and its contents wide, but it is capped at a third
    // of the list, and the cap applies last. E.g. a 900-pixel list whose names need 400 pixels
    // (with twips(1000) below that) gets a 300-pixel name column and 600 minus twips(900) for the
    // text. Negative results are clamped to 0.
    const int names = std::max(twips(1000), textList_->columnWidth(0));
    const int nameColumn = std::min(names, textList_->width() / 3);
    textList_->setColumnWidth(0, nameColumn);
    textList_->setColumnWidth(1, std::max(0, textList_->width() - nameColumn - twips(900)));
    userList_->setColumnWidth(0, std::max(0, userList_->width() - twips(650)));
}

void Tavi_Chat_Client::layout_controls() {
    // Each group is skipped while its dimension is not yet positive. E.g. for an inner size of
    // 8370 × 6600: the OK row sits at 5500, the frame is 8070 × 4700, the text list is 5670 wide,
    // the user list starts at 5890, both lists are 3800 high and the send row sits at 4200.
    const QSize inner = inner_design_size(this);
    const int w = inner.width();
    const int h = inner.height();
    if (h > 0) {
        const int okTop = h - 1100;
        place_twips(ok_, 7230, okTop, 840, 375);
        place_twips(browser_, 3480, okTop, 1780, 375);
        place_twips(email_, 5320, okTop, 1850, 375);
        // Two lines of the tip need 480 twips with the margins of a tip box.
        place_twips(tip_, 120, okTop - 70, 3300, 480);
    }
    if (w > 0) {
        place_chat_title_bar(title_, 120, 120, w - 300, 435);
        place_twips(image_, w - 800, 150, 375, 375);
    }
    if (w > 0 && h > 0) {
        place_twips(frame_, kFrameLeft, kFrameTop, w - 300, h - 1900);
        // The user list keeps its fixed width and the text list takes the rest: the frame width w
        // - 300, minus the 120 left margin, the 100 gap, the 2060 user list and a 120 right
        // margin, gives w - 2700.
        const int listWidth = w - 2700;
        const int userLeft = kListLeft + listWidth + 100;
        place_twips(textList_, kListLeft, kListTop, listWidth, h - 2800);
        place_twips(userList_, userLeft, kListTop, kUserListWidth, h - 2800);
        const int sendTop = h - 2400;
        place_twips(send_, kListLeft, sendTop, 1000, 375);
        // The input starts after the 1000-wide Senden button plus an 80 gap and ends 120 short of
        // the user list at w - 2480.
        place_twips(chatText_, kListLeft + 1080, sendTop, w - 3800, 375);
        // Kick sits under the user list with a 65 margin on each side.
        place_twips(kick_, userLeft + 65, sendTop, kUserListWidth - 130, 375);
    }
    const int barHeight = twips(kStatusBarHeight);
    // The status bar is placed in pixels, outside the design layout, so it follows the real window
    // size.
    statusBar_->setGeometry(0, height() - barHeight, width(), barHeight);
    // Column widths depend on the lists' new sizes, so they are refit last.
    set_column_widths();
}

void Tavi_Chat_Client::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layout_controls();
}

void Tavi_Chat_Client::closeEvent(QCloseEvent* event) {
    // The window is unloaded: its timer stops, the next opening loads it afresh.
    log_debug(windowTitle(), QStringLiteral("Start Form_Unload"));
    timer_->stop();
    hide_child_window(this);
    log_debug(windowTitle(), QStringLiteral("Ende Form_Unload"));
    event->accept();
}

void open_chat_client_window(WindowHost& main) {
    // A QPointer becomes null when the window is destroyed, so a new window is built then;
    // otherwise the same one is reused.
    static QPointer<Tavi_Chat_Client> window;
    if (!window) {
        window = new Tavi_Chat_Client(main.hostWidget());
        main.addChildWindow(window);
    }
    // Form_Load runs only for a window that is not open, but init runs on every call, so each
    // opening reloads the caption, panels and lists.
    if (!child_window_visible(window)) window->Form_Load(&main);
    window->init();
    show_child_window(window);
    // Focus goes to the input only when the window can take it.
    if (window->isVisible() && window->isEnabled()) window->chatTextBox()->setFocus();
}
