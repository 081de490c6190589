// The FTP client: errors, the wait, command lines and replies, connection and login,
// folder commands. Data connections are in ftp_data.cpp, transfers in ftp_transfer.cpp.

#include "publish/ftp_class.h"

#include "core/event_wait.h"
#include "core/logs.h"
#include "platform/held_connection.h"
#include "publish/ftp_codes.h"
#include "publish/ftp_data_listener.h"
#include "publish/ftp_limits.h"
#include "publish/ftp_tls.h"
#include "publish/timeout_class.h"

#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslSocket>

using namespace ftp_codes;

// The password that login() sends for an anonymous login when no password is set.
const QString Ftp_Class::kGuestPassword = QStringLiteral("tavi@example.com");

namespace {
// Bounds how many more waits do_cwd runs while a reply carries no code, so it waits for at most
// six replies in all.
constexpr int kMaxCodelessReplies = 5;
} // namespace

Ftp_Class::Ftp_Class(QObject* parent)
    : QObject(parent), listener_(std::make_unique<FtpDataListener>()),
      timeout_(new Timeout_Class(this)) {
    // In active mode, connections that arrive at the listener are handed to accept_data.
    listener_->onIncoming = [this](qintptr descriptor) { accept_data(descriptor); };
}

Ftp_Class::~Ftp_Class() {
    BreakeConnection();
    // The owner's sockets outlive the client, so every connection from them to this client's slots
    // is dropped here.
    if (control_) control_->disconnect(this);
    if (ownerData_) ownerData_->disconnect(this);
}

QString Ftp_Class::source() const {
    return QStringLiteral("FTP_Class ") + ownerName_;
}

void Ftp_Class::init_FTP(QSslSocket* control, QSslSocket* data) {
    Trace trace(source(), QStringLiteral("init_FTP"));
    // With a missing socket nothing is bound and control_ stays null, so Connect later returns
    // false.
    if (!control || !data) {
        trace.fail(QStringLiteral("no socket"));
        return;
    }
    control_ = control;
    ownerData_ = data;
    data_ = data;
    connect(control, &QSslSocket::readyRead, this, &Ftp_Class::control_ready_read);
    connect(control, &QSslSocket::errorOccurred, this, &Ftp_Class::control_error);
    connect(control, &QSslSocket::sslErrors, this, &Ftp_Class::tls_refused);
    connect_data_socket(data);
}

// --- Errors -------------------------------------------------------------------------------

void Ftp_Class::start_operation() {
    // A call made while another one waits belongs to that one and keeps its cancel.
    if (waiting_ > 0) return;
    // These are cleared only when an outermost operation starts, so a cancel or refusal holds for
    // the rest of the operation it hit.
    cancel_ = false;
    failed_ = false;
    refusal_.clear();
}

void Ftp_Class::set_error(qint32 code) {
    lastError_ = code;
    // Codes without a fixed text leave lastMessage_ as the earlier failure stored it.
    if (const auto message = fixed_message(code)) lastMessage_ = *message;
}

QString Ftp_Class::GetFtpErrorDescription(qint32 code) {
    // For example, 61 stores and returns the fixed cancel text, while 16 returns whatever the last
    // failure stored.
    if (code >= kTimeout && code <= kCancelled) lastMessage_ = *fixed_message(code);
    return lastMessage_;
}

std::optional<FtpRaisedError> Ftp_Class::takeRaisedError() {
    std::optional<FtpRaisedError> raised;
    // The swap leaves raised_ empty, so a second call returns nullopt.
    raised.swap(raised_);
    return raised;
}

void Ftp_Class::socket_failure(QAbstractSocket::SocketError error, const QString& description) {
    lastError_ = socket_error_number(error);
    lastMessage_ = description;
    switch (error) {
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        // A certificate refusal from tls_refused is already logged, so its reasons replace the
        // socket's generic text instead of being logged twice.
        if (!tlsRefusal_.isEmpty()) {
            lastMessage_ = tlsRefusal_; // the certificate's reasons, logged already
        } else {
            tlsRefusal_ = QStringLiteral("TLS: ") + description;
            lastMessage_ = tlsRefusal_;
            log_error(source(), tlsRefusal_);
            emit SessionProtocolMessage(tlsRefusal_, ErrorReply);
        }
        break;
    default:
        break;
    }
    // Ends the running wait with Why::Failed at its next poll.
    failed_ = true;
}

