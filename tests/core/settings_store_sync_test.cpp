// The rename that replaces a settings file must reach the disk: after it, the folder is
// synced. This test executable puts its own fsync() in front of the C library's (every call
// goes through to the kernel); for each folder synced it notes what the settings file held
// at that moment, which tells whether the sync came after the rename.
#include "core/settings_store.h"
#include "support/temp_env.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

struct FolderSync {
    QString folder;
    QByteArray fileThen; // Tavi_Settings.ini in that folder when the folder was synced
};

QList<FolderSync>& folder_syncs() {
    static QList<FolderSync> syncs;
    return syncs;
}

} // namespace

extern "C" int fsync(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        const QString folder = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd));
        folder_syncs().append({folder, read_all(folder + QStringLiteral("/Tavi_Settings.ini"))});
    }
    return int(::syscall(SYS_fsync, fd));
}

TEST(SettingsStoreSync, FolderIsSyncedAfterEveryRename) {
    TempEnv env;
    folder_syncs().clear();
    save_setting("Admin Class", "mvarProtected0", "1");
    save_setting("Admin Class", "mvarProtected0", "0");

    const QString folder = QFileInfo(env.settingsDir()).canonicalFilePath();
    QList<QByteArray> seen;
    for (const FolderSync& s : folder_syncs())
        if (s.folder == folder) seen << s.fileThen;
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen[0].contains("mvarProtected0=1"));
    EXPECT_TRUE(seen[1].contains("mvarProtected0=0"));
}
