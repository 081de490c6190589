#include "core/working_folders.h"

#include "core/languages.h"
#include "core/logs.h"
#include "platform/program_folder.h"

#include <QDir>
#include <QFileInfo>

void check_working_folders(const std::function<void(int marker)>& marker) {
    struct Folder {
        const char* name;
        bool create;
        int marker;
    };
    static const Folder folders[] = {{"Files", true, 132},   {"Grabber", true, 130},
                                     {"Temp", true, 135},    {"Update", true, 140},
                                     {"Web", true, 150},     {"Templates", false, 160},
                                     {"Profile", false, 170}};
    const Languages& lang = Languages::instance();
    for (const Folder& f : folders) {
        const QString path = program_path(QString::fromLatin1(f.name));
        if (!QFileInfo(path).isDir()) {
            if (f.create) {
                log_status(QStringLiteral("Tavi"), lang.text(53) + path + lang.text(54));
                QDir().mkdir(path);
            } else {
                log_error(QStringLiteral("Tavi"), lang.text(53) + path + lang.text(55));
            }
        }
        if (marker) marker(f.marker);
    }
}