void Ftp_Class::run_time_error(qint32 number, const QString& step, const QString& description) {
    // A number with a table code becomes the last error, for example 10057 from send_line; any
    // other number goes to the caller through takeRaisedError.
    if (const auto code = run_time_code(number)) {
        lastError_ = *code;
        lastMessage_ = description;
        runTimeError_ = description;
        return;
    }
    raise(number, step, description);
}

void Ftp_Class::raise(qint64 number, const QString& step, const QString& description) {
    raised_ = FtpRaisedError{number, step, description};
    runTimeError_ = description;
}

void Ftp_Class::refuse_server(const QString& description) {
    // Only the first refusal of an operation counts; later overruns keep the first description.
    if (!refusal_.isEmpty()) return;
    refusal_ = description;
    // The server gets nothing more of the client's memory or time.
    receive_.clear();
    listingBuffer_.clear();
    if (data_) data_->abort();
    if (control_) control_->abort();
    listener_->close();
    // The connection ends with the code mapped from kMessageTooLong (16), whatever limit was
    // passed.
    lastError_ = *run_time_code(ftp_limits::kMessageTooLong);
    lastMessage_ = description;
    log_error(source(), description);
    emit SessionProtocolMessage(description, ErrorReply);
}

void Ftp_Class::CancelAnyCall() {
    // No socket is touched here; a running wait sees cancel_ at its next poll and ends with 61.
    cancel_ = true;
    set_error(kCancelled);
}

// --- The wait -----------------------------------------------------------------------------

Ftp_Class::WaitEnd Ftp_Class::wait_for(const std::function<bool()>& done) {
    int timer = 0;
    timeout_->StartTimer(timer);
    // Only a socket failure during this wait counts, and waiting_ tells control_error whether a
    // wait is running.
    failed_ = false;
    ++waiting_;
    enum class Why { Waiting, Cancel, Refused, Done, Failed, Timeout };
    const auto why = [&] {
        // The operator's cancel wins over whatever has arrived; a refused server is not
        // heard any more (its error stays).
        if (cancel_) return Why::Cancel;
        if (!refusal_.isEmpty()) return Why::Refused;
        // What has arrived counts before a socket's failure: a reply that came together
        // with the connection's end still ends its wait normally.
        if (done()) return Why::Done;
        if (failed_) return Why::Failed;
        if (timeout_->Timeout(timer)) return Why::Timeout;
        return Why::Waiting;
    };
    // The wait looks at least every 50 ms, so the time limit ends it without other events.
    EventWait::until(source(), [&] { return why() != Why::Waiting; });
    WaitEnd end = WaitEnd::Cancelled;
    // why() is evaluated once more to tell how the loop ended; Refused and Failed return Cancelled
    // with the error already stored by refuse_server or socket_failure.
    switch (why()) {
    case Why::Done:
        end = WaitEnd::Done;
        break;
    case Why::Timeout:
        set_error(kTimeout);
        end = WaitEnd::Timeout;
        break;
    case Why::Cancel:
    case Why::Waiting: // the wait could not begin (too many waits open)
        set_error(kCancelled);
        break;
    case Why::Refused:
    case Why::Failed:
        break;
    }
    --waiting_;
    timeout_->StopTimer(timer);
    return end;
}

void Ftp_Class::setTimeout(qint16 seconds) {
    timeoutSeconds_ = seconds;
    timeout_->setTimeoutValue(seconds);
}

// --- Commands and replies -----------------------------------------------------------------

QString Ftp_Class::step_name(const QString& line) const {
    QString word = line.section(u' ', 0, 0);
    if (word.isEmpty()) return QStringLiteral("CFtpConnection.Process");
    // For example, "CWD /pub" gives "CFtpConnection.ProcessCwdCommand".
    word = word.at(0).toUpper() + word.mid(1).toLower();
    return QStringLiteral("CFtpConnection.Process") + word + QStringLiteral("Command");
}

bool Ftp_Class::send_line(const QString& line) {
    if (!control_ || control_->state() != QAbstractSocket::ConnectedState) {
        run_time_error(10057, step_name(line), QStringLiteral("Socket is not connected"));
        return false;
    }
    // The line goes out as UTF-8 with CRLF; observers get the masked form, so a PASS line shows no
    // password.
    control_->write(line.toUtf8() + "\r\n");
    emit SessionProtocolMessage(ftp_parse::masked_command(line), CommandSent);
    return true;
}

