/*
 * Makes a self-signed ECDSA certificate for the office server, checks the names it may carry, and
 * reads back a certificate's SHA-256 fingerprint or whether a key belongs to it.
 * MakeSelfSignedCertificate checks every name first, then builds the key, the serial, the
 * validity, the subject and the extensions, signs, and turns certificate and key into PEM text.
 * Each OpenSSL object is owned by a unique_ptr with its own free function, so an exception thrown
 * by Fail part way through frees everything made so far.
 */
#include "server/office/Certificate.h"

#include <arpa/inet.h>
#include <memory>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include "platform/base/Exception.h"

namespace {

// Lets unique_ptr call an OpenSSL free function, which takes a plain pointer and is not a functor.
template <class T, void (*Free)(T*)>
struct TFree {
    void operator()(T* p) const { Free(p); }
};
using TKey = std::unique_ptr<EVP_PKEY, TFree<EVP_PKEY, EVP_PKEY_free>>;
using TX509 = std::unique_ptr<X509, TFree<X509, X509_free>>;
using TBio = std::unique_ptr<BIO, TFree<BIO, BIO_free_all>>;
using TExtension = std::unique_ptr<X509_EXTENSION, TFree<X509_EXTENSION, X509_EXTENSION_free>>;
using TBignum = std::unique_ptr<BIGNUM, TFree<BIGNUM, BN_free>>;

// Reads only the oldest queued OpenSSL error, then clears the rest so a later failure does not
// report this one.
[[noreturn]] void Fail(const std::string& what) {
    char detail[256] = "";
    ERR_error_string_n(ERR_get_error(), detail, sizeof detail);
    ERR_clear_error();
    throw Exception("証明書を作れません (" + what + ": " + detail + ")");
}

// Tries IPv6 before IPv4, so *v6 is true only for an IPv6 address; the buffer holds either form's
// 16 or 4 bytes.
bool IsAddress(const std::string& name, bool* v6) {
    unsigned char buffer[16];
    *v6 = ::inet_pton(AF_INET6, name.c_str(), buffer) == 1;
    return *v6 || ::inet_pton(AF_INET, name.c_str(), buffer) == 1;
}

// The lambdas passed here capture nothing, so they convert to this plain function pointer. The
// text is copied out of the memory BIO before the BIO is freed.
std::string Pem(int (*write)(BIO*, void*), void* what) {
    TBio bio(BIO_new(BIO_s_mem()));
    if (!bio || write(bio.get(), what) != 1) Fail("PEM");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

// Two uppercase hex digits per digest byte, joined by ':', so SHA-256's 32 bytes give 95
// characters; empty when the digest fails.
std::string Fingerprint(X509* x) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (X509_digest(x, EVP_sha256(), digest, &size) != 1) return {};
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        if (i > 0) text += ':';
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

}  // namespace

std::string CertificateNameProblem(std::string_view name) {
    const std::string text(name);
    bool v6 = false;
    // An address is accepted before the length and label checks, so "::1" never meets the
    // host-name rules.
    if (IsAddress(text, &v6)) return {};
    if (name.empty() || name.size() > 253) return "名前は 1 から 253 文字のホスト名か IP アドレスにしてください";
    std::size_t label = 0;
    // The loop runs one past the end and treats that position as '.', so the last label is checked
    // like the others. For "a-.b", at i = 2 label is 2 and name[1] is '-', so it is refused.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        const char c = i < name.size() ? name[i] : '.';
        if (c == '.') {
            // label > 0 is tested first, so name[i - 1] and name[i - label] never read before the
            // start.
            if (label == 0 || label > 63 || name[i - 1] == '-' || name[i - label] == '-')
                return "ホスト名「" + text.substr(0, 64) + "」の形が違います (ラベルは英数字と「-」、1 から 63 文字)";
            label = 0;
        } else if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-') {
            ++label;
        } else {
            return "ホスト名に使えるのは英数字と「-」「.」だけです";
        }
    }
    return {};
}

