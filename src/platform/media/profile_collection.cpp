/*
 * Loads every .prx file of one folder, in file-name order, into a list of profiles, keeps the
 * error text of each file that fails to load, and finds a profile by its name.
 */
#include "platform/media/profile_collection.h"

#include <QDir>

namespace media {

bool ProfileCollection::refresh() {
    // Both lists are cleared first, so a folder that is unnamed or missing leaves them empty.
    m_profiles.clear();
    m_skipped.clear();
    QDir dir(m_folder);
    if (m_folder.isEmpty() || !dir.exists()) return false;
    const QStringList files =
        dir.entryList({QStringLiteral("*.prx"), QStringLiteral("*.PRX")}, QDir::Files, QDir::Name);
    for (const QString& f : files) {
        MediaProfile p;
        if (p.load(dir.filePath(f)))
            m_profiles.append(p);
        else
            m_skipped.append(p.errorText());
    }
    return true;
}

int ProfileCollection::indexOf(const QString& name) const {
    // Linear search; with duplicate names the earliest file in name order wins.
    for (int i = 0; i < m_profiles.size(); ++i)
        if (m_profiles[i].name() == name) return i;
    return -1;
}

} // namespace media
