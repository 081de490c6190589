/*
 * Tests Ed25519 checking of the downloaded update program. verify_signature takes the program
 * bytes, the contents of the signature file and the release public key, and returns an empty
 * string when they fit or a text naming the problem. verify_signature_files first reads the
 * program and its signature from disk, and kUpdatePublicKey.read() supplies the key the build was
 * given.
 */
#include "update/update_settings.h"
#include "update/update_signature.h"
#include "update_defaults.h"

#include "support/log_lines.h"
#include "support/temp_env.h"
#include "update/signing_key.h"

#include <gtest/gtest.h>

TEST(UpdateSignature, OnlyTheSignedProgramWithTheReleaseKeyVerifies) {
    const SigningKey key;
    const SigningKey other;
    const QByteArray program = QByteArray("#!/bin/sh\necho update\n");
    const QByteArray signature = key.sign(program);
    QByteArray tamperedProgram = program;
    // A single changed byte in the program must already break the signature.
    tamperedProgram[12] = 'X';
    QByteArray tamperedSignature = signature;
    // Flipping the lowest bit of the first byte changes the signature by one bit.
    tamperedSignature[0] = char(tamperedSignature[0] ^ 1);

    struct Case {
        const char* name;
        QByteArray data;
        QByteArray signatureFile;
        QString publicKey;
        QString problem;
    };
    // The shared text for every case where key and signature are both readable but do not fit the
    // program.
    const QString mismatch = "the signature does not match the update program";
    // The signature file may hold the raw 64 bytes or their base64 text with a trailing newline. A
    // signature of 63 bytes, or a key that is not 32 bytes of base64, is reported as unreadable
    // before any check against the program.
    const Case cases[] = {
        {"raw signature", program, signature, key.publicKey(), ""},
        {"base64 signature", program, signature.toBase64() + "\n", key.publicKey(), ""},
        {"changed program", tamperedProgram, signature, key.publicKey(), mismatch},
        {"program cut short", program.left(program.size() - 1), signature, key.publicKey(),
         mismatch},
        {"changed signature", program, tamperedSignature, key.publicKey(), mismatch},
        {"another key", program, signature, other.publicKey(), mismatch},
        {"signature of another key", program, other.sign(program), key.publicKey(), mismatch},
        {"empty signature file", program, "", key.publicKey(),
         "the signature file holds no Ed25519 signature"},
        {"signature too short", program, signature.left(63).toBase64(), key.publicKey(),
         "the signature file holds no Ed25519 signature"},
        {"no base64 key", program, signature, "not a key!",
         "the release public key is no Ed25519 key"},
        {"short key", program, signature, QByteArray(31, 'k').toBase64(),
         "the release public key is no Ed25519 key"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(verify_signature(c.data, c.signatureFile, c.publicKey), c.problem) << c.name;
}

TEST(UpdateSignature, FilesOnDisk) {
    TempEnv env;
    const SigningKey key;
    const QString program = env.root() + "/tavi_Update.exe";
    const QString sig = program + ".sig";
    write_all(program, "payload");
    // The signature file next to the program holds the raw signature bytes.
    write_all(sig, key.sign("payload"));
    EXPECT_EQ(verify_signature_files(program, sig, key.publicKey()), "");
    // Only the start of the problem text is compared for a missing signature or program.
    EXPECT_TRUE(verify_signature_files(program, env.root() + "/missing.sig", key.publicKey())
                    .startsWith("no signature file"));
    EXPECT_TRUE(verify_signature_files(env.root() + "/missing", sig, key.publicKey())
                    .startsWith("no update program"));
}

TEST(UpdateSignature, TheDefaultReleaseKeyIsTheBuildsOrNone) {
    TempEnv env;
    // Nothing signed with a test key passes the key the build was given; without one there
    // is no key, and nothing verifies either.
    const SigningKey key;
    // A key made in the test can never be the build's release key, so the outcome depends only on
    // whether the build was given one.
    const QString problem = verify_signature("x", key.sign("x"), kUpdatePublicKey.read());
    if (QStringLiteral(TAVI_BUILD_RELEASE_PUBLIC_KEY).isEmpty())
        EXPECT_EQ(problem, "no release public key is set up");
    else
        EXPECT_EQ(problem, "the signature does not match the update program");
}

TEST(UpdateSignature, AHexadecimalKeyVerifiesAsWell) {
    const SigningKey key;
    // The 32 raw key bytes written as 64 hex digits are accepted wherever the base64 form is.
    const QString hex =
        QString::fromLatin1(QByteArray::fromBase64(key.publicKey().toLatin1()).toHex());
    EXPECT_EQ(verify_signature("x", key.sign("x"), hex), "");
    EXPECT_EQ(verify_signature("y", key.sign("x"), hex),
              "the signature does not match the update program");
}
