// The comma text of day-rule and entry lines: join and split are inverses.
#include "calendar/DayRules.h"
#include "fuzz/FuzzTarget.h"

#include <vector>

KURALO_FUZZ_TARGET(comma_text) {
    // The line as a file or a message brings it: split, joined and split
    // again it reads the same.
    const std::vector<std::string> fields = CommaTextSplit(input);
    FUZZ_CHECK(CommaTextSplit(CommaTextJoin(fields)) == fields);

    // Any fields (a NUL ends a line, so none holds one): the first byte
    // separates them in the input.
    if (input.empty()) return;
    const char separator = input[0];
    std::vector<std::string> chosen(1);
    for (char c : input.substr(1)) {
        if (c == separator) chosen.emplace_back();
        else if (c != '\0') chosen.back().push_back(c);
    }
    FUZZ_CHECK(CommaTextSplit(CommaTextJoin(chosen)) == chosen);
}
