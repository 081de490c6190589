#pragma once

#include "publish/ftp_parse.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslError>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

class FtpDataListener;
class HeldConnection;
class QSslSocket;
class Timeout_Class;

// An error a step cannot express as a last-error code: the caller gets it through
// Ftp_Class::takeRaisedError() (the operation itself returns false).
struct FtpRaisedError {
    qint64 number = 0;
    QString source;      // "CFtpConnection.Connect", "CFtpConnection.UploadData", …
    QString description; // "FTP server is unspecified", …
};

// The program's FTP client (RFC 959, with explicit FTPS of RFC 4217 on request).
//
// It speaks over two sockets its owner hands to init_FTP: the control connection and the
// data connection (active mode: the server connects to a port from 11000 on; passive
// mode: the client connects to the port of the 227 reply, at the control connection's
// peer address). Every operation runs to completion before it returns: it sends its
// command lines and waits for the replies while the event loop keeps running, so window
// and socket events go on during the wait, and a window may call in again: operations
// guarded by Busy then fail with 60 and change nothing else, while CancelAnyCall ends the
// running wait at once, and with it the rest of the running operation (the next operation
// starts clean). A wait ends by the reply, by time-out (58), by cancel (61) or by a socket
// error (the socket's error number). A reply must be complete Timeout seconds after its
// wait began, however much of it arrives meanwhile; a wait while a transfer moves data
// (and the listing's bytes) ends after Timeout seconds without any data moving.
//
// What a server sends is bounded (publish/ftp_limits.h): a reply past its size, its lines
// or its line length, a listing past its size, or too many preliminary replies end the
// operation with 16 ("message too long") and a description naming the limit, written as
// an Error line and told as a protocol message; both connections are dropped.
//
// Events: StateChanged (State), DownloadProgress, UploadProgress (at most every 100 ms,
// and for the last byte), ListingDataArrived and
// SessionProtocolMessage (MessageType) for every command sent (PASS with stars for the
// password), every reply and the data connection. The password appears in no event and no
// log line.
//
// Text on the control connection is UTF-8 (replies that are no UTF-8 are read one
// character per byte); file contents move as raw bytes.
//
// GUI thread only. Destroy a client only when none of its operations is on the stack.
class Ftp_Class : public QObject {
    Q_OBJECT
public:
    enum State {
        ResolvingHost = 0,
        HostResolved = 1,
        Connected = 2,
        Authentication = 3,
        LoggedIn = 4,
        EstablishingData = 5,
        DataEstablished = 6,
        RetrievingListing = 7,
        ListingCompleted = 8,
        TransferInProgress = 9,
        TransferCompleted = 10,
    };
    enum MessageType { CommandSent = 0, Reply = 1, ErrorReply = 2, DataConnection = 3 };

    // The first port of active mode; the counter goes up by one for every attempt to
    // listen and starts again here after kLastActivePort.
    static constexpr quint16 kFirstActivePort = 11000;
    static constexpr quint16 kLastActivePort = 32767;
    // The password of an anonymous login without one.
    static const QString kGuestPassword;

    explicit Ftp_Class(QObject* parent = nullptr);
    ~Ftp_Class() override;

    // Binds the sockets (owned by the caller, who keeps them as long as this client).
    void init_FTP(QSslSocket* control, QSslSocket* data);

    // Connection, greeting, TLS (when Tls is on), login and PWD; true when logged in.
    bool Connect();
    // QUIT (true on 221) and both sockets closed; false with 59 during a transfer.
    bool CloseConnection();
    // Closes both connections at once and ends a running transfer; no command is sent.
    void BreakeConnection();
    // Ends the running wait, and the rest of the running operation, with 61.
    void CancelAnyCall();

    bool SetCurrentDirectory(const QString& dir);
    QString GetCurrentDirectory();
    bool SetParentAsCurrentDirectory();
    bool CreateDirectory(const QString& name);
    bool RemoveDirectory(const QString& name);
    bool DeleteFile(const QString& name);
    bool RenameFile(const QString& oldName, const QString& newName);
    // mode 0 ASCII, else binary; start > 0 resumes at that byte (REST).
    bool DownloadFile(const QString& remote, const QString& local, qint32 mode, qint64 start);
    // The largest file the following downloads may bring, in bytes (0: any size). A 150
    // reply announcing more ends the download before it is read, and a file that grows
    // past the limit stops there: the download fails, its error raised as a local file's
    // (takeRaisedError), the file keeping at most the limit.
    void setDownloadLimit(qint64 bytes) { downloadLimit_ = bytes; }
    qint64 DownloadLimit() const { return downloadLimit_; }
    bool UploadFile(const QString& local, const QString& remote, qint32 mode, qint64 start = 0);
    // ABOR (true on 426) and the running transfer ended.
    bool CancelTransfer();
    // LIST of the current folder into DirectoryList and the file table.
    bool EnumFiles();
    // The size text of the first file of the last listing named name; "0" when none.
    QString get_Filesize(const QString& name) const;

