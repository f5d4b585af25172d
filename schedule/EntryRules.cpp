#include "schedule/EntryRules.h"

#include <algorithm>

#include "platform/base/Sjis.h"
#include "schedule/EntryLine.h"

namespace {

// The longest person + content: a list line maps back 255 bytes, brackets included.
constexpr std::size_t kMostTextBytes = ListTextMaxBytes - 2;

// Half-width commas and blanks (and control characters) made full-width, one
// character for one. Trail bytes are never below 0x40, so they never match.
std::string NormalisedSjis(std::string_view sjis) {
    std::string text;
    text.reserve(sjis.size());
    for (std::size_t at = 0; at < sjis.size();) {
        const std::size_t length = CharLength(sjis, at);
        const unsigned char c = static_cast<unsigned char>(sjis[at]);
        if (length == 1 && c == ',')
            text += "\x81\x43";  // ，
        else if (length == 1 && (c <= 0x20 || c == 0x7F))
            text += "\x81\x40";  // 　
        else
            text.append(sjis.substr(at, length));
        at += length;
    }
    return text;
}

std::size_t Utf8Length(std::string_view utf8, std::size_t at) {
    const unsigned char c = static_cast<unsigned char>(utf8[at]);
    const std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    return std::min(length, utf8.size() - at);
}

// Characters in the first `bytes` bytes of a code page 932 text.
std::size_t SjisChars(std::string_view sjis, std::size_t bytes) {
    std::size_t chars = 0;
    for (std::size_t at = 0; at < bytes && at < sjis.size(); at += CharLength(sjis, at)) ++chars;
    return chars;
}

// The byte offset of the character numbered `chars` in a UTF-8 text.
std::size_t Utf8Offset(std::string_view utf8, std::size_t chars) {
    std::size_t at = 0;
    for (; chars > 0 && at < utf8.size(); --chars) at += Utf8Length(utf8, at);
    return at;
}

// The character to name in a message: a byte that is no UTF-8 is shown as U+FFFD.
std::string Shown(std::string_view character) {
    const unsigned char lead = static_cast<unsigned char>(character[0]);
    bool whole = lead < 0x80 || (lead >= 0xC2 && lead <= 0xF4 && character.size() == (lead >= 0xF0 ? 4u : lead >= 0xE0 ? 3u : 2u));
    for (std::size_t i = 1; whole && i < character.size(); ++i)
        whole = (static_cast<unsigned char>(character[i]) & 0xC0) == 0x80;
    return whole ? std::string(character) : std::string("\xEF\xBF\xBD");
}

TEntryFault Fault(TEntryRule rule, TEntryField field, std::size_t from, std::size_t length,
                  std::string_view character = {}) {
    return {rule, EntryRuleMessage(rule, character), field, from, length};
}

}  // namespace

std::string EntryRuleMessage(TEntryRule rule, std::string_view character) {
    switch (rule) {
    case TEntryRule::NoContent:
        return "内容が記述されてませんよ？";
    case TEntryRule::NotInShiftJis:
        return "「" + std::string(character) + "」は予定に使えない文字です。ほかの文字に書き換えてください。";
    case TEntryRule::TooLong:
        return "内容が長すぎます。選ばれた部分を削ってください（人と内容を合わせて、半角で " +
               std::to_string(kMostTextBytes) + " 文字、全角で " + std::to_string(kMostTextBytes / 2) + " 文字まで）。";
    }
    return {};
}

TEntryCheck CheckEntry(std::string_view person, std::string_view content) {
    TEntryCheck check{NormalisedSjis(person), NormalisedSjis(content), std::nullopt};
    const std::string& p = check.Person;
    const std::string& c = check.Content;
    if (c.empty()) {
        check.Fault = Fault(TEntryRule::NoContent, TEntryField::Content, 0, 0);
    } else if (p.size() + c.size() > kMostTextBytes) {
        // What does not fit is at fault: the end of the content, or of a
        // name that alone leaves no room for any content.
        if (p.size() >= kMostTextBytes) {
            const std::size_t fits = FittingBytes(p, kMostTextBytes - 1);
            check.Fault = Fault(TEntryRule::TooLong, TEntryField::Person, fits, p.size() - fits);
        } else {
            const std::size_t fits = FittingBytes(c, kMostTextBytes - p.size());
            check.Fault = Fault(TEntryRule::TooLong, TEntryField::Content, fits, c.size() - fits);
        }
    }
    return check;
}

TEntryCheck CheckTypedEntry(std::string_view person, std::string_view content) {
    TEntryCheck check{WithFullWidthBlanks(person), WithFullWidthBlanks(content), std::nullopt};
    if (check.Content.empty()) {
        check.Fault = Fault(TEntryRule::NoContent, TEntryField::Content, 0, 0);
        return check;
    }
    for (const TEntryField field : {TEntryField::Person, TEntryField::Content}) {
        const std::string& text = field == TEntryField::Person ? check.Person : check.Content;
        if (const std::optional<std::size_t> at = FirstCharWithoutSjis(text)) {
            const std::size_t length = Utf8Length(text, *at);
            check.Fault = Fault(TEntryRule::NotInShiftJis, field, *at, length, Shown(text.substr(*at, length)));
            return check;
        }
    }
    const std::string person932 = *SjisExact(check.Person);
    const std::string content932 = *SjisExact(check.Content);
    if (std::optional<TEntryFault> fault = CheckEntry(person932, content932).Fault) {
        // The same characters, counted in the typed bytes.
        const bool inPerson = fault->Field == TEntryField::Person;
        const std::string& sjis = inPerson ? person932 : content932;
        const std::string& utf8 = inPerson ? check.Person : check.Content;
        const std::size_t from = Utf8Offset(utf8, SjisChars(sjis, fault->From));
        const std::size_t to = Utf8Offset(utf8, SjisChars(sjis, fault->From + fault->Length));
        fault->From = from;
        fault->Length = to - from;
        check.Fault = std::move(fault);
    }
    return check;
}