int Ftp_Class::await_reply(const std::function<bool()>& stop_waiting) {
    const auto control_gone = [this] {
        return !control_ || control_->state() == QAbstractSocket::UnconnectedState;
    };
    bool stopped = false;
    // One wait for the whole reply: a reply of several lines counts once its final line is
    // there, and lines arriving meanwhile do not give the server more time.
    const WaitEnd end = wait_for([&] {
        if (receive_.contains('\n') && !ftp_parse::parse_reply(receive_).incomplete()) return true;
        if (stop_waiting && stop_waiting()) return stopped = true;
        // A lost control connection also ends the wait as Done; the newline check below then tells
        // it apart from a reply.
        return control_gone();
    });
    if (end != WaitEnd::Done || stopped) return -1;
    if (!receive_.contains('\n')) { // the connection ended without a reply
        // With no socket failure recorded, the silent close is recorded as RemoteHostClosed with
        // the socket's text.
        if (!failed_ && control_) {
            lastError_ = socket_error_number(QAbstractSocket::RemoteHostClosedError);
            lastMessage_ = control_->errorString();
        }
        return -1;
    }
    // reply_ keeps the reply for callers such as do_pwd, and the cleared buffer gives the next
    // wait a fresh start.
    reply_ = receive_;
    receive_.clear();
    return ftp_parse::parse_reply(reply_).code;
}

bool Ftp_Class::count_preliminary(int& count) {
    // Each call raises count; the call that first goes past the limit refuses the server.
    if (++count <= ftp_limits::kPreliminaryReplies) return true;
    refuse_server(QStringLiteral("the server sent more than %1 preliminary replies")
                      .arg(ftp_limits::kPreliminaryReplies));
    return false;
}

bool Ftp_Class::judge(int code, std::initializer_list<int> success) {
    for (int ok : success)
        if (code == ok) return true;
    // A failing code that the reply table does not know leaves lastError_ unchanged.
    if (const auto error = reply_error_code(code)) set_error(*error);
    return false;
}

bool Ftp_Class::command(const QString& line, std::initializer_list<int> success) {
    if (!send_line(line)) return false;
    const int code = await_reply();
    // A failed wait (-1) skips judging, so the error that the wait stored stays.
    return code >= 0 && judge(code, success);
}

void Ftp_Class::control_ready_read() {
    // Observers of a reply may run events; what arrives meanwhile is read here too (the
    // socket does not report it again while its report is running).
    while (control_ && control_->bytesAvailable() > 0 && refusal_.isEmpty()) {
        // Never more than a reply may hold: what goes past the limit is not kept.
        const QByteArray chunk =
            control_->read(qMax<qint64>(1, ftp_limits::kReplyBytes + 1 - receive_.size()));
        // The read size lets receive_ reach at most one byte past kReplyBytes, which is enough for
        // reply_overrun to see the overrun; qMax keeps at least one byte read.
        receive_ += chunk;
        if (const auto overrun = ftp_limits::reply_overrun(receive_)) {
            refuse_server(*overrun);
            return;
        }
        lastResponse_ = ftp_parse::decode(chunk);
        // The code is parsed from this chunk alone, not from the whole buffered reply.
        const int code = ftp_parse::parse_reply(chunk).code;
        // A 426 reply ends the transfer and drops both connections; busy_ is cleared because the
        // running operation cannot continue.
        if (code == 426) {
            // The server ended the transfer: so does the client, and the connection.
            end_transfer();
            if (data_) data_->abort();
            control_->abort();
            busy_ = false;
        }
        QString text = lastResponse_;
        if (text.endsWith(QStringLiteral("\r\n"))) text.chop(2);
        emit SessionProtocolMessage(text, code >= 400 ? ErrorReply : Reply);
    }
}

void Ftp_Class::control_error(QAbstractSocket::SocketError error) {
    // The server closing the connection matters only to a wait for its reply.
    if (error == QAbstractSocket::RemoteHostClosedError && waiting_ == 0) return;
    socket_failure(error, control_->errorString());
}

void Ftp_Class::tls_refused(const QList<QSslError>& errors) {
    // Not ignored: the handshake fails next, and its error keeps these reasons.
    tlsRefusal_ =
        QStringLiteral("TLS: Zertifikat des FTP-Servers abgelehnt: ") + ftp_tls_reasons(errors);
    log_error(source(), tlsRefusal_);
    emit SessionProtocolMessage(tlsRefusal_, ErrorReply);
}

// --- Connection and login -----------------------------------------------------------------

