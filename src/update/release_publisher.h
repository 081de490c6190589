#pragma once

#include "update/release_layout.h"

#include <QString>
#include <QStringList>

// The work of tavi-release, the tool of an operator who runs an update server of their own:
// a release key pair, and the files a server publishes for one update program, signed with
// the secret key (libsodium's Ed25519, which the update verifies with).
//
// Key files in a folder: "tavi-release.key", the secret key (base64 of libsodium's 64
// bytes, mode 0600, never printed), and "tavi-release.pub", the public key (base64 of its
// 32 bytes: the key to set in Tavi's update window).
//
// Published files (release_layout.h) in an output folder: the version file, the program and
// its signature (base64 of the 64 signature bytes), and the same three in its subfolder
// "release", so that one folder served over HTTP and FTP alike has them where the update
// looks. Each file is replaced whole (never seen half written); the version file comes last,
// so a client that reads the new version finds the program and signature that belong to it.

inline const QString kReleaseSecretKeyFile = QStringLiteral("tavi-release.key");
inline const QString kReleasePublicKeyFile = QStringLiteral("tavi-release.pub");

struct ReleaseKeys {
    QString problem;   // "" on success
    QString publicKey; // base64
    QString secretFile;
    QString publicFile;
};
// Makes a new key pair in folder (created, mode 0700, when missing). Refuses when either key
// file exists already: nothing is overwritten and nothing is written then.
ReleaseKeys make_release_keys(const QString& folder);

struct ReleaseSigning {
    QString problem;   // "" on success
    QString warning;   // e.g. a secret key file others may read
    QString publicKey; // base64 of the public half of the secret key used
    QStringList written;
};
// Signs program with the secret key in secretKeyFile and writes the published files for
// version into outFolder (created when missing). version: what the update compares, fewer
// than 11 characters without blanks. exe: the program's executable name ("tavi").
ReleaseSigning sign_release(const QString& secretKeyFile, const QString& program,
                            const QString& version, const QString& outFolder,
                            const QString& exe = kReleaseExeName);

// Whether version is one the update reads back unchanged from a version file.
bool is_publishable_version(const QString& version);
