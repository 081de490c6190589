// The chat server's settings, start and reset, status, state and heartbeat work. The
// sockets' events are in chat_sockets.cpp, the answers in chat_answer.cpp.

#include "chat/chat_class.h"

#include "chat/chat_connection.h"
#include "core/authorization.h"
#include "core/languages.h"
#include "core/logs.h"
#include "core/setting.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <optional>
#include <stdexcept>

const QString Chat_Class::kName = QStringLiteral("ChatServer_Class");

namespace {

const QString kSection = QStringLiteral("ChatServer_Class");
const Setting<bool> kServerAktiv{kSection, "mvarServerAktiv", true};
const Setting<qint32> kServerPort{kSection, "mvarServerPort", 8079};
const Setting<QString> kUsername{kSection, "mvarUsername", QStringLiteral("Chat Admin")};
const Setting<qint16> kChatZeilen{kSection, "mvarChatZeilen", 11};
const Setting<bool> kFloodSchutz{kSection, "mvarFloodSchutz", false};

// A stored flag must be a number (true exactly when it is 1); any other text ends the
// loading, as a failed conversion would.
bool strict_flag(const Setting<bool>& setting) {
    const QString text = setting.text();
    if (!read_int32_strict(text))
        throw std::runtime_error(
            QStringLiteral("Type mismatch (%1 = \"%2\")").arg(setting.key(), text).toStdString());
    return read_flag(text);
}

const QString kTimer = QStringLiteral("Timer");
constexpr int kListenBacklog = 512;

} // namespace

Chat_Class::Chat_Class(QObject* parent)
    : QObject(parent), serverAktiv_(kServerAktiv), serverPort_(kServerPort), username_(kUsername),
      chatZeilen_(kChatZeilen), floodSchutz_(kFloodSchutz),
      listenAddress_(std::make_unique<QHostAddress>(QHostAddress::Any)) {
    sweep_ = new QTimer(this);
    sweep_->setInterval(limits_.sweepMs);
    connect(sweep_, &QTimer::timeout, this, &Chat_Class::sweep_connections);
    // The sockets end with the event loop that serves them.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &Chat_Class::close_all);
}

Chat_Class::~Chat_Class() {
    close_all();
}

void Chat_Class::setServerAktiv(bool v) {
    serverAktiv_.set(v);
}

void Chat_Class::setServerPort(qint32 v) {
    serverPort_.set(v);
}

void Chat_Class::setUsername(const QString& v) {
    username_.set(v);
}

void Chat_Class::setChatZeilen(qint16 v) {
    chatZeilen_.set(v);
}

void Chat_Class::setFloodSchutz(bool v) {
    floodSchutz_.set(v);
}

void Chat_Class::Init_ChatServer() {
    Trace trace(kName, QStringLiteral("Init_ChatServer"));
    log_status(kName, QStringLiteral("Initialisieren ChatServer Class ..."));
    // The listen socket first, so that a bad setting cannot leave the server without it.
    load_listen_socket();
    try {
        serverAktiv_.keep(strict_flag(kServerAktiv));
        serverPort_.load();
        username_.load();
        chatZeilen_.load();
        floodSchutz_.keep(strict_flag(kFloodSchutz));
    } catch (const std::exception& e) {
        trace.fail(QString::fromStdString(e.what()));
        return;
    }
    clear_statuspanel();
}

void Chat_Class::setListenAddress(const QHostAddress& address) {
    *listenAddress_ = address;
}

void Chat_Class::load_listen_socket() {
    if (listen_) return;
    listen_ = new QTcpServer(this);
    // Browsers open several connections at once, many browsers reload together: a queue
    // long enough that a burst waits for us instead of for the peers' retries a second later.
    listen_->setListenBacklogSize(kListenBacklog);
    connect(listen_, &QTcpServer::newConnection, this, &Chat_Class::chat_listen_ConnectionRequest);
}

bool Chat_Class::listen_once(qint32 port, QString& failure) {
    listen_->close();
    if (port < 1 || port > 65535) {
        failure = QStringLiteral("Invalid port %1").arg(port);
        log_debug(kName, QStringLiteral("Chat Server P2:") + failure);
        return false;
    }
    if (!listen_->listen(*listenAddress_, quint16(port))) {
        failure = listen_->errorString();
        log_debug(kName, QStringLiteral("Chat Server P1:") + failure);
        return false;
    }
    return true;
}

void Chat_Class::setConnectionLimits(const ConnectionLimits& limits) {
    limits_ = limits;
    sweep_->setInterval(limits_.sweepMs);
}

void Chat_Class::apply_settings() {
    Trace trace(kName, QStringLiteral("apply_settings"));
    restart_server();
    tables_.reset(username_);
}

