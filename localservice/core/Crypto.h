#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace ls {

// HMAC-SHA256 signatures for access tokens, upload policies and download addresses, with one
// key that is random per start unless a key file is given.
class Signer
{
public:
    Signer();                                    // random key
    explicit Signer(const QByteArray& keyBytes); // derived from the bytes of a key file

    QByteArray mac(const QByteArray& data) const;
    bool verify(const QByteArray& data, const QByteArray& mac) const;

    // JSON Web Token with HS256.
    QString signJwt(const QJsonObject& claims) const;
    // The claims of a token whose signature checks out; expiry is the caller's to test.
    std::optional<QJsonObject> verifyJwt(const QString& token) const;

private:
    QByteArray m_key;
};

namespace crypto {
QByteArray base64Url(const QByteArray& data);
std::optional<QByteArray> fromBase64Url(const QByteArray& text);
// Random text of the given number of bytes of entropy, base64url encoded.
QString randomToken(int bytes = 32);
// One-way digest for storing bearer secrets (refresh tokens, hand-off codes).
QString digest(const QString& secret);
QString hashPassword(const QString& password);
bool checkPassword(const QString& hash, const QString& password);
} // namespace crypto

} // namespace ls
