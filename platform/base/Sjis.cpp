#include "platform/base/Sjis.h"

#include <cerrno>
#include <iconv.h>

namespace {

// One converter of each direction per thread, opened once: opening one costs
// far more than converting a line, and a schedule converts many lines.
class TConverter {
public:
    TConverter(const char* to, const char* from) : FCd(iconv_open(to, from)) {}
    ~TConverter() {
        if (Open()) iconv_close(FCd);
    }
    TConverter(const TConverter&) = delete;
    TConverter& operator=(const TConverter&) = delete;
    bool Open() const { return FCd != reinterpret_cast<iconv_t>(-1); }
    // Back to the initial state, as a freshly opened one, for the next text.
    iconv_t Fresh() {
        iconv(FCd, nullptr, nullptr, nullptr, nullptr);
        return FCd;
    }

private:
    iconv_t FCd;
};

// The two directions the program converts: code page 932 to and from UTF-8.
iconv_t ConverterOf(const char* to) {
    thread_local TConverter toSjis("CP932", "UTF-8"), fromSjis("UTF-8", "CP932");
    TConverter& c = std::string_view(to) == "CP932" ? toSjis : fromSjis;
    return c.Open() ? c.Fresh() : reinterpret_cast<iconv_t>(-1);
}

// Converts with iconv, replacing what cannot be converted and going on.
std::string Convert(const char* to, const char* from, std::string_view in, std::string_view replacement) {
    iconv_t cd = ConverterOf(to);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string(in);
    std::string out;
    out.reserve(in.size() * 3 / 2 + 4);
    char buf[1024];
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    while (left > 0) {
        char* dst = buf;
        size_t room = sizeof buf;
        size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, dst - buf);
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL: skip one byte (a whole UTF-8 sequence when converting from UTF-8).
            size_t skip = 1;
            if (std::string_view(from) == "UTF-8") {
                unsigned char c = static_cast<unsigned char>(*src);
                skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            } else if (IsLeadByte(*src) && left >= 2) {
                skip = 2;
            }
            if (skip > left)
                skip = left;
            src += skip;
            left -= skip;
            out.append(replacement);
        }
    }
    return out;
}

// Folds one character (given as its code) for comparison: ASCII a-z -> A-Z,
// full-width ａ-ｚ (0x8281-0x829A) -> Ａ-Ｚ (0x8260-0x8279).
unsigned Fold(unsigned code) {
    if (code >= 'a' && code <= 'z')
        return code - 0x20;
    if (code >= 0x8281 && code <= 0x829A)
        return code - 0x21;
    return code;
}

}  // namespace

std::string Sjis(std::string_view utf8) { return Convert("CP932", "UTF-8", utf8, "?"); }

std::string Sjis(std::u8string_view utf8) {
    return Sjis(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

std::optional<std::string> SjisExact(std::string_view utf8) {
    iconv_t cd = ConverterOf("CP932");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string out;
    char buf[1024];
    char* src = const_cast<char*>(utf8.data());
    size_t left = utf8.size();
    bool ok = true;
    while (left > 0) {
        char* dst = buf;
        size_t room = sizeof buf;
        const size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, dst - buf);
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            ok = false;  // EILSEQ: no code or a broken sequence; EINVAL: cut off at the end
            break;
        }
    }
    if (!ok)
        return std::nullopt;
    return out;
}

std::string SjisToUtf8(std::string_view sjis) { return Convert("UTF-8", "CP932", sjis, "\xEF\xBF\xBD"); }

int CompareText(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        std::size_t la = CharLength(a, i), lb = CharLength(b, j);
        unsigned ca = la == 2 ? (static_cast<unsigned char>(a[i]) << 8) | static_cast<unsigned char>(a[i + 1])
                              : static_cast<unsigned char>(a[i]);
        unsigned cb = lb == 2 ? (static_cast<unsigned char>(b[j]) << 8) | static_cast<unsigned char>(b[j + 1])
                              : static_cast<unsigned char>(b[j]);
        ca = Fold(ca);
        cb = Fold(cb);
        if (ca != cb) {
            // Compare as the byte sequences would: first differing byte decides.
            unsigned char a0 = static_cast<unsigned char>(la == 2 ? ca >> 8 : ca);
            unsigned char b0 = static_cast<unsigned char>(lb == 2 ? cb >> 8 : cb);
            if (a0 != b0)
                return a0 < b0 ? -1 : 1;
            if (la != lb)
                return la < lb ? -1 : 1;
            return (ca & 0xFF) < (cb & 0xFF) ? -1 : 1;
        }
        i += la;
        j += lb;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

TTextKey CompareTextKey(std::string_view s) {
    unsigned char bytes[16] = {};
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size() && n < sizeof bytes;) {
        const std::size_t len = CharLength(s, i);
        unsigned code = len == 2 ? (static_cast<unsigned char>(s[i]) << 8) | static_cast<unsigned char>(s[i + 1])
                                 : static_cast<unsigned char>(s[i]);
        code = Fold(code);
        if (len == 2) bytes[n++] = static_cast<unsigned char>(code >> 8);
        if (n < sizeof bytes) bytes[n++] = static_cast<unsigned char>(code & 0xFF);
        i += len;
    }
    TTextKey key;
    for (int k = 0; k < 8; ++k) key.High = key.High << 8 | bytes[k];
    for (int k = 8; k < 16; ++k) key.Low = key.Low << 8 | bytes[k];
    return key;
}

uint64_t CompareTextHash(std::string_view s) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = CharLength(s, i);
        const unsigned code = Fold(len == 2 ? (static_cast<unsigned char>(s[i]) << 8) | static_cast<unsigned char>(s[i + 1])
                                            : static_cast<unsigned char>(s[i]));
        hash = (hash ^ code) * 0x100000001b3ull;
        i += len;
    }
    return hash;
}
