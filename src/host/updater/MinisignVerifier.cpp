/*
 * Parses minisign public keys and checks pre-hashed Ed25519 signatures with libsodium.
 * PrehashDigest holds a BLAKE2b-512 state that callers feed piece by piece. The finished 64-byte
 * digest goes to verifyMinisign, which checks the four-line signature text, then the key number,
 * then the signature over the digest, and last the global signature over that signature and its
 * trusted comment. The in-memory overload hashes the whole buffer and then delegates. Both the
 * digest constructor and the verifier call sodiumReady, so libsodium is started before its first
 * use.
 */
#include "host/updater/MinisignVerifier.h"

#include <QList>
#include <cstring>
#include <sodium.h>

namespace parlino::host {

namespace {

// Decoded key layout, 42 bytes in all. parse copies the key number from offset 2 and the key from
// offset 10.
constexpr qsizetype kKeyBytes = 2 + 8 + 32;       // "Ed", key number, public key
// 74 bytes in all. The 64-byte signature starts at offset 10, after the algorithm tag and the key
// number.
constexpr qsizetype kSignatureBytes = 2 + 8 + 64; // "ED", key number, signature
constexpr const char kUntrusted[] = "untrusted comment:";
constexpr const char kTrusted[] = "trusted comment: ";

std::optional<QByteArray> base64(const QByteArray& text)
{
    // Surrounding whitespace is dropped first. Strict decoding turns any invalid character into
    // nothing rather than a partial result.
    auto decoded =
        QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(*decoded);
}

// The lines of a minisign file, without line ends.
QList<QByteArray> linesOf(const QByteArray& text)
{
    // "\r\n" ends are handled by chopping the '\r'. Trailing empty lines are dropped so that a
    // file ending in a newline still counts exactly four lines in verifyMinisign. Empty lines
    // inside the text are kept.
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

bool sodiumReady()
{
    // As a function-local static, sodium_init runs only once, and its outcome is cached: a failed
    // start stays failed for every later call.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

MinisignVerdict refuse(const char* reason)
{
    // A refusal always carries a reason and an empty trusted comment.
    return {false, QString::fromLatin1(reason), {}};
}

} // namespace

std::optional<MinisignPublicKey> MinisignPublicKey::parse(const QByteArray& text, QString* error)
{
    const auto fail = [error](const char* reason) -> std::optional<MinisignPublicKey> {
        if (error)
            *error = QString::fromLatin1(reason);
        return std::nullopt;
    };
    QByteArray keyLine;
    const QByteArray trimmed = text.trimmed();
    // The first form that fits is used. Full key-file text is recognised by its "untrusted
    // comment:" start, and its key is on the second line. The base64 of such a text is recognised
    // after decoding.
    if (trimmed.startsWith(kUntrusted)) {
        const QList<QByteArray> lines = linesOf(trimmed);
        if (lines.size() < 2)
            return fail("the key file has no key line");
        keyLine = lines.at(1);
    } else if (auto decoded = base64(trimmed); decoded && decoded->startsWith(kUntrusted)) {
        const QList<QByteArray> lines = linesOf(*decoded);
        if (lines.size() < 2)
            return fail("the key file has no key line");
        keyLine = lines.at(1);
    } else {
        // Anything else is taken as a bare key line. If it is not one, the base64 or size check
        // below refuses it.
        keyLine = trimmed;
    }
    const auto raw = base64(keyLine);
    // The size is checked before left(2) and the copies, so offsets 2 to 41 always lie inside the
    // buffer.
    if (!raw || raw->size() != kKeyBytes)
        return fail("the key is not a minisign public key");
    if (raw->left(2) != "Ed")
        return fail("the key is not an Ed25519 key");
    MinisignPublicKey key;
    std::memcpy(key.m_keyNumber.data(), raw->constData() + 2, 8);
    std::memcpy(key.m_key.data(), raw->constData() + 10, 32);
    return key;
}

struct PrehashDigest::State
{
    crypto_generichash_state hash;
};

PrehashDigest::PrehashDigest()
    : m_state(std::make_unique<State>())
{
    sodiumReady();
    // Unkeyed BLAKE2b with a 64-byte output. This is the digest the pre-hashed signature is made
    // over.
    crypto_generichash_init(&m_state->hash, nullptr, 0, 64);
}

PrehashDigest::~PrehashDigest() = default;

void PrehashDigest::add(const char* data, qsizetype size)
{
    crypto_generichash_update(&m_state->hash, reinterpret_cast<const unsigned char*>(data),
                              static_cast<unsigned long long>(size));
}

std::array<unsigned char, 64> PrehashDigest::finish()
{
    std::array<unsigned char, 64> digest{};
    crypto_generichash_final(&m_state->hash, digest.data(), digest.size());
    return digest;
}

MinisignVerdict verifyMinisign(const MinisignPublicKey& key, const QByteArray& signatureText,
                               const std::array<unsigned char, 64>& digest)
{
    if (!sodiumReady())
        return refuse("the signature library could not start");
    const QList<QByteArray> lines = linesOf(signatureText);
    // The exact layout is untrusted comment, signature, trusted comment, global signature. A fifth
    // line, or a missing one, is refused.
    if (lines.size() != 4 || !lines.at(0).startsWith(kUntrusted) ||
        !lines.at(2).startsWith(kTrusted))
        return refuse("the signature file is malformed");
    const auto signature = base64(lines.at(1));
    const auto global = base64(lines.at(3));
    if (!signature || signature->size() != kSignatureBytes || !global ||
        global->size() != crypto_sign_BYTES)
        return refuse("the signature file is malformed");
    // Only the pre-hashed kind: the legacy one would sign the whole file unhashed.
    if (signature->left(2) != "ED")
        return refuse("the signature is not a pre-hashed Ed25519 signature");
    // Key numbers are compared before any cryptographic check, so a file signed with another key
    // gets its own reason.
    if (std::memcmp(signature->constData() + 2, key.keyNumber().data(), 8) != 0)
        return refuse("the archive was signed with another key");
    const auto* sig = reinterpret_cast<const unsigned char*>(signature->constData() + 10);
    // This signature covers only the 64-byte digest, not the file bytes.
    if (crypto_sign_verify_detached(sig, digest.data(), digest.size(), key.key().data()) != 0)
        return refuse("the archive does not match its signature");
    // The trusted comment is vouched for by the global signature over signature and comment.
    const QByteArray comment = lines.at(2).mid(qsizetype(std::strlen(kTrusted)));
    // The global signature's message is the 64 signature bytes followed by the comment text after
    // the "trusted comment: " prefix.
    QByteArray signedPart = signature->mid(10, 64) + comment;
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->constData()),
                                    reinterpret_cast<const unsigned char*>(signedPart.constData()),
                                    static_cast<unsigned long long>(signedPart.size()),
                                    key.key().data()) != 0)
        return refuse("the trusted comment does not match its signature");
    // The comment is handed out only after both signatures hold.
    return {true, {}, QString::fromUtf8(comment)};
}

MinisignVerdict verifyMinisign(const MinisignPublicKey& key, const QByteArray& signatureText,
                               const QByteArray& data)
{
    PrehashDigest digest;
    digest.add(data);
    return verifyMinisign(key, signatureText, digest.finish());
}

} // namespace parlino::host
