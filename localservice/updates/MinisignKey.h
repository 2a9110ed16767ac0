#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

namespace ls {

// A minisign secret key read from the file the `minisign` tool writes, encrypted (scrypt) or not.
// Signatures are the pre-hashed kind: Ed25519 over the BLAKE2b-512 digest of the file, then a
// global signature over that signature and the trusted comment. The secret half is wiped when
// the key goes away.
class MinisignKey
{
public:
    // Parses the key file text; `password` is used only for an encrypted key. Nothing, with the
    // reason in `error`, when the file is malformed or the password does not open it.
    static std::optional<MinisignKey> fromFile(const QByteArray& fileText,
                                               const QByteArray& password, QString* error);

    MinisignKey(const MinisignKey& other) = default;
    MinisignKey& operator=(const MinisignKey& other) = default;
    ~MinisignKey();

    // The text of a `.minisig` file for `data`.
    QByteArray sign(const QByteArray& data, const QString& trustedComment) const;
    // The text of the matching public-key file, as `minisign -G` writes it.
    QByteArray publicKeyFile() const;
    // The key number as minisign prints it: 16 upper-case hex digits.
    QString keyId() const;

private:
    MinisignKey() = default;

    std::array<unsigned char, 8> m_keyNumber{};
    std::array<unsigned char, 64> m_secret{};
    std::array<unsigned char, 32> m_public{};
};

} // namespace ls
