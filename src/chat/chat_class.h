#pragma once

#include "chat/chat_tables.h"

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

// The chat server: a small HTTP server through which the viewers of the webcam pages chat
// with each other and with the operator. It listens on one port, keeps every accepted
// connection (a "send socket") until the next reset, answers each request with a page
// built from a template in "Templates/" and the chat's state (users, lines, bans), which
// lives in memory only and starts empty at every reset.
//
// Settings in the section "ChatServer_Class"; each setter stores its key at once.
// Flood protection (off by default) refuses connections while more than five requests
// are pending or an address holds more than ten connections, bans an address that opens
// more than five, and bans the address of a connection with more than ten unanswered
// requests. A request larger than 8 KB is answered with an empty page and counts its
// connection as flooding.
//
// The sockets belong to this object (Qt's event loop delivers their events). Writing a
// log line lets pending events run, so every handler may be entered again while it runs:
// the pending counter and the per-connection counters count exactly those overlaps.
// GUI thread only.
class Chat_Class : public QObject {
    Q_OBJECT
public:
    static const QString kName; // "ChatServer_Class": settings section and log source
    // Elements of the send socket array (element 0 included) above which the heartbeat
    // resets the server; the free slots count down from this number.
    static constexpr int kMaxSendElements = 250;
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
    // The port tried first; after a fallback the port listened on (not stored).
    qint32 ServerPort() const { return serverPort_; }
    void setServerPort(qint32 v);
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
    // The send socket array's elements whose peer had this address (element 0 included,
    // which never has one).
    int count_chat_connections(const QString& address) const;
    // k: the loaded send sockets; the array has k + 1 elements.
    int send_socket_count() const { return int(connections_.size()); }
    int send_socket_elements() const { return send_socket_count() + 1; }
    qint32 pending_counter() const { return pending_; }
    // The address listened on: every interface, or one (tests listen on loopback only).
    void setListenAddress(const QHostAddress& address);
    // The listen socket, nullptr before Init_ChatServer (tests close it).
    QTcpServer* listen_socket() const { return listen_; }
    // The counter of send socket `index`, -1 when there is none.
    int socket_counter(int index) const;

    // --- Heartbeat -----------------------------------------------------------------------
    // Lowers the pending counter by one while it is above 1.
    void heartbeat_pending();
    // Restarts a server that should listen but does not, and one with more than
    // kMaxSendElements send socket elements.
    void heartbeat_watchdog();

    // --- Windows -------------------------------------------------------------------------
    // Status line, password check (7 / 8), then open; open shows the window.
    void show_Chat_Server(const std::function<void()>& open);
    void show_Chat_Client(const std::function<void()>& open);

private:
    void load_listen_socket();
    void close_sockets();
    bool listen_once(QString& failure);
    void chat_listen_ConnectionRequest();
    void connection_request(QTcpSocket* socket);
    void chat_send_DataArrival(ChatConnection* connection);
    void chat_send_Error(ChatConnection* connection);
    void answer(ChatConnection* connection, const QString& path);
    void answer_oversize(ChatConnection* connection);
    ChatConnection* connection(int index) const;

    // Stored properties.
    bool serverAktiv_ = false;
    qint32 serverPort_ = 0;
    QString username_;
    qint16 chatZeilen_ = 0;
    bool floodSchutz_ = false;

    ChatTables tables_;
    qint32 renameCounter_ = 0;

    QTcpServer* listen_ = nullptr;
    std::unique_ptr<QHostAddress> listenAddress_;
    QList<ChatConnection*> connections_; // element i + 1 of the send socket array
    qint32 pending_ = 0;
};

// The program's one chat server.
Chat_Class& chat();
