#pragma once

#include "chat/chat_tables.h"
#include "core/setting.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class ChatConnection;
class QHostAddress;
class QTcpServer;
class QTcpSocket;
class QTimer;

// The chat server: a small HTTP server through which the viewers of the webcam pages chat
// with each other and with the operator. It listens on one port, keeps every accepted
// connection (a "send socket") while its peer keeps it open, answers each request with a
// page built from a template in "Templates/" and the chat's state (users, lines, bans),
// which lives in memory only and starts empty when the operator (re)starts the server.
//
// Settings in the section "ChatServer_Class"; each setter stores its key at once.
// Flood protection (off by default) refuses connections while more than five requests
// are pending or an address holds more than ten connections, bans an address that opens
// more than five, and bans the address of a connection with more than ten unanswered
// requests. A request larger than 8 KB is answered with an empty page and counts its
// connection as flooding.
//
// Whatever a peer sends, what it costs stays bounded, with flood protection or without:
// - an address holds at most kMaxConnectionsPerAddress connections, the server at most
//   kMaxSendElements - 1 (further ones are closed at once);
// - a closed connection gives its slot back at once;
// - a connection whose answers wait unsent beyond the limit is not read from until they
//   have gone, and is closed when they stay there; an idle connection is closed;
// - nicknames are cut to kMaxNicknameLength characters, the user table holds at most
//   ChatTables::kMaxUsers visitors (the longest idle one leaves first), a web visitor
//   never gets the operator's name or a name another address holds;
// - the heartbeat's restarts (listen socket down, a flood that filled every slot) keep
//   users, lines and bans: only the operator's apply_settings starts a fresh chat.
//
// The sockets belong to this object (Qt's event loop delivers their events). No handler
// lets events run (log lines do not either), so a handler is never entered again while
// it runs and a connection is released only from the event loop, when no handler holds
// it. GUI thread only.
class Chat_Class : public QObject {
    Q_OBJECT
public:
    static const QString kName; // "ChatServer_Class": settings section and log source
    // Elements of the send socket array (element 0 included) above which the heartbeat
    // resets the server; the free slots count down from this number.
    static constexpr int kMaxSendElements = 250;
    // Open connections one address may hold (a household behind one router stays far
    // below: a browser keeps about six per server).
    static constexpr int kMaxConnectionsPerAddress = 32;
    // Characters of a visitor's nickname; the rest is cut off.
    static constexpr int kMaxNicknameLength = ChatTables::kMaxNicknameLength;
    // What a connection may cost in memory and time.
    struct ConnectionLimits {
        qint64 maxUnsentBytes = 256 * 1024; // answers waiting to be sent; reading pauses
        qint64 stallCloseMs = 30000;        // closed when they stay over the limit this long
        qint64 idleCloseMs = 120000;        // closed after this long without a request
        int sweepMs = 1000;                 // how often the two rules above are checked
    };
    // Attempts to listen, counting the port down by one at each failure.
    static constexpr int kPortAttempts = 10;
    // Colours of get_Status (0x00BBGGRR).
    static constexpr quint32 kColourError = 12632319;
    static constexpr quint32 kColourOk = 12648384;
    static constexpr quint32 kColourOff = 16777215;

    explicit Chat_Class(QObject* parent = nullptr);
    ~Chat_Class() override;

    // --- Stored properties -------------------------------------------------------------
    bool ServerAktiv() const { return serverAktiv_; }
    void setServerAktiv(bool v);
    // The configured port, the one tried first at every (re)start.
    qint32 ServerPort() const { return serverPort_; }
    void setServerPort(qint32 v);
    // The port viewers reach: the one listened on, which after a fallback is below
    // ServerPort (never stored); ServerPort while the server does not listen.
    qint32 ListenPort() const;
    QString Username() const { return username_; }
    void setUsername(const QString& v);
    qint16 ChatZeilen() const { return chatZeilen_; }
    void setChatZeilen(qint16 v);
    bool FloodSchutz() const { return floodSchutz_; }
    void setFloodSchutz(bool v);

    // --- Server --------------------------------------------------------------------------
    // Reads the settings and loads the listen socket (Build, before apply_settings).
    void Init_ChatServer();
    // (Re)starts the server: closes every socket, listens when active (up to ten ports
    // counting down), empties users, lines and bans.
    void apply_settings();
    // Restarts the listening and drops every connection, keeping users, lines and bans
    // (the heartbeat's restarts).
    void restart_server();
    struct Status {
        QString text;
        quint32 colour = kColourError;
    };
    // "OK" while listening, "NICHT AKTIV" when switched off, else "ERROR".
    Status get_Status();
    // Ends every socket (also at the application's end).
    void close_all();

