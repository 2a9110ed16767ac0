/*
 * Checks verifyMinisign and MinisignPublicKey::parse against keys and signatures made by running
 * the minisign command-line tool inside a temporary folder. SetUp generates key pairs a and b,
 * writes a repeated-text archive and signs it with a under the trusted comment
 * file:release.tar.gz. It keeps those signature bytes and a's parsed key for the tests. The tests
 * then alter the archive, the signature or the key text and compare the verdict's ok flag, reason
 * text and trusted comment.
 */
#include "host/updater/MinisignVerifier.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace parlino::host;

namespace {

// An unreadable file gives an empty array, so a missing signature reaches the verifier as empty
// input instead of stopping the helper.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opened and every byte was written.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Keys and signatures come from the minisign tool itself.
class MinisignVerifierTest : public testing::Test
{
protected:
    // Order matters: both keys must exist before signing, and signing writes
    // release.tar.gz.minisig beside the archive for readFile to pick up.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_EQ(minisign({"-G", "-W", "-p", "a.pub", "-s", "a.key"}), 0);
        ASSERT_EQ(minisign({"-G", "-W", "-p", "b.pub", "-s", "b.key"}), 0);
        // 19 bytes repeated 5000 times gives a 95000-byte archive.
        m_archive = QByteArray("release tree bytes ").repeated(5000);
        ASSERT_TRUE(writeFile(m_dir.filePath("release.tar.gz"), m_archive));
        ASSERT_EQ(sign("a.key", "file:release.tar.gz"), 0);
        m_signature = readFile(m_dir.filePath("release.tar.gz.minisig"));
        auto key = MinisignPublicKey::parse(readFile(m_dir.filePath("a.pub")));
        ASSERT_TRUE(key);
        m_key = *key;
    }

    // Runs the tool in the temporary folder so the relative key and archive names resolve there.
    // It gives -1 when the process did not finish within 20 s or did not exit normally, so the
    // callers' ASSERT_EQ(..., 0) fails.
    int minisign(const QStringList& arguments)
    {
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        process.start("minisign", arguments);
        if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        return process.exitCode();
    }

    // Each call rewrites release.tar.gz.minisig, overwriting the previous signature file.
    int sign(const QString& key, const QString& comment)
    {
        return minisign({"-S", "-s", key, "-m", "release.tar.gz", "-t", comment});
    }

    QTemporaryDir m_dir;
    QByteArray m_archive;
    QByteArray m_signature;
    MinisignPublicKey m_key;
};

} // namespace

TEST_F(MinisignVerifierTest, AnArchiveSignedByTheToolVerifiesWithItsComment)
{
    const MinisignVerdict verdict = verifyMinisign(m_key, m_signature, m_archive);
    EXPECT_TRUE(verdict.ok) << verdict.reason.toStdString();
    EXPECT_EQ(verdict.trustedComment, "file:release.tar.gz");

    // Fed in pieces while it arrives, the digest is the same.
    PrehashDigest digest;
    // 777 does not divide 95000: 122 full pieces cover 94794 bytes and a last piece of 206 ends
    // the stream.
    for (qsizetype at = 0; at < m_archive.size(); at += 777)
        digest.add(m_archive.mid(at, 777));
    EXPECT_TRUE(verifyMinisign(m_key, m_signature, digest.finish()).ok);
}

TEST_F(MinisignVerifierTest, TheKeyIsReadInEveryFormItIsHandedOverIn)
{
    const QByteArray file = readFile(m_dir.filePath("a.pub"));
    // The second line of the public key file is taken as the bare base64 key line.
    const QByteArray keyLine = file.split('\n').at(1);
    // The whole file, that file base64-encoded, the bare key line, and the key line with a CRLF
    // ending must each parse and verify.
    for (const QByteArray& form : {file, file.toBase64(), keyLine, keyLine + "\r\n"}) {
        auto key = MinisignPublicKey::parse(form);
        ASSERT_TRUE(key) << form.toStdString();
        EXPECT_TRUE(verifyMinisign(*key, m_signature, m_archive).ok);
    }
    QString error;
    for (const QByteArray& bad : {QByteArray(), QByteArray("not a key"), QByteArray("AAAA"),
                                  QByteArray("untrusted comment: x\n")}) {
        EXPECT_FALSE(MinisignPublicKey::parse(bad, &error)) << bad.toStdString();
        // Every refused form must also leave a message in error.
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST_F(MinisignVerifierTest, TamperedArchivesOtherKeysAndAlteredCommentsAreRefused)
{
    QByteArray tampered = m_archive;
    // Flipping the lowest bit of byte 1000 changes the digest.
    tampered[1000] = char(tampered[1000] ^ 1);
    EXPECT_FALSE(verifyMinisign(m_key, m_signature, tampered).ok);
    EXPECT_FALSE(verifyMinisign(m_key, m_signature, m_archive + "x").ok);

    // Signed with key b, checked against a: refused by its key number.
    ASSERT_EQ(sign("b.key", "file:release.tar.gz"), 0);
    const QByteArray otherSignature = readFile(m_dir.filePath("release.tar.gz.minisig"));
    const MinisignVerdict other = verifyMinisign(m_key, otherSignature, m_archive);
    EXPECT_FALSE(other.ok);
    EXPECT_EQ(other.reason, "the archive was signed with another key");
    // b's signature with a's key number put in front still fails on the signature itself.
    QList<QByteArray> lines = otherSignature.split('\n');
    // In the decoded signature line, the eight bytes from offset 2 are replaced with a's key
    // number, so the key-number check passes and only the signature check can refuse it.
    QByteArray raw = QByteArray::fromBase64(lines[1]);
    raw.replace(2, 8, QByteArray(reinterpret_cast<const char*>(m_key.keyNumber().data()), 8));
    lines[1] = raw.toBase64();
    EXPECT_FALSE(verifyMinisign(m_key, lines.join('\n'), m_archive).ok);

    // The trusted comment changed after signing.
    QByteArray altered = m_signature;
    // Only the trusted comment line changes, and it is covered by its own signature.
    altered.replace("trusted comment: file:release.tar.gz", "trusted comment: file:other.tar.gz");
    ASSERT_NE(altered, m_signature);
    const MinisignVerdict comment = verifyMinisign(m_key, altered, m_archive);
    EXPECT_FALSE(comment.ok);
    EXPECT_EQ(comment.reason, "the trusted comment does not match its signature");

    // Empty input, an untrusted comment alone, the first 60 bytes, and a renamed trusted comment
    // label must each be refused.
    for (const QByteArray& broken :
         {QByteArray(), QByteArray("untrusted comment: x\n"), m_signature.left(60),
          QByteArray(m_signature).replace("trusted comment:", "remark:")})
        EXPECT_FALSE(verifyMinisign(m_key, broken, m_archive).ok) << broken.toStdString();
}

TEST_F(MinisignVerifierTest, LegacySignaturesOverTheWholeFileAreRefused)
{
    // minisign -l signs the file itself instead of its digest.
    ASSERT_EQ(minisign({"-S", "-l", "-s", "a.key", "-m", "release.tar.gz", "-t", "legacy"}), 0);
    const MinisignVerdict verdict =
        verifyMinisign(m_key, readFile(m_dir.filePath("release.tar.gz.minisig")), m_archive);
    EXPECT_FALSE(verdict.ok);
    // The reason names the non-prehashed form that -l produces.
    EXPECT_EQ(verdict.reason, "the signature is not a pre-hashed Ed25519 signature");
}