    // The fixed text of 58 … 61 (stored as the message); the stored message otherwise.
    QString GetFtpErrorDescription(qint32 code);
    qint32 FtpGetLastError() const { return lastError_; }
    QString GetLastServerResponse() const { return lastResponse_; }
    // The error the last operation raised, if any (taken: the next call gives nullopt;
    // the next operation forgets it).
    std::optional<FtpRaisedError> takeRaisedError();

    QString OwnerName() const { return ownerName_; }
    void setOwnerName(const QString& name) { ownerName_ = name; }
    QString FtpServer() const { return server_; }
    void setFtpServer(const QString& server) { server_ = server; }
    int FTPport() const { return port_; }
    void setFTPport(int port) { port_ = port; }
    QString Username() const { return user_; }
    void setUsername(const QString& user) { user_ = user; }
    QString Password() const { return password_; }
    void setPassword(const QString& password) { password_ = password; }
    bool PassiveMode() const { return passive_; }
    void setPassiveMode(bool passive) { passive_ = passive; }
    // Explicit FTPS: AUTH TLS before the login, PBSZ 0 and PROT P after it, every data
    // connection over TLS as well.
    bool Tls() const { return tls_; }
    void setTls(bool on) { tls_ = on; }
    // Authorities trusted besides the system's, for this client only (tests).
    void setExtraCaCertificates(const QList<QSslCertificate>& authorities) {
        extraAuthorities_ = authorities;
    }
    QObject* WindowHandle() const { return window_; }
    void setWindowHandle(QObject* window) { window_ = window; }

    qint32 TransferMode() const { return transferMode_; }
    // Sends TYPE when mode differs from the current one and keeps it when TYPE succeeds.
    void setTransferMode(qint32 mode);
    qint16 Timeout() const { return timeoutSeconds_; }
    void setTimeout(qint16 seconds);

    bool Busy() const { return busy_; }
    // Whether the control connection is open.
    bool isConnected() const;
    QString CurrentDirectory() const { return currentDirectory_; }
    QString DirectoryList() const { return listing_.directoryList; }
    const ftp_parse::FileEntry& fileEntry(int position) const;
    // The port the next active-mode attempt listens on.
    quint16 nextActivePort() const { return nextActivePort_; }

signals:
    void StateChanged(int state);
    void DownloadProgress(qint64 bytesReceived);
    void UploadProgress(qint64 bytesSent);
    void ListingDataArrived(qint64 listingLength);
    void SessionProtocolMessage(const QString& message, int type);

private:
    // Busy for the lifetime of an operation; a second operation meanwhile fails with 60.
    class BusyGuard {
    public:
        explicit BusyGuard(Ftp_Class& client) : client_(client), entered_(!client.busy_) {
            if (entered_) {
                client_.start_operation();
                client_.busy_ = true;
                client_.raised_.reset(); // what an earlier operation raised is stale now
            } else {
                client_.set_error(kBusyCode);
            }
        }
        ~BusyGuard() {
            if (entered_) client_.busy_ = false;
        }
        BusyGuard(const BusyGuard&) = delete;
        BusyGuard& operator=(const BusyGuard&) = delete;
        bool entered() const { return entered_; }

    private:
        Ftp_Class& client_;
        bool entered_;
    };
    static constexpr qint32 kBusyCode = 60;
    // Busy for an operation that is not guarded (closing, cancelling, TYPE): one called
    // while another runs leaves Busy as it found it.
    class BusyHold {
    public:
        explicit BusyHold(Ftp_Class& client) : client_(client), was_(client.busy_) {
            if (!was_) client_.start_operation();
            client_.busy_ = true;
        }
        ~BusyHold() { client_.busy_ = was_; }
        BusyHold(const BusyHold&) = delete;
        BusyHold& operator=(const BusyHold&) = delete;

    private:
        Ftp_Class& client_;
        bool was_;
    };
    enum class WaitEnd { Done, Timeout, Cancelled };

    QString source() const;
    // An operation begins that no other one called: an earlier cancel, socket failure or
    // refused server is forgotten.
    void start_operation();
    void set_error(qint32 code);
    void socket_failure(QAbstractSocket::SocketError error, const QString& description);
    // A socket error raised by a step: a code of the table, or raised to the caller.
    void run_time_error(qint32 number, const QString& step, const QString& description);
    void raise(qint64 number, const QString& step, const QString& description);
    // The server went past one of the limits of ftp_limits: both connections are dropped,
    // nothing more of it is kept, and the running operation fails with the description.
    void refuse_server(const QString& description);

