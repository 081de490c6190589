/*
 * Connects the shared site_transfer() function table to per-webcam FTP objects: each webcam name
 * maps to one owned FtpUpload and a weakly held log window, both made on first use.
 * install_site_transfer remembers the host and fills the table with lambdas that look up or create
 * the webcam's upload and pass FtpLogin data on as an FtpAccount. uninstall_site_transfer empties
 * the table, deletes the windows and then the uploads. Log windows are only made while a host is
 * installed.
 */
#include "publish/ui/site_transfer_windows.h"

#include "core/ui/window_host.h"
#include "publish/ftp_account.h"
#include "publish/ftp_upload.h"
#include "publish/site_transfer.h"
#include "publish/ui/ftp_browser.h"
#include "publish/ui/ftp_log.h"

#include <map>
#include <QPointer>

#include <memory>

namespace {

// The upload is owned here; the QPointer turns null when its window is deleted elsewhere, so
// site() can make a new one.
struct Site {
    std::unique_ptr<FtpUpload> upload;
    QPointer<Ftp_Log> window;
};

WindowHost* g_host = nullptr;

std::map<QString, Site>& sites() {
    static std::map<QString, Site> s;
    return s;
}

FtpAccount account_of(const FtpLogin& login) {
    FtpAccount a;
    a.passive = login.passive;
    a.tls = login.tls;
    a.server = login.server;
    a.user = login.user;
    a.password = login.password;
    a.port = login.port;
    return a;
}

// The webcam's upload with its log window, made on first use.
FtpUpload& site(const QString& webcam, int index) {
    // operator[] inserts an empty Site the first time a webcam name is seen.
    Site& s = sites()[webcam];
    // init_FTPLog runs once per webcam, with the index of the first call; later indexes are
    // ignored.
    if (!s.upload) {
        s.upload = std::make_unique<FtpUpload>();
        s.upload->init_FTPLog(webcam, index);
    }
    // The window is remade if it was deleted, and made late if the upload was created before a
    // host was installed.
    if (!s.window && g_host) s.window = create_ftp_log_window(*g_host, *s.upload);
    return *s.upload;
}

FtpUpload& site(const QString& webcam) {
    auto it = sites().find(webcam);
    // An existing upload is reused whatever index it was made with; otherwise one is made with
    // index 0.
    return it != sites().end() && it->second.upload ? *it->second.upload : site(webcam, 0);
}

} // namespace

void install_site_transfer(WindowHost& host) {
    g_host = &host;
    SiteTransfer& t = site_transfer();
    t.init_FTPLog = [](const QString& webcam, int index) { site(webcam, index); };
    t.upload_File = [](const QString& webcam, const FtpLogin& login, bool closeAfter,
                       const QString& localFile, const QString& remoteFolder,
                       const QString& remoteName, const QString& extraFile) {
        return site(webcam).upload_File(account_of(login), closeAfter, localFile, remoteFolder,
                                        remoteName, extraFile);
    };
    t.test_connect = [](const QString& webcam, const FtpLogin& login, bool closeAfter) {
        return site(webcam).test_connect(account_of(login), closeAfter);
    };
    // The folder chooser needs no upload; without an installed host it is given no parent widget.
    t.choose_folder = [](const QString& webcam, int index, const FtpLogin& login,
                         const QString& startFolder) {
        return choose_ftp_folder(g_host ? g_host->hostWidget() : nullptr, webcam, index,
                                 account_of(login), startFolder);
    };
}

void uninstall_site_transfer(WindowHost& host) {
    // A call from any other host than the installed one does nothing.
    if (g_host != &host) return;
    // Resetting the table to its default leaves callers with empty functions instead of lambdas
    // that reach the discarded sites.
    site_transfer() = {};
    for (auto& [name, s] : sites())
        delete s.window.data();
    sites().clear();
    g_host = nullptr;
}
