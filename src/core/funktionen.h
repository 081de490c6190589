#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Free helpers shared by many objects: paths and files, text helpers for the network
// code, the chat server's HTTP response, an event-friendly wait and the listings of
// recordings and snapshots. None keeps state; every function swallows its own failures
// and returns the neutral value ("" / 0 / false / empty list).
//
// Paths use "/" on this platform. Text files are read and written as UTF-8.
// Thread contract: GUI thread (wait_with_events and list_snapshots run pending events).

// --- Paths and files --------------------------------------------------------------------

// folder + name, with exactly the one "/" between them that folder lacks;
// an empty name yields folder + "/" (or folder when it already ends with "/").
QString path_join(const QString& folder, const QString& name);
// True when path names an existing file (a folder is not a file).
bool file_exists(const QString& path);
// True when path names an existing folder.
bool folder_exists(const QString& path);
// The part after the last "/", the whole text when there is none.
QString file_name_of(const QString& path);
// Creates or overwrites the file with text followed by CR LF (UTF-8).
void write_text_file(const QString& path, const QString& text);
// The whole file as UTF-8 text, "" when it cannot be read.
QString read_text_file(const QString& path);
// Space available to the user on the file system holding path (the nearest existing
// folder when path does not exist yet), in KiB rounded; clamped to the 32-bit range.
qint32 free_space_kb(const QString& path);

// --- Text helpers -----------------------------------------------------------------------

// Returns the part of text before the first separator and leaves the rest (after the
// separator) in text; without a separator returns the whole text and leaves "".
QString cut_at(QString& text, const QString& separator);
// The text up to and including its first blank, formatted "0.0" ("3 " -> "3.0") when it
// is a number; a part that is not a number is returned as it stands.
QString profile_number(const QString& text);
// "+" -> blank, "%" + two hex digits -> that byte; the bytes are read as UTF-8 (as browsers
// send them), falling back to one character per byte when they are not valid UTF-8.
QString url_decode(const QString& text);
// True when an element equals value.
template <typename T, typename V> bool is_in_array(const QList<T>& array, const V& value) {
    for (const T& element : array)
        if (element == value) return true;
    return false;
}
// The four bytes of value in memory order, each in decimal, joined with ".".
QString ip_from_long(quint32 value);
// Copies the four bytes of value into the start of array (grown to 4 bytes when shorter).
void copy_long_into(QByteArray& array, qint32 value);
// The first dotted group in text that looks like an IPv4 address, trimmed; "" when none.
QString extract_ip(const QString& text);
// False for short texts, the language's placeholder, and the private/loopback prefixes
// "0.0", "10.", "192", "127" and 172.16-172.31; true otherwise.
bool is_public_ip(const QString& text);
// The chat server's complete HTTP/1.1 200 response for body (UTF-8); Content-Length
// counts the bytes of the UTF-8 body.
QByteArray http_response(const QString& body);

// --- Timing -----------------------------------------------------------------------------

// Waits ms milliseconds while pending events keep running (callers must allow re-entry;
// core/event_wait.h says what runs meanwhile).
void wait_with_events(int ms);

// --- File listings ----------------------------------------------------------------------

// File names in folder that start with "TAVI" and end with "WMV" (any case), in ascending
// order, so the oldest time-stamped recording comes first.
QStringList list_recordings(const QString& folder);

// The "*.jpg" files of a folder, newest first; column i of the table is one file.
struct SnapshotTable {
    QStringList stamps; // creation time "yyyyMMddhhmmss"
    QStringList dates;  // creation time in the language's form ("dd.MM.yyyy HH:mm:ss")
    QStringList names;  // file name
    qsizetype count() const { return names.size(); }
};
// Creation time is the birth time, the modification time where the file system has none.
SnapshotTable list_snapshots(const QString& folder);

// Sorts list[low..high] (inclusive, clamped to the list) ascending by UTF-16 code units.
void sort_ascending(QStringList& list, qsizetype low, qsizetype high);
