#pragma once

#include <QString>

#include <functional>

// The seam between a webcam's web client (logic) and its FTP windows (the FTP log window
// with test_connect and upload_File, the FTP browser), which live in the window library.
// The window library installs these functions once it is up (site_transfer().upload_File
// = ...); the web client and its window call only through them. A function not installed
// makes its operation fail with an Error line of the caller.
//
// Expected implementations (FTP log window "ftp_log" of the webcam, FTP browser):
//   init_FTPLog(webcam, index)       the webcam's log window made and ftp_log::init_FTPLog
//   upload_File(webcam, login, closeAfter, localFile, remoteFolder, remoteName, extraFile)
//       ftp_log::upload_File(login.passive, closeAfter, login.server, login.user,
//                            login.password, login.port, localFile, remoteFolder,
//                            remoteName, extraFile) of that webcam's log window, with
//                            login.tls handed to its FTP client; true when every upload
//                            succeeded; extraFile "" uploads the page only
//   test_connect(webcam, login, closeAfter)
//       ftp_log::test_connect(login.passive, closeAfter, login.server, login.user,
//                             login.password, login.port), login.tls as above
//   choose_folder(webcam, index, login, startFolder)
//       ftp_browser::init_FTPLog(webcam, index, login.passive, login.server, login.user,
//                                login.password, login.port, startFolder), shown modally;
//       the chosen folder, "" when cancelled
// The password is handed over for the FTP session only: no implementation logs it or
// shows it in its protocol list (a PASS command is shown as "PASS ***").
//
// Thread contract: GUI thread; the calls wait with events running.

struct FtpLogin {
    QString server;
    int port = 21;
    QString user;
    QString password;
    bool passive = false;
    bool tls = false; // FTP over TLS (explicit, AUTH TLS)
};

struct SiteTransfer {
    std::function<void(const QString& webcam, int webcamIndex)> init_FTPLog;
    std::function<bool(const QString& webcam, const FtpLogin& login, bool closeAfter,
                       const QString& localFile, const QString& remoteFolder,
                       const QString& remoteName, const QString& extraFile)>
        upload_File;
    std::function<bool(const QString& webcam, const FtpLogin& login, bool closeAfter)> test_connect;
    std::function<QString(const QString& webcam, int webcamIndex, const FtpLogin& login,
                          const QString& startFolder)>
        choose_folder;
};

// The program's one seam.
SiteTransfer& site_transfer();
