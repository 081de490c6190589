/*
 * Runs the online update window's logic and talks to the window only through the View callbacks.
 * check() first makes sure the chosen server and the release key are set up, then points
 * Update_Class at that server and asks for the published version and, unless the program is
 * packaged, the program's size; checked() turns both answers into a verdict and sets the buttons.
 * download() asks the operator and starts Update_Class::DoDownload, whose Start, Progress, Error
 * and Finished events (connected in the constructor) come back to started, progress, failed and
 * finished. cancelled_ is set by cancel() and failed() and cleared by started(), so a Finished
 * after either within the same download starts nothing. finished() starts the update program only
 * through launch_verified_update and, once it has started, ends this program.
 */
#include "update/update_session.h"

#include "core/busy_pointer.h"
#include "core/dialogs.h"
#include "core/languages.h"
#include "core/logs.h"
#include "platform/program_folder.h"
#include "update/release_key.h"
#include "update/update_settings.h"
#include "update/update_version.h"

#include <QCoreApplication>

#include <memory>

namespace {
// Numbers of language texts; T137 takes the server version as its argument through language_text,
// the others are read with languages().text.
constexpr int kDownloadQuestion = 79;
constexpr int kNoServer = 80;
constexpr int kServerNotSetUp = 128;
constexpr int kKeyNotSetUp = 129;
constexpr int kBadKey = 130;
constexpr int kNotStartedText = 104;
constexpr int kPackagedText = 137;
} // namespace

UpdateSession::UpdateSession(QString caption, QObject* parent)
    : QObject(parent), caption_(std::move(caption)), localVersion_(local_version_text()),
      packaged_(installed_layout()) {
    // Both transports are made ready here because each check() may switch between the HTTP server
    // and the FTP server.
    update_.set_winsock();
    update_.set_winsock_ftp();
    connect(&update_, &Update_Class::Start, this, &UpdateSession::started);
    connect(&update_, &Update_Class::Progress, this, &UpdateSession::progress);
    connect(&update_, &Update_Class::Error, this, &UpdateSession::failed);
    connect(&update_, &Update_Class::Finished, this, &UpdateSession::finished);
}

void UpdateSession::check(int server) {
    Trace trace(caption_, QStringLiteral("Server_Version check"));
    show(view_.enable_ok, false);
    show(view_.enable_test, false);
    // A known server that is not set up has already shown its message in set_up; test and OK come
    // back, download stays off, and no server is asked.
    if ((server == kServerWeb || server == kServerFtp) && !set_up(server)) {
        show(view_.enable_download, false);
        show(view_.enable_test, true);
        show(view_.enable_ok, true);
        return;
    }
    if (server == kServerWeb) {
        update_.setServer(kUpdateWebServer.read());
        update_.setUseFtp(false);
    } else if (server == kServerFtp) {
        update_.setServer(kUpdateFtpServer.read());
        update_.setFtpDirectory(kReleaseFtpFolder);
        update_.setUseFtp(true);
    } else {
        update_.setServer(QString());
        update_.setUseFtp(false);
        show(view_.enable_ok, true);
        show(view_.enable_test, true);
        return;
    }
    // The window stays responsive while the server answers (the button is off meanwhile);
    // the answers come by callback, and not at all once the session is gone.
    checking_ = true;
    // Both callbacks hold this pointer, so the BusyPointer object stays alive until the last
    // callback that holds it is destroyed, which is after the size has arrived.
    auto busy = std::make_shared<BusyPointer>();
    update_.fetchServerVersion([this, busy](const QString& version) {
        log_debug(caption_, QStringLiteral("Server: ") + update_.Server());
        log_debug(caption_, QStringLiteral("Back:") + version);
        // The package manager installs a new version: there is nothing to download.
        if (version.isEmpty() || packaged_) {
            checked(version, QString());
            return;
        }
        update_.fetchFileSize([this, busy, version](const QString& size) {
            busy.get(); // the hourglass lasts until the size is known
            checked(version, size);
        });
    });
}

// Example: local "1.2.3", server "1.2.4" and size "1048576" give judge_versions T78 with download
// true, so the button reads "Download Update (1.00 MByte)", download is on and test is off.
void UpdateSession::checked(const QString& version, const QString& size) {
    set_busy_pointer(false);
    checking_ = false;
    serverVersion_ = version;
    if (!version.isEmpty()) show(view_.set_server_version, version);
    const VersionVerdict verdict = packaged_ ? judge_packaged_versions(localVersion_, version)
                                             : judge_versions(localVersion_, version, size);
    if (verdict.download) show(view_.set_download_caption, download_caption(size));
    show(view_.enable_download, verdict.download);
    show(view_.enable_test, !verdict.download);
    // Only the packaged verdict has a placeholder, which is filled with the published version.
    const QString text = verdict.text == kPackagedText ? language_text(verdict.text, version)
                                                       : languages().text(verdict.text);
    log_status(caption_, text);
    dialogs().message(text, caption_, MsgIcon::Information);
    show(view_.enable_ok, true);
}

