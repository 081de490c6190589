/*
 * Checks a fixed list of seven folders in order and tests whether each is a directory. Each of the
 * five working folders is created when missing, with a Status line. The two shipped folders are
 * not created; a missing one gets an Error line. After each folder's check, the callback, when
 * set, receives that folder's start-up marker.
 */
#include "core/working_folders.h"

#include "core/languages.h"
#include "core/logs.h"
#include "platform/program_folder.h"

#include <QDir>
#include <QFileInfo>

void check_working_folders(const std::function<void(int marker)>& marker) {
    struct Folder {
        QString path;
        bool create;
        int marker;
    };
    // The markers are not in ascending order: the recordings folder comes first with 132, ahead of
    // Grabber's 130.
    const Folder folders[] = {{recordings_folder(), true, 132},
                              {working_path(QStringLiteral("Grabber")), true, 130},
                              {working_path(QStringLiteral("Temp")), true, 135},
                              {working_path(QStringLiteral("Update")), true, 140},
                              {working_path(QStringLiteral("Web")), true, 150},
                              {shipped_path(QStringLiteral("Templates")), false, 160},
                              {shipped_path(QStringLiteral("Profile")), false, 170}};
    const Languages& lang = Languages::instance();
    for (const Folder& f : folders) {
        const QString& path = f.path;
        // Anything that is not a directory counts as missing, including a path that names a file.
        if (!QFileInfo(path).isDir()) {
            if (f.create) {
                log_status(QStringLiteral("Tavi"), lang.text(53) + path + lang.text(54));
                // The recordings may go to a videos folder that does not exist yet.
                QDir().mkpath(path);
            } else {
                log_error(QStringLiteral("Tavi"), lang.text(53) + path + lang.text(55));
            }
        }
        // Runs whether or not the folder was there, so the callback always sees 132, 130, 135,
        // 140, 150, 160, 170 in that order.
        if (marker) marker(f.marker);
    }
}
