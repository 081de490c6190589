#pragma once

#include "core/html_text.h"

#include <QString>

// The viewer page of a webcam as text: the reference block a template must contain, the
// page's file name, the placeholders and the chat block. No state, no files.
//
// Placeholders of a template (case-sensitive, every occurrence):
//   %%webcamname%%   webcam name                    HTML-escaped
//   %%Adresse%%      stream address, or the offline video's file name while off air
//                                                   HTML-escaped (the file name also
//                                                   percent-encoded as a URL path segment)
//   %%ChatAdresse%%  the chat's login page          HTML-escaped
//   %%Breite%%, %%Hoehe%%, %%Anzeige%%, %%Stretch%%  numbers, verbatim
//   %%STATUS%%       "Chat aktiv" / "Chat nicht aktiv", verbatim: the chat block is found
//                    by the comment lines this text stands in.
//   %%TonAn%%        the label of the live video's sound button (text 136 of the language
//                    file, "Ton an" when empty)  HTML-escaped
// Escaping covers double-quoted attributes and element text, where the reference block
// and the shipped template put every placeholder. A template that puts a placeholder into
// a script gets the HTML-escaped text there too.

namespace webpage {

// The reference block, lines joined by CR LF.
QString script_block();

// "WebClient_" + webcam + "." + the template's extension, every blank replaced by "_";
// "WebClient.html" when the template's file name has no extension. Characters that would
// leave the folder ("/", "\") or that no file name should hold (control characters)
// become "_" as well.
QString page_file_name(const QString& vorlage, const QString& webcam);

// A file name as a relative URL: characters outside a URL path segment percent-encoded.
QString url_file_name(const QString& fileName);

// The chat block cut out of a page whose %%STATUS%% is "Chat nicht aktiv": the text up to
// the first START comment and the three characters after it, then the text from two
// characters before the last ENDE comment (case-insensitive). Unchanged when a comment is
// missing or the ENDE comment comes before the end of the START comment.
QString cut_chat_block(const QString& text);

inline constexpr const char* kChatActive = "Chat aktiv";
inline constexpr const char* kChatInactive = "Chat nicht aktiv";

// What a page is made from.
struct PageValues {
    QString webcamName;
    int width = 0;
    int height = 0;       // including the room for the player's controls
    bool controls = true; // %%Anzeige%% 1
    bool stretch = false; // %%Stretch%% 1 (own size)
    QString address;      // stream address or offline video file name; empty leaves
                          // %%Adresse%% as it is
    bool addressIsFile = false;
    QString chatAddress; // empty: the chat is off and its block is cut
    QString soundOn;     // the sound button's label; empty: kSoundOn
};

inline constexpr const char* kSoundOn = "Ton an";

// The template with every placeholder replaced and, without a chat address, the chat block
// cut out.
QString fill_template(const QString& text, const PageValues& values);

} // namespace webpage
