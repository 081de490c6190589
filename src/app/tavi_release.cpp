// tavi-release: the release key and the signed files of an update server of one's own.
//
//   tavi-release keygen DIR
//   tavi-release sign [--name EXE] SECRETKEY PROGRAM VERSION OUTDIR
//
// keygen makes DIR/tavi-release.key (the secret key, mode 0600, never printed) and
// DIR/tavi-release.pub and prints the public key, which goes into Tavi's update window.
// sign writes what the update server publishes into OUTDIR (update/release_publisher.h).

#include "update/release_publisher.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

void say(FILE* to, const QString& line) {
    std::fputs(line.toUtf8().constData(), to);
    std::fputc('\n', to);
}

int usage() {
    say(stderr,
        QStringLiteral("usage: tavi-release keygen DIR\n"
                       "       tavi-release sign [--name EXE] SECRETKEY PROGRAM VERSION OUTDIR\n"
                       "\n"
                       "keygen  makes DIR/%1 (secret, mode 0600) and DIR/%2 and prints the\n"
                       "        public key to set in Tavi's update window; refuses to overwrite.\n"
                       "sign    signs PROGRAM with SECRETKEY and writes into OUTDIR (and the\n"
                       "        same into OUTDIR/%3 for FTP) EXE.txt (VERSION), EXE_Update.exe\n"
                       "        and EXE_Update.exe.sig; EXE is \"%4\" unless --name says other.")
            .arg(kReleaseSecretKeyFile, kReleasePublicKeyFile, kReleaseFtpFolder, kReleaseExeName));
    return kUsage;
}

int keygen(const QStringList& args) {
    if (args.size() != 1) return usage();
    const ReleaseKeys keys = make_release_keys(args[0]);
    if (!keys.problem.isEmpty()) {
        say(stderr, QStringLiteral("tavi-release: ") + keys.problem);
        return kFailed;
    }
    say(stderr, QStringLiteral("secret key: ") + keys.secretFile +
                    QStringLiteral(" (keep it secret and keep a copy: without it no update "
                                   "verifies against this key)"));
    say(stderr, QStringLiteral("public key: ") + keys.publicFile);
    say(stdout, keys.publicKey);
    return 0;
}

int sign(QStringList args) {
    QString exe = kReleaseExeName;
    if (args.size() >= 2 && args[0] == QStringLiteral("--name")) {
        exe = args[1];
        args = args.mid(2);
    }
    if (args.size() != 4) return usage();
    const ReleaseSigning signing = sign_release(args[0], args[1], args[2], args[3], exe);
    if (!signing.warning.isEmpty()) say(stderr, QStringLiteral("tavi-release: ") + signing.warning);
    if (!signing.problem.isEmpty()) {
        say(stderr, QStringLiteral("tavi-release: ") + signing.problem);
        return kFailed;
    }
    for (const QString& file : signing.written)
        say(stdout, file);
    say(stderr, QStringLiteral("signed for the public key ") + signing.publicKey);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) return usage();
    const QString command = args.takeFirst();
    if (command == QStringLiteral("keygen")) return keygen(args);
    if (command == QStringLiteral("sign")) return sign(args);
    return usage();
}
