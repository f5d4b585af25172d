#pragma once
// A self-signed certificate and its key, for an office without a
// certificate authority: the programs pin it at their first connection, so
// what matters is that it stays the same, not who signed it.
#include <string>
#include <string_view>
#include <vector>

struct TCertificate {
    std::string CertificatePem;
    std::string KeyPem;       // unencrypted: the server reads it at every start
    std::string Fingerprint;  // SHA-256 of the certificate, "AB:CD:..."
};

// Why a name cannot go in a certificate, or empty: an IPv4 or IPv6 address,
// or a host name (letters, digits, "-" and "." between labels).
std::string CertificateNameProblem(std::string_view name);
// An ECDSA P-256 key and a certificate for it, valid from now for days,
// naming each of names (the first as its common name). Raises Exception when
// a name does not do or the crypto library fails.
TCertificate MakeSelfSignedCertificate(const std::vector<std::string>& names, int days);
// The SHA-256 fingerprint of a PEM certificate, as above; empty when it does
// not read.
std::string CertificateFingerprint(std::string_view pem);
// Why a certificate and a key cannot serve together (English, for the log),
// or empty: each reads (the key unencrypted) and the key is the certificate's.
std::string CertificateKeyProblem(std::string_view certificatePem, std::string_view keyPem);
