/*
 * Gives the local version text, takes the version from the published version file, and judges the
 * two. Versions are compared as text and not as numbers, so any text that differs from the local
 * one, an older one too, counts as another version. download_caption puts the size into the
 * download button's text.
 */
#include "update/update_version.h"

#include "version.h"

namespace {
constexpr int kUpToDate = 77;
constexpr int kNewVersion = 78;
constexpr int kNoServer = 80;
constexpr int kPackaged = 137;
constexpr qsizetype kMaxVersionChars = 11;
} // namespace

QString local_version_text() {
    return QString::number(tavi::kVersionMajor) + QLatin1Char('.') +
           QString::number(tavi::kVersionMinor) + QLatin1Char('.') +
           QString::number(tavi::kVersionRevision);
}

QString version_from_file(const QByteArray& content) {
    // Example: "1.10.200\n" becomes "1.10.200" (8 characters) and is taken; a text of 11
    // characters or more gives "", which counts as no answer.
    const QString text = QString::fromUtf8(content).trimmed();
    return text.size() < kMaxVersionChars ? text : QString();
}

VersionVerdict judge_versions(const QString& local, const QString& serverVersion,
                              const QString& size) {
    if (serverVersion.isEmpty()) return {kNoServer, false};
    // The download is offered only when a size text came back and the versions differ.
    if (!size.isEmpty() && serverVersion != local) return {kNewVersion, true};
    return {kUpToDate, false};
}

VersionVerdict judge_packaged_versions(const QString& local, const QString& serverVersion) {
    if (serverVersion.isEmpty()) return {kNoServer, false};
    if (serverVersion != local) return {kPackaged, false};
    return {kUpToDate, false};
}

QString download_caption(const QString& size) {
    const QString plain = QStringLiteral("Download Update");
    bool ok = false;
    const qint64 bytes = size.toLongLong(&ok);
    // Example: "1572864" gives "Download Update (1.50 MByte)"; text that is not a number, or zero
    // or less, keeps the plain caption.
    if (!ok || bytes <= 0) return plain;
    return plain + QStringLiteral(" (") + QString::number(double(bytes) / 1024 / 1024, 'f', 2) +
           QStringLiteral(" MByte)");
}
