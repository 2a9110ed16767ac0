#include "core/SelfSigned.h"

#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace ls {

namespace {

template <auto Free> struct Deleter
{
    template <typename T> void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO_free_all>>;

constexpr long kValiditySeconds = 7L * 24 * 3600;

QByteArray drain(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? QByteArray(data, qsizetype(size)) : QByteArray();
}

bool addExtension(X509* certificate, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    const Extension extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    return extension && X509_add_ext(certificate, extension.get(), -1) == 1;
}

} // namespace

std::optional<TlsIdentity> makeSelfSignedIdentity(QString* error)
{
    const auto fail = [error](const char* what) -> std::optional<TlsIdentity> {
        if (error)
            *error = QStringLiteral("the self-signed certificate could not be made (%1)")
                         .arg(QLatin1String(what));
        return std::nullopt;
    };
    const Key key(EVP_EC_gen("P-256"));
    if (!key)
        return fail("key");
    const Certificate certificate(X509_new());
    unsigned char serial[8];
    if (!certificate || RAND_bytes(serial, sizeof serial) != 1)
        return fail("certificate");
    serial[0] &= 0x7F;
    long serialNumber = 0;
    for (const unsigned char byte : serial)
        serialNumber = (serialNumber << 8) | byte;
    X509_NAME* name = X509_get_subject_name(certificate.get());
    const bool built =
        X509_set_version(certificate.get(), 2) == 1 &&
        ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serialNumber) == 1 &&
        X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600) &&
        X509_gmtime_adj(X509_getm_notAfter(certificate.get()), kValiditySeconds) &&
        X509_set_pubkey(certificate.get(), key.get()) == 1 &&
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("localhost"), -1, -1,
                                   0) == 1 &&
        X509_set_issuer_name(certificate.get(), name) == 1 &&
        addExtension(certificate.get(), NID_subject_alt_name,
                     "DNS:localhost,IP:127.0.0.1,IP:::1") &&
        addExtension(certificate.get(), NID_basic_constraints, "critical,CA:FALSE") &&
        X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0;
    if (!built)
        return fail("signature");

    const Bio certificateBio(BIO_new(BIO_s_mem()));
    const Bio keyBio(BIO_new(BIO_s_mem()));
    if (!certificateBio || !keyBio)
        return fail("encoding");
    const bool encoded =
        PEM_write_bio_X509(certificateBio.get(), certificate.get()) == 1 &&
        PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    if (!encoded)
        return fail("encoding");
    return TlsIdentity{drain(certificateBio.get()), drain(keyBio.get())};
}

} // namespace ls
