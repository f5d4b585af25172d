// A self-signed certificate an office's server can use as it is: its key
// belongs to it, it names the server, and it signs itself.
#include <gtest/gtest.h>

#include <memory>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include "platform/base/Exception.h"
#include "server/office/Certificate.h"

namespace {

TEST(Certificate, IsSelfSignedNamesTheServerAndMatchesItsKey) {
    const TCertificate made = MakeSelfSignedCertificate({"kuralo.office.lan", "192.168.1.10", "::1"}, 365);
    // Length -1 makes OpenSSL take the buffer up to its terminating NUL, and the unique_ptr
    // deleters free each object on every early ASSERT return.
    std::unique_ptr<BIO, decltype(&BIO_free)> certBio(BIO_new_mem_buf(made.CertificatePem.data(), -1), BIO_free);
    std::unique_ptr<X509, decltype(&X509_free)> x(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr),
                                                  X509_free);
    ASSERT_TRUE(x);
    std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(BIO_new_mem_buf(made.KeyPem.data(), -1), BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    ASSERT_TRUE(key);
    // Returns 1 only when the private key is the one whose public half the certificate carries.
    EXPECT_EQ(X509_check_private_key(x.get(), key.get()), 1);
    EXPECT_EQ(X509_verify(x.get(), key.get()), 1) << "signed by its own key";
    EXPECT_EQ(X509_check_host(x.get(), "kuralo.office.lan", 0, 0, nullptr), 1);
    EXPECT_EQ(X509_check_ip_asc(x.get(), "192.168.1.10", 0), 1);
    EXPECT_EQ(X509_check_ip_asc(x.get(), "::1", 0), 1);
    // A neighbouring address that was not given must not match.
    EXPECT_NE(X509_check_ip_asc(x.get(), "192.168.1.11", 0), 1);
    EXPECT_EQ(X509_check_purpose(x.get(), X509_PURPOSE_SSL_SERVER, 0), 1);
    EXPECT_EQ(X509_check_ca(x.get()), 0) << "it signs no other certificate";
    int days = 0, seconds = 0;
    // A null start measures from now, so for 365 days the gap is 365 whole days, or 364 days and
    // some seconds once any time has passed since signing.
    ASSERT_EQ(ASN1_TIME_diff(&days, &seconds, nullptr, X509_get0_notAfter(x.get())), 1);
    EXPECT_GE(days, 364);
    EXPECT_LE(days, 365);
    EXPECT_EQ(made.Fingerprint, CertificateFingerprint(made.CertificatePem));
    // 32 groups of two characters joined by 31 separators make 64 + 31 = 95 characters.
    EXPECT_EQ(made.Fingerprint.size(), 32u * 3 - 1);
    // Another certificate, with its own key and names, gives another fingerprint.
    EXPECT_NE(MakeSelfSignedCertificate({"localhost"}, 1).Fingerprint, made.Fingerprint);
    // Text that holds no certificate gives an empty fingerprint rather than an exception.
    EXPECT_EQ(CertificateFingerprint("not a certificate"), "");
}

// The server reads its certificate and key unattended: a key of another
// certificate, or one that does not read, is refused before it listens.
TEST(Certificate, AKeyServesOnlyItsOwnCertificate) {
    // Two certificates for the same name, made one after the other, still have different keys.
    const TCertificate a = MakeSelfSignedCertificate({"localhost"}, 30), b = MakeSelfSignedCertificate({"localhost"}, 30);
    EXPECT_EQ(CertificateKeyProblem(a.CertificatePem, a.KeyPem), "");
    EXPECT_EQ(CertificateKeyProblem(a.CertificatePem, b.KeyPem), "the key is not the certificate's");
    // Swapped inputs are told apart by the kind of PEM block, and the certificate is checked
    // before the key.
    EXPECT_EQ(CertificateKeyProblem(a.KeyPem, a.KeyPem), "the certificate is no PEM certificate");
    EXPECT_EQ(CertificateKeyProblem(a.CertificatePem, a.CertificatePem),
              "the key is no PEM private key without a pass phrase");
    EXPECT_EQ(CertificateKeyProblem(a.CertificatePem, ""), "the key is no PEM private key without a pass phrase");
}

TEST(Certificate, NamesThatCannotBeInACertificateAreRefused) {
    for (const char* bad : {"", "a b", "host,IP:10.0.0.1", "-host", "host-", "a..b", "host\n", "ホスト", "x/y"})
        EXPECT_NE(CertificateNameProblem(bad), "") << bad;
    for (const char* good : {"kuralo", "kuralo-1.office.lan", "192.168.1.10", "fe80::1", "localhost"})
        EXPECT_EQ(CertificateNameProblem(good), "") << good;
    // One unacceptable name among good ones makes the whole call throw, rather than just leaving
    // that name out.
    EXPECT_THROW(MakeSelfSignedCertificate({"ok", "host,IP:10.0.0.1"}, 365), Exception);
    EXPECT_THROW(MakeSelfSignedCertificate({}, 365), Exception);
    // No names at all and a validity of zero days are refused the same way.
    EXPECT_THROW(MakeSelfSignedCertificate({"ok"}, 0), Exception);
}

}  // namespace
