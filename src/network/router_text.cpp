/*
 * Finds the router explanation file for a language, falling back from that language's own file to
 * the English one, and reads the current language's file as text.
 */
#include "network/router_text.h"

#include "core/funktionen.h"
#include "core/languages.h"
#include "platform/program_folder.h"

namespace {

QString info_file(const QString& language) {
    return shipped_path(QStringLiteral("Lang/Info/") + language + QStringLiteral("_router.txt"));
}

} // namespace

QString router_text_file(const QString& language) {
    // An empty language name stands for Deutsch.
    const QString own = info_file(language.isEmpty() ? QStringLiteral("Deutsch") : language);
    if (file_exists(own)) return own;
    const QString english = info_file(QStringLiteral("English"));
    return file_exists(english) ? english : QString();
}

QString router_text() {
    const QString file = router_text_file(languages().current_language());
    return file.isEmpty() ? QString() : read_text_file(file);
}
