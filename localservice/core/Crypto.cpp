#include "core/Crypto.h"

#include <QJsonDocument>
#include <QStringList>
#include <sodium.h>

namespace ls {

namespace {
void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    Q_ASSERT(ready);
}
// Passwords of a loopback test service: argon2id at its smallest cost keeps seeding fast.
constexpr unsigned long long kPasswordOps = crypto_pwhash_OPSLIMIT_MIN;
constexpr size_t kPasswordMemory = crypto_pwhash_MEMLIMIT_MIN * 16;
} // namespace

Signer::Signer()
{
    ensureSodium();
    m_key.resize(crypto_auth_hmacsha256_KEYBYTES);
    randombytes_buf(m_key.data(), size_t(m_key.size()));
}

Signer::Signer(const QByteArray& keyBytes)
{
    ensureSodium();
    m_key.resize(crypto_auth_hmacsha256_KEYBYTES);
    crypto_generichash(reinterpret_cast<unsigned char*>(m_key.data()), size_t(m_key.size()),
                       reinterpret_cast<const unsigned char*>(keyBytes.constData()),
                       size_t(keyBytes.size()), nullptr, 0);
}

QByteArray Signer::mac(const QByteArray& data) const
{
    QByteArray out(crypto_auth_hmacsha256_BYTES, '\0');
    crypto_auth_hmacsha256(reinterpret_cast<unsigned char*>(out.data()),
                           reinterpret_cast<const unsigned char*>(data.constData()),
                           size_t(data.size()),
                           reinterpret_cast<const unsigned char*>(m_key.constData()));
    return out;
}

bool Signer::verify(const QByteArray& data, const QByteArray& mac) const
{
    if (mac.size() != crypto_auth_hmacsha256_BYTES)
        return false;
    return crypto_auth_hmacsha256_verify(
               reinterpret_cast<const unsigned char*>(mac.constData()),
               reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()),
               reinterpret_cast<const unsigned char*>(m_key.constData())) == 0;
}

QString Signer::signJwt(const QJsonObject& claims) const
{
    const QByteArray header = crypto::base64Url(R"({"alg":"HS256","typ":"JWT"})");
    const QByteArray payload =
        crypto::base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    const QByteArray signingInput = header + '.' + payload;
    return QString::fromLatin1(signingInput + '.' + crypto::base64Url(mac(signingInput)));
}

std::optional<QJsonObject> Signer::verifyJwt(const QString& token) const
{
    const QStringList parts = token.split('.');
    if (parts.size() != 3)
        return std::nullopt;
    const QByteArray signingInput = (parts[0] + '.' + parts[1]).toLatin1();
    const auto signature = crypto::fromBase64Url(parts[2].toLatin1());
    if (!signature || !verify(signingInput, *signature))
        return std::nullopt;
    const auto header = crypto::fromBase64Url(parts[0].toLatin1());
    const auto payload = crypto::fromBase64Url(parts[1].toLatin1());
    if (!header || !payload)
        return std::nullopt;
    const QJsonDocument headerDoc = QJsonDocument::fromJson(*header);
    if (headerDoc.object().value("alg").toString() != "HS256")
        return std::nullopt;
    const QJsonDocument payloadDoc = QJsonDocument::fromJson(*payload);
    if (!payloadDoc.isObject())
        return std::nullopt;
    return payloadDoc.object();
}

namespace crypto {

QByteArray base64Url(const QByteArray& data)
{
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

std::optional<QByteArray> fromBase64Url(const QByteArray& text)
{
    auto result = QByteArray::fromBase64Encoding(text, QByteArray::Base64UrlEncoding |
                                                           QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

QString randomToken(int bytes)
{
    ensureSodium();
    QByteArray raw(bytes, '\0');
    randombytes_buf(raw.data(), size_t(raw.size()));
    return QString::fromLatin1(base64Url(raw));
}

QString digest(const QString& secret)
{
    ensureSodium();
    const QByteArray input = secret.toUtf8();
    QByteArray out(crypto_generichash_BYTES, '\0');
    crypto_generichash(reinterpret_cast<unsigned char*>(out.data()), size_t(out.size()),
                       reinterpret_cast<const unsigned char*>(input.constData()),
                       size_t(input.size()), nullptr, 0);
    return QString::fromLatin1(out.toHex());
}

QString hashPassword(const QString& password)
{
    ensureSodium();
    const QByteArray input = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, input.constData(), size_t(input.size()), kPasswordOps,
                          kPasswordMemory) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool checkPassword(const QString& hash, const QString& password)
{
    ensureSodium();
    const QByteArray stored = hash.toLatin1();
    const QByteArray input = password.toUtf8();
    if (stored.isEmpty())
        return false;
    return crypto_pwhash_str_verify(stored.constData(), input.constData(), size_t(input.size())) ==
           0;
}

} // namespace crypto

} // namespace ls
