#include "platform/whole_file.h"

#include <QSaveFile>

bool write_whole_file(const QString& path, const QByteArray& data, QString* error,
                      const std::function<bool(int, QString*)>& prepare) {
    QSaveFile file(path);
    auto fail = [&](const QString& why) {
        file.cancelWriting();
        if (error) *error = why;
        return false;
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return fail(file.errorString());
    QString why;
    if (prepare && !prepare(file.handle(), &why)) return fail(why);
    qint64 done = 0;
    while (done < data.size()) {
        const qint64 n = file.write(data.constData() + done, data.size() - done);
        if (n <= 0)
            return fail(file.error() != QFileDevice::NoError
                            ? file.errorString()
                            : QStringLiteral("the file could not be written whole"));
        done += n;
    }
    if (!file.commit()) return fail(file.errorString());
    return true;
}
