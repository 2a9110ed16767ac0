/*
 * Loads a minisign secret key file and produces signatures and the matching public-key file from
 * it. fromFile decodes the second line into a fixed-size record laid out by the offsets below. For
 * an encrypted key it XORs the record's tail with a scrypt stream derived from the password. It
 * then checks the result by deriving the keypair again from the seed and, for encrypted keys, by
 * the BLAKE2b checksum. Every buffer that held secret bytes is wiped with sodium_memzero, on
 * failure paths as well.
 */
#include "updates/MinisignKey.h"

#include <QList>
#include <cstring>
#include <sodium.h>

namespace ls {

namespace {
// Layout of the decoded secret-key line.
constexpr qsizetype kSignatureAlgorithm = 0;
constexpr qsizetype kKdfAlgorithm = 2;
constexpr qsizetype kChecksumAlgorithm = 4;
constexpr qsizetype kSalt = 6;
// With libsodium's 32-byte scrypt salt the offsets are: ops at 38, mem at 46, key number at 54,
// secret at 62, checksum at 126. That makes a 158-byte record, of which 158 - 54 = 104 bytes are
// encrypted.
constexpr qsizetype kOpsLimit = kSalt + crypto_pwhash_scryptsalsa208sha256_SALTBYTES;
constexpr qsizetype kMemLimit = kOpsLimit + 8;
constexpr qsizetype kKeyNumber = kMemLimit + 8;
constexpr qsizetype kSecret = kKeyNumber + 8;
constexpr qsizetype kChecksum = kSecret + crypto_sign_SECRETKEYBYTES;
constexpr qsizetype kSecretKeySize = kChecksum + crypto_generichash_BYTES;
// keynum, secret key and checksum are encrypted together.
constexpr qsizetype kEncryptedSize = kSecretKeySize - kKeyNumber;

// Scrypt costs a key file may ask for; beyond them the file is not one `minisign -G` wrote.
constexpr quint64 kMaxOpsLimit = 1ULL << 34;
// The memory limit is 2 GiB. Costs read from the file above either limit are refused before scrypt
// runs.
constexpr quint64 kMaxMemLimit = 2ULL << 30;

// Reads eight bytes, least significant first: 01 02 00 00 00 00 00 00 gives 0x0201 = 513. fromFile
// requires the exact record size before calling it, so all eight bytes exist.
quint64 littleEndian64(const unsigned char* bytes)
{
    quint64 value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

const unsigned char* bytesOf(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

// Always returns false; the error pointer may be null, in which case the reason is dropped.
bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

// Wipes a buffer that held secret bytes when it goes out of scope.
struct Wiped
{
    // Holds a reference, so the buffer must be declared before its guard; the guard's destructor
    // then runs first and wipes it.
    QByteArray& bytes;
    ~Wiped() { sodium_memzero(bytes.data(), size_t(bytes.size())); }
};
} // namespace

std::optional<MinisignKey> MinisignKey::fromFile(const QByteArray& fileText,
                                                 const QByteArray& password, QString* error)
{
    if (sodium_init() < 0) {
        fail(error, "libsodium cannot start");
        return std::nullopt;
    }
    // Trimming makes CRLF endings and stray spaces harmless to the base64 text.
    QList<QByteArray> lines = fileText.split('\n');
    for (QByteArray& line : lines)
        line = line.trimmed();
    if (lines.size() < 2 || !lines[0].startsWith("untrusted comment:")) {
        fail(error, "not a minisign secret key file");
        return std::nullopt;
    }
    auto decoded =
        QByteArray::fromBase64Encoding(lines[1], QByteArray::AbortOnBase64DecodingErrors);
    QByteArray raw = decoded ? std::move(*decoded) : QByteArray();
    // The guard is set before the size check so that even a rejected decode is wiped.
    Wiped wipeRaw{raw};
    if (raw.size() != kSecretKeySize) {
        fail(error, "not a minisign secret key file");
        return std::nullopt;
    }
    if (raw.mid(kSignatureAlgorithm, 2) != "Ed" || raw.mid(kChecksumAlgorithm, 2) != "B2") {
        fail(error, "unsupported minisign key algorithm");
        return std::nullopt;
    }
    const QByteArray kdf = raw.mid(kKdfAlgorithm, 2);
    const bool encrypted = kdf == "Sc";
    // Only an "Sc" tag or two zero bytes are accepted as the key-derivation field.
    if (!encrypted && kdf != QByteArray(2, '\0')) {
        fail(error, "unsupported minisign key derivation");
        return std::nullopt;
    }
    if (encrypted) {
        if (password.isEmpty()) {
            fail(error, "the key is encrypted and no password was given");
            return std::nullopt;
        }
        const quint64 ops = littleEndian64(bytesOf(raw) + kOpsLimit);
        const quint64 mem = littleEndian64(bytesOf(raw) + kMemLimit);
        // Checking the limits before derivation keeps a malformed file from making scrypt use
        // extreme CPU time or memory.
        if (ops > kMaxOpsLimit || mem > kMaxMemLimit) {
            fail(error, "the key asks for an unreasonable key derivation cost");
            return std::nullopt;
        }
        // The 104-byte scrypt output is used as a keystream, XORed in place over the key number,
        // secret and checksum.
        QByteArray stream(kEncryptedSize, '\0');
        Wiped wipeStream{stream};
        if (crypto_pwhash_scryptsalsa208sha256(
                reinterpret_cast<unsigned char*>(stream.data()), size_t(stream.size()),
                password.constData(), size_t(password.size()), bytesOf(raw) + kSalt,
                static_cast<unsigned long long>(ops), size_t(mem)) != 0) {
            fail(error, "the key derivation failed (out of memory?)");
            return std::nullopt;
        }
        for (qsizetype i = 0; i < kEncryptedSize; ++i)
            raw[kKeyNumber + i] = char(raw[kKeyNumber + i] ^ stream[i]);
    }

    MinisignKey key;
    // The destructor wipes m_secret, so the early returns below leave no secret behind in key.
    std::memcpy(key.m_keyNumber.data(), bytesOf(raw) + kKeyNumber, key.m_keyNumber.size());
    std::memcpy(key.m_secret.data(), bytesOf(raw) + kSecret, key.m_secret.size());

    // The secret key carries its public half; it must follow from the seed, which also tells a
    // wrong password from a right one whatever the checksum field holds.
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> derivedPublic{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> derivedSecret{};
    // An Ed25519 secret key is the seed followed by the public key. Deriving the keypair again
    // from the first 32 bytes and comparing all 64 detects a wrong password or a damaged file.
    crypto_sign_seed_keypair(derivedPublic.data(), derivedSecret.data(), key.m_secret.data());
    const bool consistent =
        sodium_memcmp(derivedSecret.data(), key.m_secret.data(), derivedSecret.size()) == 0;
    sodium_memzero(derivedSecret.data(), derivedSecret.size());
    if (encrypted) {
        std::array<unsigned char, crypto_generichash_BYTES> checksum{};
        // The checksum covers 2 + 8 + 64 = 74 bytes: the algorithm tag, key number and secret.
        // Only encrypted keys are checked against it; a plain key relies on the consistency check
        // alone.
        QByteArray checked = raw.mid(kSignatureAlgorithm, 2) + raw.mid(kKeyNumber, 8 + 64);
        Wiped wipeChecked{checked};
        crypto_generichash(checksum.data(), checksum.size(), bytesOf(checked),
                           size_t(checked.size()), nullptr, 0);
        if (!consistent ||
            sodium_memcmp(checksum.data(), bytesOf(raw) + kChecksum, checksum.size()) != 0) {
            fail(error, "wrong password for the encrypted key");
            return std::nullopt;
        }
    } else if (!consistent) {
        fail(error, "the secret key is damaged");
        return std::nullopt;
    }
    // The public half comes from the derivation, not from the file's bytes.
    key.m_public = derivedPublic;
    return key;
}

MinisignKey::~MinisignKey()
{
    sodium_memzero(m_secret.data(), m_secret.size());
}

QByteArray MinisignKey::sign(const QByteArray& data, const QString& trustedComment) const
{
    // Pre-hashed mode signs the 64-byte BLAKE2b digest of the data, not the data itself. The
    // signature line is "ED", the 8-byte key number and the 64-byte signature, 74 bytes before
    // base64.
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, digest.size());
    crypto_generichash_update(&state, bytesOf(data), size_t(data.size()));
    crypto_generichash_final(&state, digest.data(), digest.size());

    std::array<unsigned char, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr, digest.data(), digest.size(), m_secret.data());
    QByteArray signatureLine = "ED";
    signatureLine.append(reinterpret_cast<const char*>(m_keyNumber.data()),
                         qsizetype(m_keyNumber.size()));
    signatureLine.append(reinterpret_cast<const char*>(signature.data()),
                         qsizetype(signature.size()));

    // The trusted comment is one line; a line break in it would forge a new field.
    QByteArray comment = trustedComment.toUtf8();
    comment.replace('\r', ' ').replace('\n', ' ');
    // The global signature covers the raw 64-byte signature followed by the cleaned comment.
    // Example: "a\nb" becomes "a b" before it is both signed and written out.
    QByteArray global(reinterpret_cast<const char*>(signature.data()), qsizetype(signature.size()));
    global += comment;
    std::array<unsigned char, crypto_sign_BYTES> globalSignature{};
    crypto_sign_detached(globalSignature.data(), nullptr, bytesOf(global), size_t(global.size()),
                         m_secret.data());

    QByteArray out = "untrusted comment: signature from parlino-localservice secret key\n";
    out += signatureLine.toBase64() + '\n';
    out += "trusted comment: " + comment + '\n';
    out += QByteArray(reinterpret_cast<const char*>(globalSignature.data()),
                      qsizetype(globalSignature.size()))
               .toBase64() +
           '\n';
    return out;
}

QByteArray MinisignKey::publicKeyFile() const
{
    // The key line is "Ed", the key number and the 32-byte public key, 42 bytes before base64; the
    // id in the comment matches keyId().
    QByteArray line = "Ed";
    line.append(reinterpret_cast<const char*>(m_keyNumber.data()), qsizetype(m_keyNumber.size()));
    line.append(reinterpret_cast<const char*>(m_public.data()), qsizetype(m_public.size()));
    return "untrusted comment: minisign public key " + keyId().toLatin1() + '\n' + line.toBase64() +
           '\n';
}

QString MinisignKey::keyId() const
{
    QString out;
    // Walks the key number from last byte to first, two upper-case hex digits each: bytes 01 00 00
    // 00 00 00 00 0A give "0A00000000000001".
    for (auto it = m_keyNumber.rbegin(); it != m_keyNumber.rend(); ++it)
        out += QStringLiteral("%1").arg(*it, 2, 16, QChar('0')).toUpper();
    return out;
}

} // namespace ls