TCertificate MakeSelfSignedCertificate(const std::vector<std::string>& names, int days) {
    if (names.empty()) throw Exception("証明書に入れる名前 (ホスト名か IP アドレス) がありません");
    // 36500 days is about a century; outside 1 to 36500 is refused before any key is made.
    if (days < 1 || days > 36500) throw Exception("有効期間は 1 から 36500 日にしてください");
    std::string altNames;
    for (const std::string& name : names) {
        if (const std::string problem = CertificateNameProblem(name); !problem.empty()) throw Exception(problem);
        bool v6 = false;
        altNames += (altNames.empty() ? "" : ",") + std::string(IsAddress(name, &v6) ? "IP:" : "DNS:") + name;
    }

    TKey key(EVP_EC_gen("P-256"));
    if (!key) Fail("鍵");
    TX509 x(X509_new());
    // Version value 2 means an X.509 v3 certificate, which the extensions below need.
    if (!x || X509_set_version(x.get(), 2) != 1) Fail("X509");
    // A random serial: a new certificate never looks like the one it replaces.
    TBignum serial(BN_new());
    // At most 127 random bits keep the serial positive and within X.509's 20-octet limit.
    if (!serial || BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
        !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(x.get())))
        Fail("シリアル番号");
    // notBefore starts an hour back, so a peer whose clock is up to an hour behind still finds it
    // valid.
    if (!X509_gmtime_adj(X509_getm_notBefore(x.get()), -60 * 60) ||
        !X509_time_adj_ex(X509_getm_notAfter(x.get()), days, 0, nullptr))
        Fail("有効期間");
    X509_NAME* subject = X509_get_subject_name(x.get());
    if (X509_NAME_add_entry_by_txt(subject, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("kuralo-server"),
                                   -1, -1, 0) != 1 ||
        X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(names.front().c_str()), -1, -1, 0) != 1 ||
        X509_set_issuer_name(x.get(), subject) != 1 || X509_set_pubkey(x.get(), key.get()) != 1)
        Fail("名前");
    X509V3_CTX context;
    // The certificate is both issuer and subject in the extension context.
    X509V3_set_ctx(&context, x.get(), x.get(), nullptr, nullptr, 0);
    const std::pair<int, std::string> extensions[] = {
        {NID_basic_constraints, "critical,CA:FALSE"},
        {NID_key_usage, "critical,digitalSignature"},
        {NID_ext_key_usage, "serverAuth"},
        {NID_subject_key_identifier, "hash"},
        {NID_subject_alt_name, altNames},
    };
    for (const auto& [nid, value] : extensions) {
        TExtension extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()));
        if (!extension || X509_add_ext(x.get(), extension.get(), -1) != 1) Fail("拡張");
    }
    if (X509_sign(x.get(), key.get(), EVP_sha256()) == 0) Fail("署名");

    TCertificate result;
    result.CertificatePem = Pem([](BIO* b, void* p) { return PEM_write_bio_X509(b, static_cast<X509*>(p)); }, x.get());
    result.KeyPem = Pem(
        [](BIO* b, void* p) {
            return PEM_write_bio_PrivateKey(b, static_cast<EVP_PKEY*>(p), nullptr, nullptr, 0, nullptr, nullptr);
        },
        key.get());
    result.Fingerprint = Fingerprint(x.get());
    return result;
}

std::string CertificateFingerprint(std::string_view pem) {
    TBio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) return {};
    TX509 x(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    // A text that does not read leaves errors queued; clearing them keeps a later Fail from
    // reporting them.
    ERR_clear_error();
    return x ? Fingerprint(x.get()) : std::string();
}

std::string CertificateKeyProblem(std::string_view certificatePem, std::string_view keyPem) {
    TBio certBio(BIO_new_mem_buf(certificatePem.data(), static_cast<int>(certificatePem.size())));
    TX509 x(certBio ? PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr) : nullptr);
    TBio keyBio(BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size())));
    // No pass phrase: an encrypted key does not read (the server reads it unattended).
    TKey key(keyBio ? PEM_read_bio_PrivateKey(keyBio.get(), nullptr,
                                              [](char*, int, int, void*) { return 0; }, nullptr)
                    : nullptr);
    std::string problem;
    // Checked in this order, so only the first problem found is named.
    if (!x) problem = "the certificate is no PEM certificate";
    else if (!key) problem = "the key is no PEM private key without a pass phrase";
    else if (X509_check_private_key(x.get(), key.get()) != 1) problem = "the key is not the certificate's";
    ERR_clear_error();
    return problem;
}