bool Ftp_Class::Connect() {
    // An operation already running makes Connect fail with 60 and change nothing else.
    BusyGuard busy(*this);
    if (!busy.entered()) return false;
    if (server_.isEmpty()) {
        raise(kServerUnspecified, QStringLiteral("CFtpConnection.Connect"),
              QStringLiteral("FTP server is unspecified"));
        return false;
    }
    if (!control_) return false;
    receive_.clear();
    lastError_ = 0;
    lastState_ = -1;
    tlsRefusal_.clear();
    // Drops any earlier connection; per-connection state (buffer, last error, reported state, TLS
    // refusal) was reset just above.
    control_->abort();
    // TLS is configured now but starts only after AUTH TLS, as explicit FTPS requires.
    if (tls_) control_->setSslConfiguration(ftp_tls_configuration(extraAuthorities_));
    control_->connectToHost(server_, quint16(port_));

    const auto report = [this](int state) {
        // Emits only on a change; lastState_ was reset to -1, so the first state is always told.
        if (state != lastState_) {
            lastState_ = state;
            emit StateChanged(state);
        }
    };
    const WaitEnd reached = wait_for([&] {
        switch (control_->state()) {
        case QAbstractSocket::HostLookupState:
            report(ResolvingHost);
            return false;
        case QAbstractSocket::ConnectingState:
            report(HostResolved);
            return false;
        case QAbstractSocket::ConnectedState:
            report(Connected);
            return true;
        default:
            // Refused or not found: the socket's error ends the wait.
            return false;
        }
    });
    if (reached != WaitEnd::Done) return false;

    const int greeting = await_reply();
    if (greeting < 0) return false;
    // 120 means the server is not ready yet, and it is treated as a failed connect.
    if (greeting == 120) {
        set_error(kGreeting120);
        control_->abort();
        return false;
    }
    if (greeting == 421) {
        lastError_ = kReply421; // the message stays as it was
        control_->abort();
        return false;
    }
    if (greeting != 220) return false;

    // The order is fixed: AUTH TLS before USER and PASS, then PBSZ and PROT after the login.
    if (tls_ && !start_tls()) {
        control_->abort();
        return false;
    }
    if (!login()) {
        // A refused server keeps its code 16 instead of being reported as not logged in.
        if (refusal_.isEmpty()) set_error(kNotLoggedIn);
        control_->abort();
        return false;
    }
    if (tls_ && !protect_data()) {
        control_->abort();
        return false;
    }
    do_pwd();
    // The folder does not decide the login, but a cancel or a refused server does.
    if (cancel_ || !refusal_.isEmpty()) return false;
    emit StateChanged(LoggedIn);
    return true;
}

bool Ftp_Class::start_tls() {
    if (!ftp_tls_available()) {
        const QString text = QStringLiteral("TLS: diese Qt-Installation kann kein TLS");
        log_error(source(), text);
        emit SessionProtocolMessage(text, ErrorReply);
        return false;
    }
    // Only 234 is accepted; the handshake then runs on the same socket, and a refused certificate
    // ends the wait through the socket's error.
    if (!command(QStringLiteral("AUTH TLS"), {234})) {
        const QString text = QStringLiteral("TLS: der FTP-Server bietet kein AUTH TLS an");
        log_error(source(), text);
        emit SessionProtocolMessage(text, ErrorReply);
        return false;
    }
    control_->startClientEncryption();
    const WaitEnd end = wait_for([this] { return control_->isEncrypted(); });
    if (end != WaitEnd::Done) return false;
    emit SessionProtocolMessage(QStringLiteral("TLS: ") +
                                    control_->sessionCipher().protocolString() +
                                    QStringLiteral(", ") + control_->sessionCipher().name(),
                                DataConnection);
    return true;
}

bool Ftp_Class::protect_data() {
    // && stops the chain, so PROT P is sent only after PBSZ 0 got 200.
    return command(QStringLiteral("PBSZ 0"), {200}) && command(QStringLiteral("PROT P"), {200});
}

bool Ftp_Class::login() {
    emit StateChanged(Authentication);
    const QString anonymous = QStringLiteral("anonymous");
    // An empty user logs in as anonymous with kGuestPassword; a named user without a password
    // fails before any line is sent.
    const QString user = user_.isEmpty() ? anonymous : user_;
    QString password = password_;
    if (password.isEmpty()) {
        if (user != anonymous) return false;
        password = kGuestPassword;
    }
    if (!send_line(QStringLiteral("USER ") + user)) return false;
    const int code = await_reply();
    // 230 right after USER means no password is needed; only 331 leads on to PASS.
    if (code == 230) return true;
    if (code != 331) return false;
    return command(QStringLiteral("PASS ") + password, {230});
}

