/*
 * Makes throwaway X.509 certificates with OpenSSL: a self-signed authority in the constructor, and
 * server certificates signed by it on request. Both start in makeCertificate(), which leaves the
 * issuer, extensions and signature to its caller, and the signature has to come last because it
 * covers everything else. The authority is kept only as PEM text, so issuing reads certificate and
 * key back from it. Failures caught by check() leave as std::runtime_error.
 */
#include "tools/stand_in/test_certificate_authority.h"

#include <QHostAddress>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace {

// One deleter for the three OpenSSL handle types; overloading picks the matching free function, so
// handles are released when check() throws too.
struct Free {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
    void operator()(X509 *certificate) const { X509_free(certificate); }
    void operator()(BIO *bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, Free>;
using Certificate = std::unique_ptr<X509, Free>;
using Bio = std::unique_ptr<BIO, Free>;

void check(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificate: ") + what);
}

Key makeKey()
{
    Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    check(key != nullptr, "key generation");
    return key;
}

QByteArray drain(BIO *bio)
{
    // `data` points into the BIO's own buffer, so the bytes are copied out before the caller's Bio
    // frees it.
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(size));
}

QByteArray certificatePem(X509 *certificate)
{
    Bio bio(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_X509(bio.get(), certificate) == 1, "certificate PEM");
    return drain(bio.get());
}

QByteArray keyPem(EVP_PKEY *key)
{
    Bio bio(BIO_new(BIO_s_mem()));
    // No cipher and no passphrase: the key is written unencrypted, so readKey() needs no password.
    check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "key PEM");
    return drain(bio.get());
}

// The context gives OpenSSL both certificates because some values are computed from them: "hash"
// reads the subject's public key, "keyid:always" the issuer's key identifier. The public key must
// therefore be set before this is called.
void addExtension(X509 *certificate, X509 *issuer, int nid, const QByteArray &value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.constData());
    check(extension != nullptr, "extension");
    // Adds a copy at the end of the list, so the extension made here is still ours to free.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

Certificate makeCertificate(EVP_PKEY *key, const char *commonName)
{
    Certificate certificate(X509_new());
    // Versions count from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(certificate.get(), 2);
    unsigned char serial[8];
    check(RAND_bytes(serial, sizeof serial) == 1, "serial");
    // Clears the top bit, so the serial stays positive in 8 bytes: a first byte of 0xff becomes
    // 0x7f.
    serial[0] &= 0x7f;
    BIGNUM *number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    BN_free(number);
    // Valid from an hour ago, so that a clock slightly behind still accepts it, until seven days
    // from now.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 7 * 24 * 3600);
    X509_set_pubkey(certificate.get(), key);
    // This name belongs to the certificate: it is edited in place and must not be freed.
    X509_NAME *name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(commonName), -1, -1, 0);
    return certificate;
}

Certificate readCertificate(const QByteArray &pem)
{
    Bio bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    Certificate certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    check(certificate != nullptr, "read certificate");
    return certificate;
}

Key readKey(const QByteArray &pem)
{
    Bio bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    Key key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    check(key != nullptr, "read key");
    return key;
}

} // namespace

TestCertificateAuthority::TestCertificateAuthority()
{
    Key key = makeKey();
    Certificate certificate = makeCertificate(key.get(), "Zelmora Test Authority");
    // Issuer and subject are the same name, as a self-signed root needs.
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(certificate.get()));
    addExtension(certificate.get(), certificate.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(certificate.get(), certificate.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // Server certificates copy this identifier into their authority key identifier, so issuing
    // depends on it.
    addExtension(certificate.get(), certificate.get(), NID_subject_key_identifier, "hash");
    // X509_sign returns the signature's size, or 0 on failure, hence the comparison with 0.
    check(X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0, "sign authority");
    // The leading :: reaches the free function, which the member of the same name hides here.
    m_issued = {::certificatePem(certificate.get()), keyPem(key.get())};
}

TestCertificateAuthority::~TestCertificateAuthority() = default;

const TestCertificateAuthority &TestCertificateAuthority::shared()
{
    static const TestCertificateAuthority authority;
    return authority;
}

TestCertificateAuthority::Issued TestCertificateAuthority::issueServerCertificate(const QStringList &names) const
{
    const Certificate authority = readCertificate(m_issued.certificatePem);
    const Key authorityKey = readKey(m_issued.privateKeyPem);
    Key key = makeKey();
    // Without names the certificate is called "localhost" and carries no alternative names.
    const QByteArray commonName = names.isEmpty() ? QByteArray("localhost") : names.first().toUtf8();
    Certificate certificate = makeCertificate(key.get(), commonName.constData());
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(authority.get()));
    QByteArrayList alternatives;
    for (const QString &name : names)
        alternatives.append((QHostAddress(name).isNull() ? "DNS:" : "IP:") + name.toUtf8());
    addExtension(certificate.get(), authority.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(certificate.get(), authority.get(), NID_key_usage, "critical,digitalSignature");
    addExtension(certificate.get(), authority.get(), NID_ext_key_usage, "serverAuth");
    addExtension(certificate.get(), authority.get(), NID_authority_key_identifier, "keyid:always");
    if (!alternatives.isEmpty())
        addExtension(certificate.get(), authority.get(), NID_subject_alt_name, alternatives.join(','));
    // Signed with the authority's key, while the certificate carries the new key made above.
    check(X509_sign(certificate.get(), authorityKey.get(), EVP_sha256()) > 0, "sign server");
    return {::certificatePem(certificate.get()), keyPem(key.get())};
}
