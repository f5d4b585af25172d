// DATA.history: every record that reads, appended to a history, reads back
// the same; a history opened for appending takes a record and reads it back
// as the next number.
#include "fuzz/FuzzTarget.h"
#include "platform/base/Exception.h"
#include "server/office/History.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

uint32_t Fnv1a(std::string_view text) {
    uint32_t hash = 2166136261u;
    for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
    return hash;
}

// The input with the check of each line of eight fields made right, so the
// fields behind the check are reached too.
std::string WithChecks(std::string_view text) {
    std::string out;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        std::string line(text.substr(start, end - start));
        const std::size_t tab = line.rfind('\t');
        if (tab != std::string::npos && std::count(line.begin(), line.end(), '\t') == 7) {
            char check[9];
            std::snprintf(check, sizeof check, "%08x", Fnv1a(std::string_view(line).substr(0, tab)));
            line = line.substr(0, tab + 1) + check;
        }
        out += line;
        if (!last) out += '\n';
        start = end + 1;
    }
    return out;
}

}  // namespace

KURALO_FUZZ_TARGET(history) {
    if (input.empty()) return;
    const bool fix = input[0] & 1;
    input.remove_prefix(1);
    const std::string path = kuralo_fuzz::ScratchFile("data.history", fix ? WithChecks(input) : std::string(input));

    THistory::TRead read;
    try {
        read = THistory::Read(path);
    } catch (const Exception&) {
        return;
    }
    const std::string copy = kuralo_fuzz::ScratchFolder() + "/copy.history";
    ::unlink(copy.c_str());
    {
        THistory history(copy);
        history.Open();
        std::vector<THistoryRecord> records = read.Records;
        history.Append(records);
    }
    const THistory::TRead again = THistory::Read(copy);
    FUZZ_CHECK(again.Damage.empty());
    FUZZ_CHECK(again.Records.size() == read.Records.size());
    for (std::size_t i = 0; i < again.Records.size(); ++i) {
        THistoryRecord expected = read.Records[i];
        expected.Number = i + 1;
        FUZZ_CHECK(again.Records[i] == expected);
    }

    THistory history(path);
    try {
        history.Open();
    } catch (const Exception&) {
        return;
    }
    std::vector<THistoryRecord> one{{0, 1'800'000'000'000, {TWho::Account, "yamada"}, THistoryOp::Add, "", "line"}};
    const uint64_t last = history.LastNumber();
    try {
        history.Append(one);
    } catch (const Exception&) {
        return;  // numbers used up: refused, nothing written
    }
    FUZZ_CHECK(one[0].Number == last + 1);
    const THistory::TRead after = THistory::Read(path);
    FUZZ_CHECK(!after.Records.empty() && after.Records.back() == one[0]);
}
