/*
 * Tests the version helpers of the online update: the local version text taken from the build, the
 * version read from the file on the server, the verdict that picks the message and whether a
 * download is offered, and the caption of the download button.
 */
#include "update/update_version.h"

#include "support/log_lines.h"
#include "version.h"

#include <gtest/gtest.h>

TEST(UpdateVersion, LocalVersionIsMajorMinorRevision) {
    EXPECT_EQ(local_version_text(), QString::fromLatin1(tavi::kVersionText));
    // Two points, as in "4.0.12": major, minor and revision.
    EXPECT_EQ(local_version_text().count(QLatin1Char('.')), 2);
}

TEST(UpdateVersion, VersionFileOfElevenCharactersOrMoreIsNone) {
    struct Case {
        QByteArray content;
        QString version;
    };
    // Blanks and line ends around the content are dropped before the length is checked. Ten
    // characters are still a version, while eleven or more, such as a 29-character HTML error
    // page, give no version.
    const Case cases[] = {
        {"4.0.12", "4.0.12"},
        {"  4.0.12 \r\n", "4.0.12"},
        {"1.2.3456789", ""},          // 11 characters
        {"1.2.345678", "1.2.345678"}, // 10 characters
        {"<html><body>404</body></html>", ""},
        {"", ""},
        {" \n", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(version_from_file(c.content), c.version) << c.content.toStdString();
}

TEST(UpdateVersion, VerdictPicksTheBoxAndTheDownload) {
    struct Case {
        QString server;
        QString size;
        // text is the number of the message to show: in these cases 77 is up to date, 78 another
        // version and 80 no answer from the server.
        int text;
        bool download;
    };
    const QString local = QStringLiteral("1.0.0");
    // Any difference from the local version counts, whatever its direction. A size of "0" still
    // offers the download, but an empty size offers nothing.
    const Case cases[] = {
        {"1.0.0", "1000", 77, false}, // same version: up to date
        {"1.0.1", "1000", 78, true},  // newer
        {"0.9.9", "1000", 78, true},  // older counts as another version as well
        {"1.0.1", "0", 78, true},     // size unknown: the download is still offered
        {"1.0.1", "", 77, false},     // no size at all: nothing to offer
        {"", "1000", 80, false},      // server did not answer
    };
    for (const Case& c : cases) {
        const VersionVerdict v = judge_versions(local, c.server, c.size);
        EXPECT_EQ(v.text, c.text) << c.server.toStdString() << " / " << c.size.toStdString();
        EXPECT_EQ(v.download, c.download) << c.server.toStdString();
    }
}

TEST(UpdateVersion, PackagedVerdictReportsButNeverDownloads) {
    struct Case {
        QString server;
        int text;
    };
    const QString local = QStringLiteral("1.0.0");
    // A packaged install reports another version as 137 rather than 78 and never offers a
    // download.
    const Case cases[] = {
        {"1.0.0", 77},  // same version: up to date
        {"1.0.1", 137}, // another version: for the package manager
        {"0.9.9", 137},
        {"", 80}, // server did not answer
    };
    for (const Case& c : cases) {
        const VersionVerdict v = judge_packaged_versions(local, c.server);
        EXPECT_EQ(v.text, c.text) << c.server.toStdString();
        EXPECT_FALSE(v.download) << c.server.toStdString();
    }
}

TEST(UpdateVersion, DownloadCaptionShowsMegabytesWithTwoDecimals) {
    // The size in bytes is divided by 1048576: 5242880 gives 5.00, 1572864 gives 1.50, and 1000
    // gives about 0.00095, shown as 0.00. "0", text that is no number, or an empty size leave the
    // size out of the caption.
    EXPECT_EQ(download_caption("5242880"), "Download Update (5.00 MByte)");
    EXPECT_EQ(download_caption("1572864"), "Download Update (1.50 MByte)");
    EXPECT_EQ(download_caption("1000"), "Download Update (0.00 MByte)");
    EXPECT_EQ(download_caption("0"), "Download Update");
    EXPECT_EQ(download_caption("na"), "Download Update");
    EXPECT_EQ(download_caption(""), "Download Update");
}
