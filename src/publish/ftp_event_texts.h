#pragma once

#include <QString>
#include <QtGlobal>

// What the FTP windows show of the client's events (the log window as protocol lines,
// the browser in its status bar).

// StateChanged: "Resolving host...", …; state 8 shows the current folder.
QString ftp_state_text(int state, const QString& currentDirectory);
// ListingDataArrived: "Retrieving the current directory listing (1 234 bytes ) ...".
QString ftp_listing_text(qint64 bytes);
// UploadProgress: "Uploading 4096 bytes ...".
QString ftp_upload_text(qint64 bytes);
// A number in groups of three digits separated by blanks ("1 234 567").
QString grouped_number(qint64 value);
