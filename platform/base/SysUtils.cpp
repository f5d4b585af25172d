/*
 * Parses and formats integers and fills message patterns. StrToInt and StrToIntDef both try
 * ParseDecimal first. StrToIntDef then tries a "$" or "0x" hexadecimal form through ParseHex
 * before answering its default. StrToInt instead raises EConvertError, quoting the text converted
 * to UTF-8.
 */
#include "platform/base/SysUtils.h"

#include "platform/base/Exception.h"
#include "platform/base/Sjis.h"

#include <charconv>
#include <initializer_list>

namespace {

bool ParseDecimal(std::string_view text, int32_t& out) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Empty text or a lone sign is not a number.
    if (i == text.size())
        return false;
    // The value is accumulated in 64 bits so that 2147483648, the magnitude of INT32_MIN, fits
    // before the sign is applied.
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
        // Stopping just past 2^31 keeps long digit strings from overflowing the 64-bit value.
        // "2147483648" gets through here and is refused below unless it is negative.
        if (value > 2147483648LL)
            return false;
    }
    if (negative)
        value = -value;
    // After the sign the value lies in [-2147483648, 2147483648], so only +2147483648 is refused
    // here.
    if (value > INT32_MAX || value < INT32_MIN)
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

bool ParseHex(std::string_view digits, bool negative, int32_t& out) {
    // At most eight hex digits fit in 32 bits. A sign inside the digits makes from_chars fail on
    // an unsigned value.
    if (digits.empty() || digits.size() > 8)
        return false;
    uint32_t value = 0;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (ec != std::errc() || p != digits.data() + digits.size())
        return false;
    // The negation wraps modulo 2^32. "-$1" gives 0xFFFFFFFF, which is -1. "$FFFFFFFF" is also -1,
    // and "$80000000" is INT32_MIN.
    out = static_cast<int32_t>(negative ? 0u - value : value);
    return true;
}

}  // namespace

int32_t StrToInt(std::string_view text) {
    int32_t v;
    if (!ParseDecimal(text, v))
        throw EConvertError("'" + SjisToUtf8(text) + "' は整数ではありません");
    return v;
}

int32_t StrToIntDef(std::string_view text, int32_t def) {
    int32_t v;
    if (ParseDecimal(text, v))
        return v;
    bool negative = false;
    std::string_view t = text;
    // The sign comes before the prefix, so "-$10" gives -16.
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    if (t.size() > 1 && t[0] == '$' && ParseHex(t.substr(1), negative, v))
        return v;
    // The size test refuses a bare "0x" with no digits.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X') && ParseHex(t.substr(2), negative, v))
        return v;
    return def;
}

std::string IntToStr(long long value) { return std::to_string(value); }

std::string FormatMsg(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    auto it = args.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A "%s" with no argument left is copied as it stands, and surplus arguments are dropped.
        // For example, FormatMsg("%s-%s", {"a"}) gives "a-%s".
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' && it != args.end()) {
            out.append(*it++);
            // This skips the 's' of the placeholder just replaced.
            ++i;
        } else {
            out.push_back(pattern[i]);
        }
    }
    return out;
}