    // --- Chat state ----------------------------------------------------------------------
    bool user_exists(const QString& nickname) const { return tables_.user_exists(nickname); }
    QString get_user_address(const QString& nickname) const {
        return tables_.get_user_address(nickname);
    }
    void add_user(const QString& nickname, const QString& address);
    void remove_user(const QString& nickname, const QString& address);
    // A chat line ("<" becomes a blank; nothing for an empty text), with a Status line.
    void add_line(const QString& nickname, const QString& text, const QString& address);
    bool is_banned(const QString& nickname, const QString& address) const {
        return tables_.is_banned(nickname, address);
    }
    // Bans a user by nickname and address (either may be empty); refuses the operator.
    void sperr_user_ip(const QString& nickname, const QString& address);
    QList<ChatEntry> get_users() const { return tables_.users(); }
    QList<ChatEntry> get_lines() const { return tables_.lines(); }
    QList<ChatEntry> get_banned() const { return tables_.bans(); }
    // Nicknames renamed because another address had them; counts for the program's life.
    qint32 rename_counter() const { return renameCounter_; }

    // The page for one request path from an address (the rename, the tables and the
    // template filled in), as Auswerten sends it.
    QString page_for(const QString& path, const QString& address);
    // Answers one request on send socket `index` (1 … count).
    void Auswerten(const QString& path, int index);

    // --- Sockets -------------------------------------------------------------------------
    bool listening() const;
    // The open connections whose peer has this address.
    int count_chat_connections(const QString& address) const;
    // k: the loaded send sockets (the open connections); the array has k + 1 elements.
    int send_socket_count() const { return int(connections_.size()); }
    int send_socket_elements() const { return send_socket_count() + 1; }
    qint32 pending_counter() const { return pending_; }
    // The address listened on: every interface, or one (tests listen on loopback only).
    void setListenAddress(const QHostAddress& address);
    // Tests shorten the limits; the defaults serve the program.
    void setConnectionLimits(const ConnectionLimits& limits);
    const ConnectionLimits& connectionLimits() const { return limits_; }
    // Closes stalled and idle connections (a timer calls it while the server listens).
    void sweep_connections();
    // The listen socket, nullptr before Init_ChatServer (tests close it).
    QTcpServer* listen_socket() const { return listen_; }
    // The counter of send socket `index`, -1 when there is none.
    int socket_counter(int index) const;

    // --- Heartbeat -----------------------------------------------------------------------
    // Lowers the pending counter by one while it is above 1.
    void heartbeat_pending();
    // Restarts a server that should listen but does not, and one with more than
    // kMaxSendElements send socket elements; users, lines and bans stay.
    void heartbeat_watchdog();

    // --- Windows -------------------------------------------------------------------------
    // Status line, password check (7 / 8), then open; open shows the window.
    void show_Chat_Server(const std::function<void()>& open);
    void show_Chat_Client(const std::function<void()>& open);

private:
    void load_listen_socket();
    void close_sockets();
    bool listen_once(qint32 port, QString& failure);
    void chat_listen_ConnectionRequest();
    void connection_request(QTcpSocket* socket);
    void chat_send_DataArrival(ChatConnection* connection);
    void chat_send_Error(ChatConnection* connection);
    // Answers what waits while the unsent answers stay below the limit; the last path.
    QString answer_queued(ChatConnection* connection);
    bool over_unsent_limit(const ChatConnection* connection) const;
    void answer(ChatConnection* connection, const QString& path);
    void answer_oversize(ChatConnection* connection);
    void connection_closed(ChatConnection* connection);
    void release(ChatConnection* connection);
    void drop(ChatConnection* connection);
    ChatConnection* connection(int index) const;
    // A visitor's nickname as the chat takes it: cut to its length, renamed when the
    // operator or another address holds it.
    QString visitor_nickname(const QString& wanted, const QString& address);

    // Stored properties; empty or zero until Init_ChatServer.
    Stored<bool> serverAktiv_;
    Stored<qint32> serverPort_;
    Stored<QString> username_;
    Stored<qint16> chatZeilen_;
    Stored<bool> floodSchutz_;

    ChatTables tables_;
    qint32 renameCounter_ = 0;

    QTcpServer* listen_ = nullptr;
    std::unique_ptr<QHostAddress> listenAddress_;
    QList<ChatConnection*> connections_; // element i + 1 of the send socket array
    qint32 pending_ = 0;
    ConnectionLimits limits_;
    QTimer* sweep_ = nullptr;
};

// The program's one chat server.
Chat_Class& chat();
