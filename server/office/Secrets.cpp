/*
 * Wraps libsodium and POSIX calls for the secrets that accounts, sessions and feed addresses keep:
 * random tokens and hex, BLAKE2b digests of tokens, and files only their owner may read. Each
 * function that calls into libsodium first calls EnsureSodium, so none of them needs an earlier
 * setup call. ReadPrivateFile checks the type and mode of the file it actually opened before
 * reading it, and Printable turns peer text into one bounded log line.
 */
#include "server/office/Secrets.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/Exception.h"
#include "platform/base/Files.h"

void EnsureSodium() {
    // sodium_init returns 1 when libsodium is already initialised, which is no error; only a
    // negative result throws.
    if (::sodium_init() < 0) throw Exception("暗号ライブラリ (libsodium) を初期化できません");
}

std::string RandomToken() {
    EnsureSodium();
    unsigned char bytes[32];
    ::randombytes_buf(bytes, sizeof bytes);
    // The size includes the terminating NUL: 32 bytes give 43 characters plus 1.
    char text[sodium_base64_ENCODED_LEN(sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    ::sodium_bin2base64(text, sizeof text, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    ::sodium_memzero(bytes, sizeof bytes);
    // The byte and text buffers are zeroed before returning, so no copy of the secret stays on the
    // stack.
    std::string token(text);
    ::sodium_memzero(text, sizeof text);
    return token;
}

std::string RandomHex(std::size_t count) {
    EnsureSodium();
    std::string bytes(count, '\0');
    ::randombytes_buf(bytes.data(), count);
    // One byte more for the NUL that sodium_bin2hex writes, removed by pop_back: a count of 8
    // gives 17, then 16 characters.
    std::string hex(count * 2 + 1, '\0');
    ::sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(bytes.data()), count);
    hex.pop_back();
    return hex;
}

std::string TokenDigest(std::string_view token) {
    EnsureSodium();
    // crypto_generichash_BYTES is 32, giving 64 hex characters; no key is used.
    unsigned char digest[crypto_generichash_BYTES];
    ::crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                         nullptr, 0);
    char hex[sizeof digest * 2 + 1];
    ::sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

bool IsLowerHex(std::string_view text, std::size_t count) {
    if (text.size() != count) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool IsTokenText(std::string_view text) {
    // Checked before any digest is made, so malformed text costs nothing.
    if (text.size() != kTokenLength) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_'))
            return false;
    return true;
}

std::string ReadPrivateFile(const std::string& path, bool* exists) {
    *exists = false;
    // O_CLOEXEC keeps the descriptor from being inherited by child processes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is no error: exists stays false and the text is empty.
        if (errno == ENOENT) return {};
        throw Exception("ファイル " + path + " を読めません: " + std::strerror(errno));
    }
    struct stat st {};
    // fstat on the open descriptor checks the very file that will be read, not whatever the path
    // names later.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Exception("ファイル " + path + " は普通のファイルではありません");
    }
    // Password hashes and session digests are for the server's user alone:
    // refuse rather than go on with a file others could read or swap.
    if ((st.st_mode & 077) != 0) {
        ::close(fd);
        char mode[8];
        // Printed as four octal digits, e.g. 0644.
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        throw Exception("ファイル " + path + " は持ち主以外も読み書きできます (権限 " + mode +
                        ")。持ち主だけが読めるように「chmod 600 " + path + "」としてから、もう一度実行してください");
    }
    std::string data;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // errno is saved because close may change it.
            const int saved = errno;
            ::close(fd);
            throw Exception("ファイル " + path + " を読めません: " + std::strerror(saved));
        }
        if (n == 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    *exists = true;
    return data;
}

void WritePrivateFile(const std::string& path, std::string_view bytes) {
    WriteFileAtomic(path, bytes, 0600);
}

std::string Printable(std::string_view text, std::size_t max) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The check comes before each byte is added, so "..." is added only when input is left;
        // text of exactly max bytes comes back whole.
        if (out.size() >= max) {
            // Not in the middle of a UTF-8 character.
            while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
            if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
            return out + "...";
        }
        // The backslash is escaped too, so a literal "\x0a" sent by a peer shows as "\\x0a" and
        // cannot pass for an escaped newline.
        if (c < 0x20 || c == 0x7F || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, c == '\\' ? "\\\\" : "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
