// The FTP client's data connections: passive (PASV, the client connects), active (PORT,
// the server connects to a port of the client), TLS on them, and what arrives on them.

#include "publish/ftp_class.h"

#include "core/funktionen.h"
#include "platform/held_connection.h"
#include "publish/ftp_codes.h"
#include "publish/ftp_data_listener.h"
#include "publish/ftp_limits.h"
#include "publish/timeout_class.h"

#include <QHostAddress>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslSocket>

using namespace ftp_codes;

namespace {

// Attempts to find a free port for active mode before the client gives up.
constexpr int kMaxPortAttempts = 200;
// Pause between two attempts.
constexpr int kPortRetryMs = 50;

// The dotted IPv4 form of an address (also of an IPv4 address mapped into IPv6).
std::optional<QString> ipv4_text(const QHostAddress& address) {
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    if (!ok) return std::nullopt;
    return QHostAddress(v4).toString();
}

QString address_text(const QHostAddress& address) {
    const auto v4 = ipv4_text(address);
    return v4 ? *v4 : address.toString();
}

} // namespace

bool Ftp_Class::open_data_connection() {
    emit StateChanged(EstablishingData);
    dataOpened_ = false;
    dataTlsDue_ = false;
    dataTlsStarted_ = false;
    return passive_ ? open_passive() : open_active();
}

bool Ftp_Class::open_passive() {
    const QString step = QStringLiteral("CFtpConnection.MakePassiveDataConnection");
    if (!command(QStringLiteral("PASV"), {227})) return false;
    const auto offered = ftp_parse::parse_pasv(ftp_parse::decode(reply_));
    if (!offered) {
        run_time_error(10049, step, QStringLiteral("No address in the reply to PASV"));
        return false;
    }
    // The data connection goes to the server the control connection reached, whatever
    // address the reply names (behind NAT it is often a private one; another host would
    // get the file).
    const QString target = address_text(control_->peerAddress());
    if (offered->address != target)
        emit SessionProtocolMessage(QStringLiteral("Passive address ") + offered->address +
                                        QStringLiteral(" replaced by the server's address ") +
                                        target,
                                    DataConnection);
    listener_->close();
    data_->abort();
    use_passive_data_socket();
    data_->connectToHost(control_->peerAddress(), offered->port);
    const WaitEnd end =
        wait_for([this] { return data_->state() == QAbstractSocket::ConnectedState; });
    if (end != WaitEnd::Done) {
        data_->abort();
        return false;
    }
    dataOpened_ = true;
    emit StateChanged(DataEstablished);
    emit SessionProtocolMessage(QStringLiteral("Connected to: ") + target + u':' +
                                    QString::number(offered->port),
                                DataConnection);
    return true;
}

bool Ftp_Class::open_active() {
    const QString step = QStringLiteral("CFtpConnection.Process") + QStringLiteral("PortCommand");
    const auto local = ipv4_text(control_->localAddress());
    if (!local) {
        run_time_error(10049, step, QStringLiteral("PORT needs an IPv4 control connection"));
        return false;
    }
    data_->abort();
    quint16 port = 0;
    for (int attempt = 1;; ++attempt) {
        port = nextActivePort_;
        nextActivePort_ = port >= kLastActivePort ? kFirstActivePort : quint16(port + 1);
        listener_->close();
        if (listener_->listen(QHostAddress(*local), port)) break;
        if (listener_->serverError() != QAbstractSocket::AddressInUseError ||
            attempt >= kMaxPortAttempts) {
            run_time_error(socket_error_number(listener_->serverError()), step,
                           listener_->errorString());
            return false;
        }
        wait_with_events(kPortRetryMs);
    }
    if (!command(QStringLiteral("PORT ") + ftp_parse::port_argument(*local, port), {200})) {
        listener_->close();
        return false;
    }
    emit StateChanged(DataEstablished);
    return true;
}

void Ftp_Class::connect_data_socket(QSslSocket* socket) {
    connect(socket, &QSslSocket::readyRead, this, &Ftp_Class::data_ready_read);
    connect(socket, &QSslSocket::bytesWritten, this, &Ftp_Class::data_bytes_written);
    connect(socket, &QSslSocket::errorOccurred, this, &Ftp_Class::data_error);
    connect(socket, &QSslSocket::sslErrors, this, &Ftp_Class::tls_refused);
    // The last bytes of a closing data connection.
    connect(socket, &QSslSocket::disconnected, this, &Ftp_Class::data_ready_read);
}

