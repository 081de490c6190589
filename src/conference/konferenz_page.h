#pragma once

#include "core/html_text.h"

#include <QString>

// The conference page: its file name and the values its template's placeholders take.
//
// A template is any text file; the page is that text with every placeholder replaced:
//   "%%webcamname%%"   the webcam's name
//   "%%webcamname2%%"  the partner's name, "REMOTE"
//   "%%Adresse%%"      the operator's own stream address
//   "%%Adresse2%%"     the partner's stream address
//   "%%TonAn%%"        the label of the live videos' sound buttons ("Ton an" when empty)
// The values come from the operator and the partner, so they are put into the page in a
// form that is safe in its text and in its attributes: names HTML-escaped, addresses only
// as plain stream addresses (see page_address). The template is read once from left to
// right: a value that itself looks like a placeholder stays as it is.

inline constexpr const char* kRemoteName = "REMOTE";
// What an address that is not a plain stream address becomes in the page.
inline constexpr const char* kNoAddress = "about:blank";

// A plain stream address: "http://", "https://", "mms://" or "mmsh://" (any case) followed
// by at least one character, none of them blank or a control character.
bool is_stream_url(const QString& text);

// The address as it goes into the page: escaped when it is a plain stream address, else
// kNoAddress (so "javascript:" and the like never become a link).
QString page_address(const QString& address);

struct KonferenzPageValues {
    QString webcamName;
    QString ownAddress;
    QString partnerAddress;
};

// The template with its placeholders replaced by the safe forms of the values; soundOn is the
// sound buttons' label (text 136 of the language file).
QString fill_konferenz_template(const QString& text, const KonferenzPageValues& values,
                                const QString& soundOn = QString());

// The page's file name for a template path: "Konferenz_" + webcam name + the template's
// extension ("." + the part after the last "."), blanks and slashes made "_"
// ("Templates/Konferenz_Template.html" of "WEBCAM 1" -> "Konferenz_WEBCAM_1.html").
// "Konferenz.html" when the path has no dot, when its last dot is among its first two
// characters, or when that dot belongs to a folder name rather than the file's name.
QString konferenz_page_name(const QString& vorlage, const QString& webcamName);
