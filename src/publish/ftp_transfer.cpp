// The FTP client's transfers: download (RETR, with REST), upload (STOR, in blocks of
// 4096 bytes) and the folder listing (LIST).

#include "publish/ftp_class.h"

#include "core/logs.h"
#include "platform/held_connection.h"
#include "publish/ftp_codes.h"
#include "publish/ftp_data_listener.h"

#include <QSslSocket>

using namespace ftp_codes;

namespace {

// How much of the file waits in the data socket's queue at most. Blocks are handed over
// one by one, but several at a time, so the transfer does not wait for one pass of the
// event loop per block.
constexpr qint64 kQueueBytes = 256 * 1024;

// Run-time error numbers of local files.
constexpr qint32 kFileNotFound = 53;
constexpr qint32 kFileAccess = 75;

bool is_preliminary(int code) {
    return code == 150 || code == 125;
}

// The size a 150 reply announces, as many servers do: "… for file (12345 bytes)."; -1
// when it names none.
qint64 announced_size(const QByteArray& reply) {
    const qsizetype end = reply.indexOf(" bytes)");
    if (end < 0) return -1;
    const qsizetype open = reply.lastIndexOf('(', end);
    if (open < 0) return -1;
    bool ok = false;
    const qint64 size = reply.mid(open + 1, end - open - 1).trimmed().toLongLong(&ok);
    return ok && size >= 0 ? size : -1;
}

QString too_large(qint64 size, qint64 limit) {
    return QStringLiteral("the server announces %1 bytes, more than the %2 allowed")
        .arg(size)
        .arg(limit);
}

} // namespace

void Ftp_Class::end_transfer() {
    held_.reset();
    if (file_.isOpen()) file_.close();
    downloading_ = false;
    uploading_ = false;
    transferActive_ = false;
    bytesReceived_ = 0;
    bytesSent_ = 0;
}

// --- Download -----------------------------------------------------------------------------

bool Ftp_Class::DownloadFile(const QString& remote, const QString& local, qint32 mode,
                             qint64 start) {
    BusyGuard busy(*this);
    if (!busy.entered()) return false;
    localFailure_.clear();
    if (!send_type(mode)) return false;
    transferMode_ = mode;
    if (!open_data_connection()) return false;
    const auto give_up = [this] {
        end_transfer();
        data_->abort();
        listener_->close();
        return false;
    };
    if (start > 0) {
        bytesReceived_ = start;
        if (!command(QStringLiteral("REST ") + QString::number(start), {350})) return give_up();
    }
    downloading_ = true;
    if (start <= 0 && QFile::exists(local)) QFile::remove(local);
    localFileName_ = local;
    file_.setFileName(local);
    if (!file_.open(start > 0 ? QIODevice::ReadWrite : QIODevice::WriteOnly) ||
        (start > 0 && !file_.seek(start))) {
        raise(kFileAccess, QStringLiteral("CFtpConnection.ProcessRetrCommand"),
              file_.errorString());
        return give_up();
    }
    transferActive_ = true;

    if (!send_line(QStringLiteral("RETR ") + remote)) return give_up();
    bool retrieved = false;
    int preliminaries = 0;
    for (;;) {
        const int code = await_reply([this] { return !downloading_; });
        if (code < 0) break;
        if (is_preliminary(code)) {
            if (!count_preliminary(preliminaries)) break;
            const qint64 size = announced_size(reply_.left(reply_.indexOf('\n')));
            if (downloadLimit_ > 0 && size > downloadLimit_) {
                localFailure_ = too_large(size, downloadLimit_);
                break;
            }
            receive_ = ftp_parse::drop_first_line(reply_) + receive_;
            data_transfer_begins();
            emit StateChanged(TransferInProgress);
            continue;
        }
        retrieved = judge(code, {226, 250});
        break;
    }
    if (retrieved && wait_for([this] { return data_closed(); }) != WaitEnd::Done) retrieved = false;
    if (!localFailure_.isEmpty()) {
        run_time_error(kFileAccess, QStringLiteral("CFtpConnection.ProcessRetrCommand"),
                       localFailure_);
        retrieved = false;
    }
    if (!retrieved) return give_up();
    emit StateChanged(TransferCompleted);
    end_transfer();
    if (lastResponse_.startsWith(QStringLiteral("426"))) {
        set_error(kReply426);
        return false;
    }
    return true;
}

bool Ftp_Class::within_download_limit(qint64 more) {
    if (downloadLimit_ <= 0 || bytesReceived_ + more <= downloadLimit_) return true;
    // Nothing past the limit is written; the wait for the transfer ends now.
    if (localFailure_.isEmpty())
        localFailure_ =
            QStringLiteral("the file is larger than the %1 bytes allowed").arg(downloadLimit_);
    cancel_ = true;
    failed_ = true;
    return false;
}

// --- Upload -------------------------------------------------------------------------------

bool Ftp_Class::UploadFile(const QString& local, const QString& remote, qint32 mode, qint64 start) {
    BusyGuard busy(*this);
    if (!busy.entered()) return false;
    runTimeError_.clear();
    bool stored = false;
    // The local file first: an upload that cannot read it sends nothing.
    QFile probe(local);
    if (!probe.open(QIODevice::ReadOnly)) {
        raise(probe.exists() ? kFileAccess : kFileNotFound,
              QStringLiteral("CFtpConnection.UploadData"), probe.errorString());
    } else {
        probe.close();
        stored = upload(local, remote, mode, start);
    }
    if (!runTimeError_.isEmpty()) {
        log_error(source(), QStringLiteral("Error=") + runTimeError_);
        log_error(source(), QStringLiteral("strLocalFileName ") + local);
        log_error(source(), QStringLiteral("strRemoteFileName ") + remote);
    }
    return stored;
}