void Chat_Class::restart_server() {
    load_listen_socket();
    close_sockets();
    if (serverAktiv_) {
        // Counting down from the configured port, which itself stays as it is: every
        // (re)start tries it first again.
        int failures = 0;
        qint32 port = serverPort_;
        QString failure;
        while (!listen_once(port, failure)) {
            if (++failures == kPortAttempts) break;
            port -= 1;
        }
        if (failures == 0) {
            log_status(kName, QStringLiteral("Chat Server active...1"));
        } else if (failures < kPortAttempts) {
            log_status(kName, QStringLiteral("Chat Server active...but must change port to ") +
                                  QString::number(port));
        } else {
            log_status(kName, QStringLiteral("Chat Server deactivated, cause Chatport Problems. ") +
                                  QString::number(port));
            serverAktiv_.keep(false); // for this run only
            close_sockets();
        }
    } else {
        log_status(kName, QStringLiteral("Chat Server not active..."));
    }
    pending_ = 0;
    if (listening())
        sweep_->start();
    else
        sweep_->stop();
}

void Chat_Class::close_sockets() {
    if (listen_) listen_->close();
    // From the last element down, as the array is unloaded.
    while (!connections_.isEmpty())
        drop(connections_.takeLast());
}

void Chat_Class::drop(ChatConnection* c) {
    QObject::disconnect(c->socket(), nullptr, c, nullptr);
    c->socket()->abort();
    c->closed = true;
    // Deleted from the event loop: a handler that holds it (busy) has ended by then.
    c->deleteLater();
}

void Chat_Class::close_all() {
    close_sockets();
}

bool Chat_Class::listening() const {
    return listen_ && listen_->isListening();
}

qint32 Chat_Class::ListenPort() const {
    return listening() ? qint32(listen_->serverPort()) : serverPort_;
}

Chat_Class::Status Chat_Class::get_Status() {
    Trace trace(kName, QStringLiteral("get_Status"));
    Status status{QStringLiteral("ERROR"), kColourError};
    if (listening()) status = Status{QStringLiteral("OK"), kColourOk};
    if (!serverAktiv_) status = Status{QStringLiteral("NICHT AKTIV"), kColourOff};
    return status;
}

void Chat_Class::add_user(const QString& nickname, const QString& address) {
    tables_.add_user(nickname, address, username_);
}

void Chat_Class::remove_user(const QString& nickname, const QString& address) {
    tables_.remove_user(nickname, address, username_);
}

void Chat_Class::add_line(const QString& nickname, const QString& text, const QString& address) {
    if (text.isEmpty()) return;
    const QString clean = chat_clean_text(text);
    log_status(QStringLiteral("Chat Text"),
               nickname + QStringLiteral(" (") + address + QStringLiteral(") :  ") + clean);
    tables_.add_line(nickname, clean, chatZeilen_);
}

void Chat_Class::sperr_user_ip(const QString& nickname, const QString& address) {
    Trace trace(kName, QStringLiteral("sperr_user_ip"));
    // An address banned alone never matches the operator, also when the operator's name
    // is empty.
    if (!nickname.isEmpty() && nickname == username_) {
        log_error(kName, languages().text(50));
        return;
    }
    tables_.add_ban(nickname, address);
    remove_user(nickname, address);
    log_status(QStringLiteral("Chat_Class"), QStringLiteral("User gesperrt: ") + nickname +
                                                 QStringLiteral("(") + address +
                                                 QStringLiteral(")"));
}

int Chat_Class::count_chat_connections(const QString& address) const {
    int n = 0;
    for (const ChatConnection* c : connections_)
        if (!c->closed && c->address() == address) ++n;
    return n;
}

ChatConnection* Chat_Class::connection(int index) const {
    return index >= 1 && index <= connections_.size() ? connections_.at(index - 1) : nullptr;
}

int Chat_Class::socket_counter(int index) const {
    const ChatConnection* c = connection(index);
    return c ? c->counter : -1;
}

void Chat_Class::heartbeat_pending() {
    if (pending_ > 1) --pending_;
}

void Chat_Class::heartbeat_watchdog() {
    if (serverAktiv_ && !listening()) {
        log_status(kTimer, QStringLiteral("Die Chatklasse ist nicht initialisiert und wird "
                                          "automatisch zurückgesetzt."));
        restart_server();
    }
    if (send_socket_elements() > kMaxSendElements) {
        log_status(kTimer, QStringLiteral("Die Chatklasse wird zur Wahrung der Stabilität "
                                          "automatisch zurückgesetzt."));
        // Every connection goes; who chats, what was said and who is banned stay.
        restart_server();
    }
}

namespace {
void show_protected(const QString& what, int protection, const std::function<void()>& open) {
    log_status(Chat_Class::kName, QStringLiteral("Öffne ") + what + QStringLiteral(" ..."));
    if (verifiziere_authentification(protection) && open) open();
    clear_statuspanel();
}
} // namespace

void Chat_Class::show_Chat_Server(const std::function<void()>& open) {
    show_protected(QStringLiteral("Chat Server"), 7, open);
}

void Chat_Class::show_Chat_Client(const std::function<void()>& open) {
    show_protected(QStringLiteral("Chat Client"), 8, open);
}

Chat_Class& chat() {
    // Never destroyed: its sockets end at the application's end (aboutToQuit), while the
    // event loop still exists.
    static Chat_Class* instance = new Chat_Class;
    return *instance;
}
