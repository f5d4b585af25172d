#pragma once
// Small pieces the accounts, the sessions and the feed addresses share:
// random tokens, their digests, and files for the server's user alone.
#include <string>
#include <string_view>

// Makes the crypto library ready; cheap after the first call. Raises
// Exception when it cannot start (no source of randomness).
void EnsureSodium();

// A fresh secret: 32 random bytes as 43 characters of URL-safe Base64, so it
// fits a cookie, a file line and a URL path without escaping.
constexpr std::size_t kTokenLength = 43;
std::string RandomToken();
// Random bytes as lowercase hex (2 characters a byte).
std::string RandomHex(std::size_t bytes);
// What is kept of a token: its BLAKE2b-256 digest, 64 hex characters. A
// token is 256 random bits, so a fast hash suffices (no password hashing).
std::string TokenDigest(std::string_view token);
// True when text is exactly digits 0-9 and letters a-f, count characters.
bool IsLowerHex(std::string_view text, std::size_t count);
bool IsTokenText(std::string_view text);

// Reads a file that only the server's user may read. Nothing when it does
// not exist. Raises Exception, naming the file and the fix, when group or
// others may read or write it, or it cannot be read.
std::string ReadPrivateFile(const std::string& path, bool* exists);
// Replaces it atomically with mode 0600.
void WritePrivateFile(const std::string& path, std::string_view bytes);

// A text for a log line or a message from what a peer sent: control bytes
// escaped, cut after max bytes (at a character), so that it cannot forge
// a line or fill the log.
std::string Printable(std::string_view text, std::size_t max = 64);
