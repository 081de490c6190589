/*
 * Runs the webcam menu's add and remove actions against the Controller_Class registry, steering
 * the user through dialogs. Each action writes start and end debug lines and a status line, and
 * clears the status panel on the paths that reach its end. Adding reads a name, upper-cases it,
 * and refuses it when four names are already in use or the name already exists. Removing takes the
 * caption of the outbar band selected, asks Yes/No/Cancel, and removes every matching slot.
 */
#include "webcam/menuaufrufe.h"

#include "controls/outbar_model.h"
#include "core/dialogs.h"
#include "core/languages.h"
#include "core/logs.h"
#include "webcam/controller_class.h"

namespace {

// Source of the debug and error lines; kStatus is the source of the status lines.
const QString kSource = QStringLiteral("Menuaufrufe");
const QString kStatus = QStringLiteral("Tavi");
constexpr int kMaxWebcams = 4;

// A text of the current language by its number.
QString T(int n) {
    return languages().text(n);
}

// Two texts separated by a blank line, using CRLF line ends.
QString two_paragraphs(int first, int second) {
    return T(first) + QStringLiteral("\r\n\r\n") + T(second);
}

void warn(const QString& text) {
    dialogs().message(text, QString(), MsgIcon::Warning);
}

} // namespace

void Show_AddWebcam(Controller_Class& registry) {
    log_debug(kSource, QStringLiteral("Start Show_AddWebcam"));
    log_status(kStatus, QStringLiteral("Neue Webcam hinzufügen"));

    const auto answer = dialogs().input(QStringLiteral("Name der neuen Webcam ?"),
                                        QStringLiteral("neue Webcam hinzufügen"), QString(), false);
    // Cancelling yields an empty name, which returns at once, skipping the status panel clear and
    // the end debug line.
    const QString name = answer.value_or(QString()).toUpper();
    if (name.isEmpty()) return;

    // Duplicates are sought over slots 1 to Count and again over slots 0 to 255. The second scan
    // also counts the non-empty names, and only that count feeds the limit.
    bool exists = false;
    for (int slot = 1; slot <= registry.Count(); ++slot)
        if (registry.get_name(slot) == name) exists = true;
    int used = 0;
    for (int n = 0; n <= 255; ++n) {
        const QString value = registry.get_name(n);
        if (!value.isEmpty()) ++used;
        if (value == name) exists = true;
    }

    // The limit is tested first, so with four names in use even a duplicate name gets the limit
    // warning.
    if (used >= kMaxWebcams) {
        warn(T(6));
        log_status(kStatus,
                   QStringLiteral("Sie können maximal 4 Webcams gleichzeitig betreiben !"));
    } else if (exists) {
        warn(T(7));
        log_status(kStatus, QStringLiteral("Eine Webcam mit diesem Namen gibt es schon oder wurde "
                                           "gerade angelegt."));
    } else {
        registry.add(name);
        dialogs().message(two_paragraphs(8, 9), QString(), MsgIcon::Information);
        log_status(kStatus, QStringLiteral("Webcam: ") + name + QStringLiteral(" hinzugefügt"));
    }
    clear_statuspanel();
    log_debug(kSource, QStringLiteral("Ende Show_AddWebcam"));
}

void Show_RemoveWebcam(Controller_Class& registry, const cOutBar& outbar) {
    log_debug(kSource, QStringLiteral("Start Show_RemoveWebcam"));
    log_status(kStatus, QStringLiteral("Webcam entfernen"));

    const int b = outbar.BandIndex();
    // Band 1 and the band whose index equals the band count are refused with warnings 10 and 11
    // before any confirmation is asked.
    if (b == 1) {
        warn(T(10));
        return;
    }
    if (b == outbar.Bands().count()) {
        warn(T(11));
        return;
    }
    const cBand* band = outbar.Bands().Item(b);
    // A missing band only writes an error line; the status panel is not cleared.
    if (!band) {
        log_error(kSource + QStringLiteral(" / Show_RemoveWebcam"),
                  QStringLiteral("No band selected"));
        return;
    }
    const QString caption = band->ButtonText;
    // Only Yes goes on; No and Cancel both return without a message.
    if (dialogs().message(T(12) + caption, T(13), MsgIcon::Question, MsgButtons::YesNoCancel) !=
        MsgAnswer::Yes)
        return;

    bool found = false;
    // Every slot whose name matches the caption triggers a remove of that caption. If no slot
    // matches, warning 15 follows the caption.
    for (int slot = 1; slot <= registry.Count(); ++slot) {
        if (registry.get_name(slot) != caption) continue;
        registry.remove(caption);
        found = true;
    }
    if (found) {
        dialogs().message(two_paragraphs(14, 9), QString(), MsgIcon::Information);
        log_status(kStatus, QStringLiteral("Webcam: ") + caption + QStringLiteral(" entfernt"));
    } else {
        warn(QStringLiteral("Webcam: ") + caption + T(15));
        log_status(kStatus, QStringLiteral("Webcam: ") + caption +
                                QStringLiteral(" wurde bereits entfernt, bitte starten Sie die "
                                               "Software neu."));
    }
    clear_statuspanel();
    log_debug(kSource, QStringLiteral("Ende Show_RemoveWebcam"));
}