// Checks the stored settings, not what is typed in the window, in this order: no address (empty or
// "-", the form setServer gives an empty server) T128, no key T129, a key that does not parse
// T130. Only the bad key is shown as an error.
bool UpdateSession::set_up(int server) {
    const UpdateServers servers = stored_update_servers();
    const QString address = server == kServerWeb ? servers.web : servers.ftp;
    int text = 0;
    if (address.trimmed().isEmpty() || address == QStringLiteral("-"))
        text = kServerNotSetUp;
    else if (servers.publicKey.trimmed().isEmpty())
        text = kKeyNotSetUp;
    else if (!parse_release_key(servers.publicKey))
        text = kBadKey;
    if (text == 0) return true;
    // Without a server or a key there is nothing to ask and nothing that could verify.
    const QString message = languages().text(text);
    log_status(caption_, message);
    dialogs().message(message, caption_, text == kBadKey ? MsgIcon::Error : MsgIcon::Information);
    return false;
}

bool UpdateSession::apply_servers(const UpdateServers& typed) {
    UpdateServers checked;
    if (const int problem = check_update_servers(typed, &checked)) {
        // The operator's typing, no failure of the program: a Status line and the box.
        const QString message = languages().text(problem);
        log_status(caption_, message);
        dialogs().message(message, caption_, MsgIcon::Error);
        return false;
    }
    // Storing and the Status line happen only when the checked values differ from the stored ones,
    // so applying unchanged values writes and logs nothing.
    if (checked != stored_update_servers()) {
        store_update_servers(checked);
        log_status(caption_, QStringLiteral("Update-Server: ") + checked.web +
                                 QStringLiteral(" / ") + checked.ftp);
    }
    return true;
}

void UpdateSession::download() {
    Trace trace(caption_, QStringLiteral("Download_Click"));
    // Files the package manager owns are never replaced by a download of ours.
    if (packaged_) {
        show(view_.enable_download, false);
        dialogs().message(language_text(kPackagedText, serverVersion_), caption_,
                          MsgIcon::Information);
        return;
    }
    // Download and OK stay off while the question is open and come back only on No, Cancel or a
    // DoDownload that fails; otherwise the Update_Class events set the buttons from now on.
    show(view_.enable_download, false);
    show(view_.enable_ok, false);
    if (dialogs().message(languages().text(kDownloadQuestion), caption_, MsgIcon::Question,
                          MsgButtons::YesNoCancel) != MsgAnswer::Yes) {
        show(view_.enable_download, true);
        show(view_.enable_ok, true);
        return;
    }
    // With HTTP, true only means the download has started, and the result arrives later through
    // Finished or Error; with FTP the whole transfer has already run inside this call.
    if (!update_.DoDownload()) {
        show(view_.enable_download, true);
        show(view_.enable_ok, true);
        log_error(caption_, languages().text(kNoServer));
    }
}

void UpdateSession::cancel() {
    // Set before the download is stopped, so a Finished that still arrives afterwards launches
    // nothing.
    cancelled_ = true;
    update_.cancel_download();
    set_busy_pointer(false);
}

void UpdateSession::started() {
    log_status(caption_, QStringLiteral("Start download update von ") + localVersion_ +
                             QStringLiteral(" zu ") + serverVersion_);
    show(view_.enable_download, false);
    show(view_.enable_ok, false);
    set_busy_pointer(true);
    // Clearing here means a cancel from before this download began does not block its launch.
    cancelled_ = false;
}

void UpdateSession::progress(qint64 bytes, qint64 size) {
    // Example: 512 of 2048 bytes gives 25; an unknown size of 0 gives 0, and qBound keeps the
    // value at 100 if more bytes arrive than announced.
    show(view_.set_progress,
         size > 0 ? int(qBound(qint64(0), bytes * 100 / size, qint64(100))) : 0);
}

void UpdateSession::failed(const QString& funktion, const QString& text) {
    log_error(caption_ + QStringLiteral("/") + funktion, text);
    cancelled_ = true;
    // The download button stays off until the next check decides again.
    show(view_.enable_download, false);
    show(view_.enable_test, true);
    show(view_.enable_ok, true);
    set_busy_pointer(false);
}

void UpdateSession::finished() {
    set_busy_pointer(false);
    log_status(caption_, QStringLiteral("Finished download update von ") + localVersion_ +
                             QStringLiteral(" zu ") + serverVersion_);
    // Test and OK come back before the cancelled_ check, so the window is usable whether or not
    // anything starts.
    show(view_.enable_test, true);
    show(view_.enable_ok, true);
    if (cancelled_) return;
    // launch_verified_update reads the program and its signature once and runs only the bytes it
    // verified; an empty starter_ makes it start a sealed copy.
    const UpdateLaunch launch = launch_verified_update(
        update_.localProgram(), update_.localSignature(), kUpdatePublicKey.read(), starter_);
    if (!launch.started) {
        // Nothing runs and the program goes on. The user reads the language's text; the
        // technical cause goes to the Debug log.
        log_debug(caption_, QStringLiteral("Update not started: ") + launch.problem);
        log_error(caption_ + QStringLiteral(" / Finished"), language_text(kNotStartedText));
        dialogs().message(language_text(kNotStartedText), caption_, MsgIcon::Error);
        return;
    }
    log_status(caption_, QStringLiteral("Starte Update: ") + update_.localProgram());
    // exit_ replaces the program's end, for example in tests; without it the event loop ends with
    // code 0.
    if (exit_)
        exit_();
    else
        QCoreApplication::exit(0);
}
