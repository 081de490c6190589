#pragma once

#include <QString>

// The explanation the router check window shows: "Lang/Info/<language>_router.txt" of the
// program folder ("Deutsch" when no language is set), else "Lang/Info/English_router.txt".

// The file for a language, English when the language has none; "" when neither exists.
QString router_text_file(const QString& language);
// The whole text (UTF-8) of the current language's file, "" when there is none.
QString router_text();