void Ftp_Class::use_passive_data_socket() {
    retire_own_socket();
    // A socket that has spoken TLS once cannot do so again: it would skip the close_notify
    // of the next connection. TLS connections get a socket of their own.
    if (tls_) use_own_socket(new QSslSocket(this));
}

void Ftp_Class::use_own_socket(QSslSocket* socket) {
    retire_own_socket();
    data_ = socket;
    connect_data_socket(socket);
}

void Ftp_Class::retire_own_socket() {
    if (!data_ || data_ == ownerData_) return;
    QSslSocket* old = data_;
    old->disconnect(this);
    old->abort();
    old->deleteLater(); // it may be on the stack in a signal of its own
    data_ = ownerData_;
}

void Ftp_Class::accept_data(qintptr descriptor) {
    // Each accepted connection gets a socket of its own: a socket that has spoken TLS
    // once cannot start it again on a new descriptor.
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // Only the server may connect: anybody else could take or feed the data.
    if (control_ && socket->peerAddress() != control_->peerAddress() &&
        address_text(socket->peerAddress()) != address_text(control_->peerAddress())) {
        emit SessionProtocolMessage(QStringLiteral("Data connection from ") +
                                        address_text(socket->peerAddress()) +
                                        QStringLiteral(" refused"),
                                    DataConnection);
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (data_ && data_->state() != QAbstractSocket::UnconnectedState) data_->abort();
    use_own_socket(socket);
    listener_->close();
    dataOpened_ = true;
    dataTlsStarted_ = false;
    if (dataTlsDue_) start_data_tls();
    timeout_->Reset();
}

void Ftp_Class::data_transfer_begins() {
    dataTlsDue_ = true;
    if (dataOpened_) start_data_tls();
}

void Ftp_Class::start_data_tls() {
    if (!tls_ || dataTlsStarted_ || !data_) return;
    dataTlsStarted_ = true;
    // The control connection's session is resumed; the certificate must name the server.
    data_->setSslConfiguration(control_->sslConfiguration());
    data_->setPeerVerifyName(server_);
    data_->startClientEncryption();
}

bool Ftp_Class::data_ready() const {
    return dataOpened_ && data_->state() == QAbstractSocket::ConnectedState &&
           (!tls_ || data_->isEncrypted());
}

bool Ftp_Class::data_closed() const {
    const auto state = data_->state();
    return dataOpened_ &&
           (state == QAbstractSocket::ClosingState || state == QAbstractSocket::UnconnectedState);
}

void Ftp_Class::data_ready_read() {
    // Observers of a chunk may run events; what arrives meanwhile is read here too (the
    // socket does not report it again while its report is running).
    while (data_ && data_->bytesAvailable() > 0 && refusal_.isEmpty())
        take_data(data_->readAll());
}

void Ftp_Class::take_data(const QByteArray& chunk) {
    timeout_->Reset();
    if (transferActive_ && downloading_) {
        if (!within_download_limit(chunk.size())) return;
        if (file_.write(chunk) != chunk.size()) {
            // The local file cannot take it (a full disk): the transfer ends.
            if (localFailure_.isEmpty()) localFailure_ = file_.errorString();
            failed_ = true;
            return;
        }
        bytesReceived_ += chunk.size();
        emit DownloadProgress(bytesReceived_);
    } else {
        if (!refusal_.isEmpty()) return;
        if (const auto overrun =
                ftp_limits::listing_overrun(listingBuffer_.size() + chunk.size())) {
            refuse_server(*overrun);
            return;
        }
        listingBuffer_ += chunk;
        emit ListingDataArrived(listingBuffer_.size());
    }
}

void Ftp_Class::data_bytes_written(qint64) {
    timeout_->Reset();
    if (!uploading_ || !transferActive_) return;
    send_pieces();
    count_sent();
}

void Ftp_Class::count_sent() {
    // What was handed over less what still waits: a report the socket leaves out while
    // an observer of the previous one runs events is not lost this way.
    const qint64 sent = bytesHanded_ - data_->bytesToWrite();
    if (sent == bytesSent_) return;
    bytesSent_ = sent;
    // Observers hear of it at most every 100 ms, and always of the last byte: the socket
    // reports every few kilobytes, and every report is a line in the FTP log.
    if (sent != fileLength_ && progressClock_.isValid() &&
        progressClock_.elapsed() < kProgressIntervalMs)
        return;
    progressClock_.start();
    emit UploadProgress(bytesSent_);
}

void Ftp_Class::data_error(QAbstractSocket::SocketError error) {
    // The server closing the data connection is how a transfer ends.
    if (error == QAbstractSocket::RemoteHostClosedError) return;
    socket_failure(error, data_->errorString());
}
