/*
 * Locates the tips file of a language, reads it into a list of lines, and picks a random tip by a
 * 1-based index that TipList keeps. read_tips_file tells a missing file apart from one that exists
 * but cannot be opened, and random_tip_index maps a number in [0, 1) onto 1 ... count.
 */
#include "admin/tips.h"

#include "core/languages.h"
#include "platform/program_folder.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

QString tips_file(const QString& language) {
    const QString name = language.isEmpty() ? QStringLiteral("Deutsch") : language;
    return shipped_path(QStringLiteral("Tip/Tips_") + name + QStringLiteral(".txt"));
}

QString current_tips_file() {
    return tips_file(languages().current_language());
}

TipsFileContent read_tips_file(const QString& file) {
    TipsFileContent content;
    // A missing file leaves the default result Missing, with no tips and no error.
    if (file.isEmpty() || !QFileInfo::exists(file)) return content;

    QFile f(file);
    if (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly)) {
        content.result = TipsFileContent::Result::Unreadable;
        content.error =
            QFileInfo(file).isFile() ? f.errorString() : QStringLiteral("Not a file: ") + file;
        return content;
    }
    QString text = QString::fromUtf8(f.readAll());
    // A leading byte order mark is dropped so the first tip does not begin with it.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    if (text.endsWith(u'\n')) text.chop(1);
    // A file holding just one line break has empty text but size 1 and gives one empty tip; a
    // zero-byte file gives no tips.
    if (!text.isEmpty() || f.size() > 0) {
        content.tips = text.split(u'\n');
        for (QString& tip : content.tips)
            if (tip.endsWith(u'\r')) tip.chop(1);
    }
    content.result = TipsFileContent::Result::Loaded;
    return content;
}

int random_tip_index(int count, double r) {
    if (count <= 0) return 0;
    // Example: count 5 and r 0.99 give floor(4.95) + 1 = 5; qBound keeps an r outside [0, 1)
    // within 1 ... count.
    const int index = int(std::floor(double(count) * r)) + 1;
    return qBound(1, index, count);
}

void TipList::set_tips(QStringList tips) {
    tips_ = std::move(tips);
    current_ = 0;
}

void TipList::show_random(double r) {
    if (tips_.isEmpty()) return;
    current_ = random_tip_index(count(), r);
}

QString TipList::current_text() const {
    // Index 0 means no tip shown yet and gives an empty string.
    return current_ > 0 ? tips_.value(current_ - 1) : QString();
}

void store_show_tips_at_startup(bool ticked) {
    kShowTipsAtStartup.write(ticked);
}