bool Ftp_Class::do_pwd() {
    if (!command(QStringLiteral("PWD"), {257})) return false;
    // currentDirectory_ changes only when the 257 reply parses, otherwise it keeps the earlier
    // folder.
    if (const auto folder = ftp_parse::parse_pwd(ftp_parse::decode(reply_)))
        currentDirectory_ = *folder;
    return true;
}

bool Ftp_Class::CloseConnection() {
    BusyHold busy(*this);
    bool ok = false;
    // While a transfer runs, close refuses with 59 and leaves both connections open.
    if (transferActive_) {
        set_error(kTransferInProgress);
    } else {
        if (control_ && control_->state() == QAbstractSocket::ConnectedState)
            ok = command(QStringLiteral("QUIT"), {221});
        // Ends any wait still running below this call, so an outer operation stops as well.
        CancelAnyCall();
        if (control_) control_->abort();
        if (data_) data_->abort();
        listener_->close();
    }
    return ok;
}

void Ftp_Class::BreakeConnection() {
    // Both connections go: the client keeps no connection between operations.
    if (data_ && data_->state() != QAbstractSocket::UnconnectedState) data_->abort();
    if (control_ && control_->state() != QAbstractSocket::UnconnectedState) control_->abort();
    listener_->close();
    end_transfer();
    listingBuffer_.clear();
    busy_ = false;
}

bool Ftp_Class::isConnected() const {
    return control_ && control_->state() == QAbstractSocket::ConnectedState;
}

// --- Folders ------------------------------------------------------------------------------

bool Ftp_Class::do_cwd(const QString& dir) {
    if (!send_line(QStringLiteral("CWD ") + dir)) return false;
    int code = await_reply();
    // Lines without a reply code yet: the wait runs again (a few times at most).
    for (int again = 0; code == 0 && again < kMaxCodelessReplies; ++again)
        code = await_reply();
    return code >= 0 && judge(code, {250});
}

bool Ftp_Class::SetCurrentDirectory(const QString& dir) {
    BusyGuard busy(*this);
    if (!busy.entered()) return false;
    if (do_cwd(dir)) return true;
    // The browser's root walk passes an empty folder: "CWD " is tried first, then "CWD /".
    return dir.isEmpty() && do_cwd(QStringLiteral("/"));
}

QString Ftp_Class::GetCurrentDirectory() {
    BusyGuard busy(*this);
    if (!busy.entered()) return QString();
    return do_pwd() ? currentDirectory_ : QString();
}

bool Ftp_Class::SetParentAsCurrentDirectory() {
    BusyGuard busy(*this);
    // Returns false with 60 when busy, before CDUP is sent; RenameFile sends RNTO only after RNFR
    // got 350.
    return busy.entered() && command(QStringLiteral("CDUP"), {250});
}

bool Ftp_Class::CreateDirectory(const QString& name) {
    BusyGuard busy(*this);
    return busy.entered() && command(QStringLiteral("MKD ") + name, {257});
}

bool Ftp_Class::RemoveDirectory(const QString& name) {
    BusyGuard busy(*this);
    return busy.entered() && command(QStringLiteral("RMD ") + name, {250});
}

bool Ftp_Class::DeleteFile(const QString& name) {
    BusyGuard busy(*this);
    return busy.entered() && command(QStringLiteral("DELE ") + name, {250});
}

bool Ftp_Class::RenameFile(const QString& oldName, const QString& newName) {
    BusyGuard busy(*this);
    return busy.entered() && command(QStringLiteral("RNFR ") + oldName, {350}) &&
           command(QStringLiteral("RNTO ") + newName, {250});
}

bool Ftp_Class::send_type(qint32 mode) {
    // Mode 0 sends "TYPE A", and any other mode sends "TYPE I".
    return command(QStringLiteral("TYPE ") + (mode == 0 ? u'A' : u'I'), {200});
}

void Ftp_Class::setTransferMode(qint32 mode) {
    // BusyHold lets this run inside a transfer; the stored mode stays the same when TYPE fails.
    BusyHold busy(*this);
    if (mode != transferMode_ && send_type(mode)) transferMode_ = mode;
}

const ftp_parse::FileEntry& Ftp_Class::fileEntry(int position) const {
    static const ftp_parse::FileEntry none;
    // An out-of-range position gets an empty static entry, so the returned reference stays valid.
    if (position < 0 || position >= ftp_parse::kFileTableSize) return none;
    return listing_.files[size_t(position)];
}

QString Ftp_Class::get_Filesize(const QString& name) const {
    for (const ftp_parse::FileEntry& entry : listing_.files)
        if (!entry.name.isEmpty() && entry.name == name) return entry.size;
    return QStringLiteral("0");
}