bool Ftp_Class::upload(const QString& local, const QString& remote, qint32 mode, qint64 start) {
    if (!send_type(mode)) return false;
    transferMode_ = mode;
    if (!open_data_connection()) return false;
    const auto give_up = [this] {
        end_transfer();
        data_->abort();
        listener_->close();
        return false;
    };
    if (start > 0 && !command(QStringLiteral("REST ") + QString::number(start), {350}))
        return give_up();

    localFileName_ = local;
    uploading_ = true;
    bytesSent_ = 0;
    firstPieceSent_ = false;
    if (!send_line(QStringLiteral("STOR ") + remote)) return give_up();
    bool stored = false;
    int preliminaries = 0;
    for (;;) {
        const int code = await_reply([this] {
            send_pieces();
            if (uploading_ && transferActive_) count_sent();
            finish_upload_when_sent();
            // Once the socket has said goodbye, the held connection ends its direction.
            if (held_ && data_->state() == QAbstractSocket::UnconnectedState)
                held_->finish_sending();
            return false;
        });
        if (code < 0) break;
        if (is_preliminary(code)) {
            if (!count_preliminary(preliminaries)) break;
            data_transfer_begins();
            emit StateChanged(TransferInProgress);
            if (!start_sending(start)) break;
            continue;
        }
        stored = judge(code, {226, 250});
        break;
    }
    if (!stored) return give_up();
    // The server has the file; the end of the data connection is a formality.
    wait_for([this] { return data_closed() || !dataOpened_; });
    emit StateChanged(TransferCompleted);
    end_transfer();
    return true;
}

bool Ftp_Class::start_sending(qint64 start) {
    transferActive_ = true;
    file_.setFileName(localFileName_);
    if (!file_.open(QIODevice::ReadOnly)) {
        raise(kFileAccess, QStringLiteral("CFtpConnection.UploadData"), file_.errorString());
        return false;
    }
    fileLength_ = file_.size();
    blocks_ = ftp_parse::UploadBlocks(fileLength_, start);
    bytesHanded_ = 0;
    progressClock_.invalidate();
    if (start > 0) {
        file_.seek(blocks_.offset());
        bytesSent_ = start;
        bytesHanded_ = start;
    }
    send_pieces();
    return true;
}

void Ftp_Class::send_pieces() {
    if (!uploading_ || !transferActive_ || !file_.isOpen() || !data_ready()) return;
    firstPieceSent_ = true;
    while (data_queued() < kQueueBytes) {
        const qint64 size = blocks_.next();
        if (size <= 0) break;
        const QByteArray piece = file_.read(size);
        if (piece.size() != size) {
            // The file shrank or cannot be read any more: the upload ends here.
            run_time_error(kFileAccess, QStringLiteral("CFtpConnection.UploadData"),
                           file_.errorString());
            failed_ = true;
            return;
        }
        data_->write(piece);
        bytesHanded_ += size;
    }
}

qint64 Ftp_Class::data_queued() const {
    // Over TLS the socket queues the file's bytes and then their encrypted form.
    return data_->bytesToWrite() + (data_->isEncrypted() ? data_->encryptedBytesToWrite() : 0);
}

void Ftp_Class::finish_upload_when_sent() {
    if (!uploading_ || !transferActive_ || !firstPieceSent_ || bytesSent_ != fileLength_) return;
    // Every byte has reached the system (closing stops reading, and what the server sent
    // meanwhile would turn the close into a reset that can cost it the file's end).
    if (data_queued() > 0) return;
    // All bytes have left: closing the data connection tells the server the file ends.
    // Over TLS the connection is held until the server has confirmed the file: the
    // server's own goodbye (and TLS messages sent late) must not meet a closed socket.
    if (data_->isEncrypted()) held_ = std::make_unique<HeldConnection>(data_->socketDescriptor());
    data_->disconnectFromHost();
    file_.close();
    emit StateChanged(TransferCompleted);
    bytesSent_ = 0;
    transferActive_ = false;
    uploading_ = false;
}

// --- Listing ------------------------------------------------------------------------------

bool Ftp_Class::EnumFiles() {
    BusyGuard busy(*this);
    if (!busy.entered()) return false;
    listingBuffer_.clear();
    if (!open_data_connection()) return false;
    emit StateChanged(RetrievingListing);
    receive_.clear();
    bool listed = false;
    int preliminaries = 0;
    if (send_line(QStringLiteral("LIST"))) {
        for (;;) {
            const int code = await_reply();
            if (code < 0) break;
            if (is_preliminary(code)) {
                if (!count_preliminary(preliminaries)) break;
                receive_ = ftp_parse::drop_first_line(reply_) + receive_;
                data_transfer_begins();
                continue;
            }
            listed = judge(code, {226, 250});
            break;
        }
    }
    if (listed && wait_for([this] { return data_closed(); }) != WaitEnd::Done) listed = false;
    if (!listed) {
        data_->abort();
        listener_->close();
        listingBuffer_.clear();
        return false;
    }
    listing_ = ftp_parse::parse_listing(ftp_parse::decode(listingBuffer_));
    emit StateChanged(ListingCompleted);
    listingBuffer_.clear();
    return true;
}

bool Ftp_Class::CancelTransfer() {
    BusyHold busy(*this);
    const bool aborted = command(QStringLiteral("ABOR"), {426});
    // A transfer wait still running below ends with this.
    receive_ = "226\r\n";
    end_transfer();
    if (data_) data_->abort();
    listener_->close();
    return aborted;
}