    // The wait: runs events until done() is true, its time-out runs out (Timeout seconds
    // from its start, or from the last data moving on the data connection), the
    // operation is cancelled, the server has been refused or a socket failed.
    WaitEnd wait_for(const std::function<bool()>& done);
    // Sends a command line (and tells observers); false when the control connection is
    // not open.
    bool send_line(const QString& line);
    // Waits for a complete reply (all lines of a multi-line one) under one time-out; its
    // code (0 for a reply without one), -1 when the wait failed. stop_waiting is checked
    // on every poll: true ends the wait (-1).
    int await_reply(const std::function<bool()>& stop_waiting = {});
    // A preliminary reply (150, 125) to a transfer command: false, with the server
    // refused, when there have been more than the limit allows.
    bool count_preliminary(int& count);
    // Judges a reply code: true for a success code, else the reply table sets the error.
    bool judge(int code, std::initializer_list<int> success);
    bool command(const QString& line, std::initializer_list<int> success);
    QString step_name(const QString& line) const;

    bool start_tls();
    bool protect_data();
    bool login();
    bool do_pwd();
    bool do_cwd(const QString& dir);
    bool send_type(qint32 mode);
    bool open_data_connection();
    bool open_passive();
    bool open_active();
    void connect_data_socket(QSslSocket* socket);
    // The socket of a passive connection: the owner's, or over TLS one of the client's.
    void use_passive_data_socket();
    // Makes socket (the client's own) the data socket.
    void use_own_socket(QSslSocket* socket);
    // Lets the data socket of the client's own go, back to the owner's.
    void retire_own_socket();
    void accept_data(qintptr descriptor);
    // The server's go-ahead for a transfer (150, 125): over TLS the data connection's
    // handshake starts now (or once the server has connected), as servers expect it.
    void data_transfer_begins();
    void start_data_tls();
    bool data_ready() const;
    bool data_closed() const;
    bool upload(const QString& local, const QString& remote, qint32 mode, qint64 start);
    // Opens the local file at the server's go-ahead and sends the first pieces.
    bool start_sending(qint64 start);
    // Bytes the data socket still holds (over TLS in both forms).
    qint64 data_queued() const;
    // Sends pieces of the file while the socket's queue is short.
    void send_pieces();
    // Bytes sent: UploadProgress when the count moved.
    void count_sent();
    // Once every byte has been sent: the data connection is closed, the file too.
    void finish_upload_when_sent();
    void end_transfer();
    void take_data(const QByteArray& chunk);
    // Whether a download may take more bytes; else the transfer ends (past the limit).
    bool within_download_limit(qint64 more);

    void control_ready_read();
    void control_error(QAbstractSocket::SocketError error);
    void data_ready_read();
    void data_bytes_written(qint64 bytes);
    void data_error(QAbstractSocket::SocketError error);
    void tls_refused(const QList<QSslError>& errors);

    QPointer<QSslSocket> control_;
    QPointer<QSslSocket> ownerData_;       // the data socket of the owner (passive mode)
    QPointer<QSslSocket> data_;            // the data connection's socket: the owner's, or one
                                           // of the client's own (accepted, or for TLS)
    std::unique_ptr<HeldConnection> held_; // an upload's TLS connection while it ends
    std::unique_ptr<FtpDataListener> listener_;
    Timeout_Class* timeout_;
    QObject* window_ = nullptr;

    QString ownerName_;
    QString server_;
    int port_ = 21;
    QString user_;
    QString password_;
    bool passive_ = false;
    bool tls_ = false;
    QList<QSslCertificate> extraAuthorities_;
    qint32 transferMode_ = 0;
    qint16 timeoutSeconds_ = 0;
    bool busy_ = false;

    qint32 lastError_ = 0;
    QString lastMessage_;
    QString lastResponse_;
    std::optional<FtpRaisedError> raised_;
    QString runTimeError_; // description of a run-time error of the running upload
    QString tlsRefusal_;   // why TLS failed, as logged
    QString currentDirectory_;
    QByteArray receive_;
    QByteArray reply_; // the reply taken by the last wait
    QByteArray listingBuffer_;
    ftp_parse::Listing listing_;
    bool cancel_ = false; // CancelAnyCall: until the next operation starts
    bool failed_ = false; // a socket (or the local file) failed during the running wait
    QString refusal_;     // why the server was refused, until the next operation starts
    int waiting_ = 0;     // waits running on the stack
    int lastState_ = -1;

    // The running transfer.
    QString localFileName_;
    QFile file_;
    bool downloading_ = false;
    bool uploading_ = false;
    bool transferActive_ = false;
    bool dataOpened_ = false; // the data connection of this transfer was made
    bool firstPieceSent_ = false;
    bool dataTlsDue_ = false;     // the transfer's go-ahead has come
    bool dataTlsStarted_ = false; // the data connection's handshake has started
    QString localFailure_;        // the local file could not be written
    qint64 bytesReceived_ = 0;
    qint64 bytesSent_ = 0;
    qint64 downloadLimit_ = 0;
    qint64 bytesHanded_ = 0;      // given to the data socket (from the start offset on)
    QElapsedTimer progressClock_; // since the last UploadProgress
    static constexpr qint64 kProgressIntervalMs = 100;
    qint64 fileLength_ = 0;
    ftp_parse::UploadBlocks blocks_;
    quint16 nextActivePort_ = kFirstActivePort;
};
