/*
 * Builds the display texts for the FTP client's state changes and progress, each a pure function
 * of its arguments.
 */
#include "publish/ftp_event_texts.h"

// States 0 … 10 have texts, and any other value yields an empty string. State 8 shows the current
// directory itself with each doubled slash collapsed, so "/pub//files" becomes "/pub/files".
QString ftp_state_text(int state, const QString& currentDirectory) {
    switch (state) {
    case 0:
        return QStringLiteral("Resolving host...");
    case 1:
        return QStringLiteral("Host resolved");
    case 2:
        return QStringLiteral("Connected");
    case 3:
        return QStringLiteral("Authentication...");
    case 4:
        return QStringLiteral("You are logged in. Connection ready.");
    case 5:
        return QStringLiteral("Establishing data connection...");
    case 6:
        return QStringLiteral("Data connection established.");
    case 7:
        return QStringLiteral("Retrieving directory info...");
    case 8: {
        QString folder = currentDirectory;
        return folder.replace(QStringLiteral("//"), QStringLiteral("/"));
    }
    case 9:
        return QStringLiteral("Transfer in progress...");
    case 10:
        return QStringLiteral("Transfer completed.");
    default:
        return QString();
    }
}

// Inserts a space before each group of three digits counted from the right. For example, 1234567
// has 7 digits, so spaces go before positions 1 and 4, giving "1 234 567". A minus sign is then
// put back in front.
QString grouped_number(qint64 value) {
    const QString digits = QString::number(qAbs(value));
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += u' ';
        out += digits.at(i);
    }
    return value < 0 ? u'-' + out : out;
}

QString ftp_listing_text(qint64 bytes) {
    return QStringLiteral("Retrieving the current directory listing (") + grouped_number(bytes) +
           QStringLiteral(" bytes ) ...");
}

QString ftp_upload_text(qint64 bytes) {
    return QStringLiteral("Uploading ") + QString::number(bytes) + QStringLiteral(" bytes ...");
}
