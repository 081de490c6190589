#pragma once

#include <QString>

// The web address under which a page uploaded by FTP is reached, derived from the FTP
// server's name, the remote folder and the remote file name (the web client window shows
// it). No state.

namespace webpage {

struct RemoteFolder {
    QString folder;         // normalised, always beginning with "/"
    bool localPath = false; // the input was a local path such as C:\web (now "/")
};

// "", ".", "/", "./" and "/." give "/"; a folder holding "C:\" or "D:\" (any case) gives
// "/" and localPath. Otherwise one trailing "/" is dropped, a leading "/" added, "\"
// turned into "/" and every "//" collapsed.
RemoteFolder normalize_remote_folder(const QString& folder);

// The path part of the web address: the folder's parts without those that look like host
// names (two or more dots), without "public_html" and the server name, ending with "/".
QString web_path(const QString& normalizedFolder, const QString& server);

// "http://" + server + web path + file name, "http://ftp." turned into "http://www.".
QString web_address(const QString& server, const QString& normalizedFolder,
                    const QString& remoteName);

} // namespace webpage
