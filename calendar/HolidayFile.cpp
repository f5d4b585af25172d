/*
 * Reads a holiday list file and keeps each line that ParseDayList accepts, building one message
 * for the user about any lines it rejects. A missing file gives DefaultHolidayLines with no
 * message, and an unreadable file gives DefaultHolidayLines with a message. HolidayFileText joins
 * kept lines back into file bytes.
 */
#include "calendar/HolidayFile.h"

#include "calendar/DayRules.h"
#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/base/SysUtils.h"

THolidayLines LoadHolidayLines(const std::string& Path) {
    THolidayLines result;
    if (!FileExists(Path)) {
        result.Lines = DefaultHolidayLines();
        return result;
    }
    std::string text;
    try {
        text = ReadWholeFile(Path);
    } catch (const Exception& e) {
        result.Lines = DefaultHolidayLines();
        result.Error = std::string(kHolidayFileName) + " を読めません（" + e.Message() +
                       "）。\n組み込みの祝日を使います。";
        return result;
    }
    // Each line is parsed on its own into a scratch list, so a bad line drops only itself. The
    // result keeps the raw line text, not the parsed items. Only the first failure is named, with
    // its 1-based line number, and the others are only counted.
    int bad = 0;
    TDayList items;
    const auto lines = SplitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        try {
            ParseDayList(std::vector<std::string>{lines[i]}, items);
            result.Lines.push_back(lines[i]);
        } catch (const EConvertError& e) {
            if (bad++ == 0)
                result.Error = std::string(kHolidayFileName) + " の " + IntToStr(static_cast<long long>(i) + 1) +
                               " 行目を読めません（" + e.Message() + "）。";
        }
    }
    if (bad > 1)
        result.Error += "\nほかにも読めない行が " + IntToStr(bad - 1) + " 行あります。";
    if (bad > 0)
        result.Error += "\n読めない行を除いた祝日を使います。";
    return result;
}

std::string HolidayFileText(const std::vector<std::string>& Lines) {
    std::string text;
    for (const auto& line : Lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}
