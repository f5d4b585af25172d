/*
 * Converts between yotei.dat store lines and the list lines shown for them, and checks texts
 * against what a line can hold. A list line joins store fields 1, 3, 4 and 7 with 年, 月 and 日 in
 * code page 932. SplitListLine cuts it back apart at fixed byte positions. That only works because
 * the year has four digits and each of those characters takes two bytes, so 年 fills bytes 5-6, 月
 * bytes 9-10 and 日 bytes 13-14.
 */
#include "schedule/EntryLine.h"

#include "calendar/DayRules.h"
#include "platform/base/Exception.h"
#include "platform/base/Sjis.h"
#include "platform/base/SysUtils.h"

namespace {

const std::string& Nen() {
    static const std::string s = Sjis(u8"年");
    return s;
}
const std::string& Gatsu() {
    static const std::string s = Sjis(u8"月");
    return s;
}
const std::string& Nichi() {
    static const std::string s = Sjis(u8"日");
    return s;
}

std::string TwoDigits(int n) {
    std::string s = IntToStr(n);
    return s.size() < 2 ? "0" + s : s;
}

// Bytes from 1-based position `from`, at most `count`, as much as there is.
std::string Bytes(std::string_view s, std::size_t from, std::size_t count) {
    // `from` counts from 1. A start past the end gives an empty string. For example, a 12-byte
    // line cut from byte 15 has no text.
    return from - 1 < s.size() ? std::string(s.substr(from - 1, count)) : std::string();
}

}  // namespace

std::string MakeEntryLine(int32_t year, int month, int day, std::string_view text) {
    const std::string y = IntToStr(year);
    // The year is written twice, as both ends of a day rule. For example, (2001, 4, 5, "[x]")
    // gives 2001,2001,04,05,,,[x].
    return y + "," + y + "," + TwoDigits(month) + "," + TwoDigits(day) + ",,,[" + std::string(text) + "]";
}

std::optional<std::string> ListLineOf(std::string_view storeLine) {
    const auto f = CommaTextSplit(storeLine);
    if (f.size() < 7)
        return std::nullopt;
    return ListLineOfFields(f);
}

std::string ListLineOfFields(const std::vector<std::string>& f) {
    std::string line;
    // The extra 6 bytes are the three two-byte characters.
    line.reserve(f[0].size() + f[2].size() + f[3].size() + f[6].size() + 6);
    line.append(f[0]).append(Nen()).append(f[2]).append(Gatsu()).append(f[3]).append(Nichi()).append(f[6]);
    return line;
}

std::vector<std::string> ListLinesOf(const std::vector<std::string>& storeLines) {
    std::vector<std::string> lines;
    for (const auto& line : storeLines)
        if (auto l = ListLineOf(line))
            lines.push_back(std::move(*l));
    return lines;
}

TListLineParts SplitListLine(std::string_view listLine) {
    // For example, 2001年04月05日[山田年休] cuts into 2001, 04, 05 and [山田年休].
    return {Bytes(listLine, 1, 4), Bytes(listLine, 7, 2), Bytes(listLine, 11, 2),
            Bytes(listLine, 15, ListTextMaxBytes)};
}

std::string EntryLineOfListLine(std::string_view listLine) {
    const TListLineParts p = SplitListLine(listLine);
    return p.Year + "," + p.Year + "," + p.Month + "," + p.Day + ",,," + p.Text;
}

int FindEntryOfListLine(const TStringList& store, std::string_view listLine) {
    return store.IndexOf(EntryLineOfListLine(listLine));
}

TCivilDate ListLineDate(std::string_view listLine) {
    const TListLineParts p = SplitListLine(listLine);
    return {StrToInt(p.Year), StrToInt(p.Month), StrToInt(p.Day)};
}

std::string ListLineContent(std::string_view listLine) {
    const std::string text = SplitListLine(listLine).Text;
    // This strips the brackets. A text shorter than two bytes gives an empty string.
    return text.size() < 2 ? std::string() : text.substr(1, text.size() - 2);
}

TEntryTextFault CheckEntryText(std::string_view text) {
    for (const char c : text) {
        if (c == ',')
            return TEntryTextFault::Comma;
        // The comma-text split ends a field at any byte up to the blank; a
        // line break would also split the file line.
        if (static_cast<unsigned char>(c) <= 0x20)
            return TEntryTextFault::Blank;
    }
    // The 2 counts the brackets. A 253-byte text is the longest that fits.
    if (text.size() + 2 > ListTextMaxBytes)
        return TEntryTextFault::TooLong;
    return TEntryTextFault::None;
}

std::size_t FittingBytes(std::string_view sjis, std::size_t most) {
    std::size_t at = 0;
    while (at < sjis.size() && at + CharLength(sjis, at) <= most) at += CharLength(sjis, at);
    return at;
}

std::string WithFullWidthBlanks(std::string_view utf8) {
    std::string text;
    text.reserve(utf8.size());
    for (const char c : utf8) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == ',')
            text += "\xEF\xBC\x8C";  // U+FF0C
        else if (u <= 0x20 || u == 0x7F)
            text += "\xE3\x80\x80";  // U+3000
        else
            text.push_back(c);
    }
    return text;
}

std::optional<std::size_t> FirstCharWithoutSjis(std::string_view utf8) {
    for (std::size_t at = 0; at < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[at]);
        // The lead byte decides the character's length. A character cut off by the end of the
        // text, or one with no exact code page 932 form, gives its own offset.
        const std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        if (at + length > utf8.size() || !SjisExact(utf8.substr(at, length))) return at;
        at += length;
    }
    return std::nullopt;
}

std::optional<TUnreadableLine> FirstUnreadableLine(const std::vector<std::string>& storeLines) {
    TDayList items;
    for (std::size_t i = 0; i < storeLines.size(); ++i) {
        try {
            // Lines are parsed one at a time, so the index of the line that throws is known. The
            // items collected here are not used.
            ParseDayList(std::vector<std::string>{storeLines[i]}, items);
        } catch (const EConvertError& e) {
            return TUnreadableLine{static_cast<int>(i), e.Message()};
        }
    }
    return std::nullopt;
}

std::string UnreadableLineText(const TUnreadableLine& bad) {
    // The message counts lines from 1, the way an editor shows them.
    return "yotei.dat の " + IntToStr(bad.Index + 1) + " 行目を読めません（" + bad.Message +
           "）。\nこの行はカレンダーに表示されません。ほかの予定はすべて表示され、予定一覧とファイルには全ての行が残ります。";
}
