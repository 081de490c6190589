#pragma once

#include "platform/media/media_profile.h"

#include <QList>
#include <QString>

// The profiles of one folder ("Profile/" or "Profile/VideoOnly/" below the program folder):
// every readable ".prx" file, ordered by file name. GUI thread (not shared).
namespace media {

class ProfileCollection {
public:
    // Points the collection at a folder; call refresh() to read it.
    void setDirectory(const QString& folder) { m_folder = folder; }
    QString directory() const { return m_folder; }
    // Re-reads the folder; false when the folder cannot be listed (the list is then empty).
    bool refresh();

    int count() const { return int(m_profiles.size()); }
    const MediaProfile& item(int index) const { return m_profiles.at(index); }
    // Index of the first profile with that name (exact), -1 when none.
    int indexOf(const QString& name) const;
    // Files that were skipped at the last refresh, with their reasons.
    QStringList skipped() const { return m_skipped; }

private:
    QString m_folder;
    QList<MediaProfile> m_profiles;
    QStringList m_skipped;
};

} // namespace media
