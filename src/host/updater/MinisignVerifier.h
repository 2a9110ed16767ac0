#pragma once

// Checks minisign signatures of update archives: the pre-hashed kind (Ed25519 over the BLAKE2b-512
// digest of the file), the key number of the signing key, and the global signature over the
// signature and its trusted comment. The digest is taken while the archive arrives, so checking
// costs no second pass over it.

#include <QByteArray>
#include <QString>
#include <array>
#include <memory>
#include <optional>

namespace parlino::host {

class MinisignPublicKey
{
public:
    // The key from a public-key file's text, the base64 of that text (the build-time setting), or
    // the bare base64 key line. Nothing, with the reason, when it is none of these.
    static std::optional<MinisignPublicKey> parse(const QByteArray& text, QString* error = nullptr);

    const std::array<unsigned char, 8>& keyNumber() const { return m_keyNumber; }
    const std::array<unsigned char, 32>& key() const { return m_key; }

private:
    std::array<unsigned char, 8> m_keyNumber{};
    std::array<unsigned char, 32> m_key{};
};

// The BLAKE2b-512 digest of a file, fed in pieces.
class PrehashDigest
{
public:
    PrehashDigest();
    ~PrehashDigest();
    PrehashDigest(const PrehashDigest&) = delete;
    PrehashDigest& operator=(const PrehashDigest&) = delete;

    void add(const char* data, qsizetype size);
    void add(const QByteArray& data) { add(data.constData(), data.size()); }
    std::array<unsigned char, 64> finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

struct MinisignVerdict
{
    bool ok = false;
    QString reason;         // why not, when not
    QString trustedComment; // what the signer vouched for, when ok
};

// Checks a `.minisig` text against the digest of the signed file.
MinisignVerdict verifyMinisign(const MinisignPublicKey& key, const QByteArray& signatureText,
                               const std::array<unsigned char, 64>& digest);
// The same over a whole file in memory.
MinisignVerdict verifyMinisign(const MinisignPublicKey& key, const QByteArray& signatureText,
                               const QByteArray& data);

} // namespace parlino::host
