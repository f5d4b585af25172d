#include "schedule/ScheduleStore.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <thread>
#include <utility>

#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/base/Sjis.h"

struct TScheduleStore::TEntry {
    // What a walk over the list reads comes first: one cache line.
    uint64_t Id = 0;  // grows with the file order; never reused
    TTextKey ListKey;  // orders list lines that differ in their first bytes
    uint64_t ListHash = 0;  // CompareTextHash of the list line
    uint64_t LineHash = 0;
    std::string Line;
    std::string ListLine;
    bool HasListLine = false;
    bool IsRule = false;
    TBinaryDayListItem Rule;
};

namespace {

// The bytes before a line's fourth comma when they are only digits, signs and
// commas; SameText compares those byte for byte, so equal lines share them.
// Empty for any other line.
std::string_view DatePrefix(std::string_view line) {
    int commas = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ',') {
            if (++commas == 4) return line.substr(0, i);
        } else if (!((c >= '0' && c <= '9') || c == '-' || c == '+')) {
            return {};
        }
    }
    return {};
}

}  // namespace

TScheduleStore::TScheduleStore() = default;
TScheduleStore::~TScheduleStore() = default;

std::unique_ptr<TScheduleStore::TEntry> TScheduleStore::MakeEntry(std::string line, uint64_t id,
                                                                   TUnreadableList& unreadable) {
    auto entry = std::make_unique<TEntry>();
    entry->Id = id;
    const auto fields = CommaTextSplit(line);
    if (fields.size() >= 7) {
        entry->HasListLine = true;
        entry->ListLine = ListLineOfFields(fields);
        entry->ListKey = CompareTextKey(entry->ListLine);
        entry->ListHash = CompareTextHash(entry->ListLine);
    }
    try {
        entry->IsRule = ReadDayRule(fields, entry->Rule);
    } catch (const EConvertError& e) {
        // Each line is read on its own: one that does not read is left out of
        // the calendars (and reported), the lines after it all count.
        entry->IsRule = false;
        auto at = std::lower_bound(unreadable.begin(), unreadable.end(), id,
                                   [](const auto& item, uint64_t key) { return item.first < key; });
        unreadable.emplace(at, id, e.Message());
    }
    entry->LineHash = LineHash(line);
    entry->Line = std::move(line);
    return entry;
}

uint64_t TScheduleStore::LineHash(std::string_view line) {
    // Eight bytes at a time, then mixed so that every bit of the result
    // depends on every byte.
    uint64_t h = 0x9E3779B97F4A7C15ull ^ line.size();
    std::size_t i = 0;
    for (; i + 8 <= line.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, line.data() + i, 8);
        h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, line.data() + i, line.size() - i);
    h = (h ^ tail) * 0x94D049BB133111EBull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}

void TScheduleStore::Enter(TEntry& entry) {
    if (entry.IsRule) FRules.Add(entry.Id, entry.Rule);
    FTextSize += entry.Line.size() + 2;
}

void TScheduleStore::Leave(TEntry& entry) {
    if (entry.IsRule) FRules.Remove(entry.Id, entry.Rule);
    FTextSize -= entry.Line.size() + 2;
    auto bad = std::lower_bound(FUnreadable.begin(), FUnreadable.end(), entry.Id,
                                [](const auto& item, uint64_t id) { return item.first < id; });
    if (bad != FUnreadable.end() && bad->first == entry.Id) FUnreadable.erase(bad);
}

namespace {

// The list order: CompareText, then the file order.
struct TListOrder {
    template <class E>
    bool operator()(const E* a, const E* b) const {
        if (a->ListKey != b->ListKey) return a->ListKey < b->ListKey;
        const int c = a->ListLine == b->ListLine ? 0 : CompareText(a->ListLine, b->ListLine);
        return c != 0 ? c < 0 : a->Id < b->Id;
    }
};

}  // namespace

int TScheduleStore::SortedInsert(TEntry& entry) {
    auto at = std::upper_bound(FSorted.begin(), FSorted.end(), &entry, TListOrder());
    const int position = static_cast<int>(at - FSorted.begin());
    FSorted.insert(at, &entry);
    return position;
}

int TScheduleStore::SortedErase(const TEntry& entry) {
    auto at = std::lower_bound(FSorted.begin(), FSorted.end(), &entry, TListOrder());
    if (at == FSorted.end() || *at != &entry) return -1;
    const int position = static_cast<int>(at - FSorted.begin());
    FSorted.erase(at);
    return position;
}


void TScheduleStore::Notify(TScheduleChange change) {
    if (OnChange) OnChange(change);
}

std::optional<TUnreadableLine> TScheduleStore::Assign(std::vector<std::string> lines) {
    FRules.Clear();
    FTextSize = 0;
    FSorted.clear();
    FUnreadable.clear();
    FEntries.clear();
    // Each line is read on its own: a large file in two halves side by side
    // (a program's start waits for its schedule), then indexed in file order.
    const std::size_t count = lines.size();
    FEntries.resize(count);
    const uint64_t firstId = FNextId;
    auto read = [&](std::size_t from, std::size_t to, TUnreadableList& unreadable) {
        for (std::size_t i = from; i < to; ++i) FEntries[i] = MakeEntry(std::move(lines[i]), firstId + i, unreadable);
    };
    constexpr std::size_t kHalvesFrom = 20000;
    if (count >= kHalvesFrom && std::thread::hardware_concurrency() > 1) {
        TUnreadableList later;
        auto second = std::async(std::launch::async, read, count / 2, count, std::ref(later));
        read(0, count / 2, FUnreadable);
        second.get();
        FUnreadable.insert(FUnreadable.end(), std::make_move_iterator(later.begin()),
                           std::make_move_iterator(later.end()));
    } else {
        read(0, count, FUnreadable);
    }
    FNextId = firstId + count;
    for (auto& entry : FEntries) Enter(*entry);
    // Sorted by the keys alone, side by side, so that no line is read; the
    // sorts are stable, so equal lines keep the file order. Then each run of
    // equal keys by its whole lines, unless they are all the same.
    std::vector<std::pair<TTextKey, TEntry*>> keyed;
    keyed.reserve(FEntries.size());
    for (const auto& e : FEntries)
        if (e->HasListLine) keyed.emplace_back(e->ListKey, e.get());
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto run = keyed.begin(); run != keyed.end();) {
        auto end = run + 1;
        bool same = true;
        for (; end != keyed.end() && end->first == run->first; ++end)
            same = same && end->second->ListLine == run->second->ListLine;
        if (!same)
            std::stable_sort(run, end, [](const auto& a, const auto& b) {
                return CompareText(a.second->ListLine, b.second->ListLine) < 0;
            });
        run = end;
    }
    FSorted.reserve(keyed.size());
    for (const auto& k : keyed) FSorted.push_back(k.second);
    Notify(TScheduleChange{});
    return FirstUnreadable();
}

std::optional<TUnreadableLine> TScheduleStore::LoadFromFile(const std::string& path) {
    // A folder of the file's name would read as an empty schedule, and every save fail.
    if (DirectoryExists(path)) {
        Assign({});
        throw EFOpenError("ファイル " + path + " はフォルダなので、予定を読み書きできません。"
                          "そのフォルダの名前を変えるか別の場所へ移してから、もう一度起動してください。");
    }
    if (!FileExists(path)) return Assign({});
    std::vector<std::string> lines;
    try {
        lines = SplitLines(ReadWholeFile(path));  // the whole text goes before the lines are parsed
    } catch (...) {
        Assign({});
        throw;
    }
    return Assign(std::move(lines));
}

bool TScheduleStore::TakeLoaded(TScheduleStore&& loaded) {
    if (FNextId != 0) return false;
    // The entries move as they are: the rule index keeps their addresses.
    FEntries = std::move(loaded.FEntries);
    FSorted = std::move(loaded.FSorted);
    FRules = std::move(loaded.FRules);
    FNextId = std::exchange(loaded.FNextId, 0);
    FTextSize = std::exchange(loaded.FTextSize, 0);
    FUnreadable = std::move(loaded.FUnreadable);
    loaded.Assign({});
    Notify(TScheduleChange{});
    return true;
}

void TScheduleStore::SaveToFile(const std::string& path) const { WriteFileAtomic(path, Text()); }

int TScheduleStore::FirstLineWithNul() const {
    for (std::size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i]->Line.find('\0') != std::string::npos) return static_cast<int>(i);
    return -1;
}

std::string TScheduleStore::Text() const {
    std::string text(FTextSize, '\0');
    char* out = text.data();
    const std::size_t n = FEntries.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The entries and their lines lie all over the heap: ask for them ahead.
        if (i + 64 < n) __builtin_prefetch(FEntries[i + 64].get());
        if (i + 32 < n) __builtin_prefetch(FEntries[i + 32]->Line.data());
        const std::string& line = FEntries[i]->Line;
        out = std::copy(line.begin(), line.end(), out);
        *out++ = '\r';
        *out++ = '\n';
    }
    return text;
}

const std::string& TScheduleStore::Strings(int index) const { return FEntries.at(index)->Line; }

std::vector<std::string> TScheduleStore::Lines() const {
    std::vector<std::string> lines;
    lines.reserve(FEntries.size());
    for (const auto& e : FEntries) lines.push_back(e->Line);
    return lines;
}

template <class Visit>
void TScheduleStore::ForEachEqual(std::string_view entryLine, Visit&& visit) const {
    // A line equal to entryLine splits into the same fields, letters aside, so
    // its list line compares equal to entryLine's: the equal lines are among
    // the list lines equal to that one, found by halving.
    const auto fields = CommaTextSplit(entryLine);
    if (fields.size() >= 7) {
        TEntry probe;
        probe.ListLine = ListLineOfFields(fields);
        probe.ListKey = CompareTextKey(probe.ListLine);
        auto lineLess = [](const TEntry* a, const TEntry* b) {
            if (a->ListKey != b->ListKey) return a->ListKey < b->ListKey;
            return CompareText(a->ListLine, b->ListLine) < 0;
        };
        const auto [from, to] = std::equal_range(FSorted.begin(), FSorted.end(), &probe, lineLess);
        for (auto at = from; at != to; ++at)
            if (SameText((*at)->Line, entryLine) && !visit(**at)) return;
        return;
    }
    // An equal line has as many bytes (letters fold to letters of their own
    // width) and the same date fields byte for byte: those are compared first, and fast.
    const std::string_view prefix = DatePrefix(entryLine);
    const std::size_t n = FEntries.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 16 < n) __builtin_prefetch(FEntries[i + 16].get());
        if (i + 8 < n) __builtin_prefetch(FEntries[i + 8]->Line.data());
        const std::string& line = FEntries[i]->Line;
        if (line.size() != entryLine.size() || line.compare(0, prefix.size(), prefix) != 0) continue;
        if (SameText(line, entryLine) && !visit(*FEntries[i])) return;
    }
}

int TScheduleStore::IndexOf(std::string_view entryLine) const {
    const TEntry* first = nullptr;
    // Lines whose list lines compare equal lie in file order: the first one
    // found is the first in the file.
    ForEachEqual(entryLine, [&first](const TEntry& e) {
        first = &e;
        return false;
    });
    if (!first) return -1;
    auto at = std::lower_bound(FEntries.begin(), FEntries.end(), first->Id,
                               [](const std::unique_ptr<TEntry>& e, uint64_t id) { return e->Id < id; });
    return static_cast<int>(at - FEntries.begin());
}

int TScheduleStore::CountOf(std::string_view entryLine) const {
    int count = 0;
    ForEachEqual(entryLine, [&count](const TEntry&) {
        ++count;
        return true;
    });
    return count;
}

std::optional<TUnreadableLine> TScheduleStore::FirstUnreadable() const {
    if (FUnreadable.empty()) return std::nullopt;
    const auto& [id, message] = FUnreadable.front();
    auto at = std::lower_bound(FEntries.begin(), FEntries.end(), id,
                               [](const std::unique_ptr<TEntry>& e, uint64_t key) { return e->Id < key; });
    return TUnreadableLine{static_cast<int>(at - FEntries.begin()), message};
}

const std::string& TScheduleStore::ListLine(int position) const { return FSorted.at(position)->ListLine; }

int TScheduleStore::ListLowerBound(std::string_view text) const {
    const auto at = std::partition_point(FSorted.begin(), FSorted.end(),
                                         [&](const TEntry* e) { return CompareText(e->ListLine, text) < 0; });
    return static_cast<int>(at - FSorted.begin());
}

TScheduleStore::TListedEntry TScheduleStore::ListedEntry(int position) const {
    const TEntry* entry = FSorted.at(position);
    // A reader walks the whole list: the entries lie all over the heap.
    if (static_cast<std::size_t>(position) + 32 < FSorted.size()) __builtin_prefetch(FSorted[position + 32]);
    bool same = false;
    if (position > 0) {
        const TEntry* previous = FSorted[position - 1];
        same = previous->ListKey == entry->ListKey && previous->ListHash == entry->ListHash &&
               (previous->ListLine == entry->ListLine || SameText(previous->ListLine, entry->ListLine));
    }
    return {entry->Line, entry->LineHash, same};
}

int TScheduleStore::ListPositionOf(std::string_view entryLine) const {
    const int index = IndexOf(entryLine);
    if (index < 0 || !FEntries[index]->HasListLine) return -1;
    const TEntry* entry = FEntries[index].get();
    const auto at = std::lower_bound(FSorted.begin(), FSorted.end(), entry, TListOrder());
    return static_cast<int>(at - FSorted.begin());
}

std::vector<std::string> TScheduleStore::ListLines() const {
    std::vector<std::string> lines;
    lines.reserve(FSorted.size());
    for (const TEntry* e : FSorted) lines.push_back(e->ListLine);
    return lines;
}

int TScheduleStore::Add(std::string line) {
    FEntries.push_back(MakeEntry(std::move(line), FNextId++, FUnreadable));
    TEntry& entry = *FEntries.back();
    Enter(entry);
    const int position = entry.HasListLine ? SortedInsert(entry) : -1;
    Notify({position >= 0 ? TScheduleChange::ListInserted : TScheduleChange::RulesOnly, position, true,
            entry.IsRule ? std::optional(entry.Rule) : std::nullopt});
    return position;
}

bool TScheduleStore::Delete(int index) {
    if (index < 0 || index >= Count()) return false;
    std::unique_ptr<TEntry> entry = std::move(FEntries[index]);
    FEntries.erase(FEntries.begin() + index);
    const int position = entry->HasListLine ? SortedErase(*entry) : -1;
    Leave(*entry);
    Notify({position >= 0 ? TScheduleChange::ListRemoved : TScheduleChange::RulesOnly, position, true,
            entry->IsRule ? std::optional(entry->Rule) : std::nullopt});
    return true;
}

bool TScheduleStore::RemoveListLine(std::string_view listLine) {
    return Delete(IndexOf(EntryLineOfListLine(listLine)));
}

bool TScheduleStore::RemoveListPosition(int position) {
    if (position < 0 || position >= ListCount()) return false;
    // A copy: the removal may free the line.
    return RemoveListLine(std::string(ListLine(position)));
}

bool TScheduleStore::RemoveEntryLine(std::string_view entryLine) { return Delete(IndexOf(entryLine)); }

bool TScheduleStore::Replace(int index, std::string line) {
    if (index < 0 || index >= Count()) return false;
    std::unique_ptr<TEntry>& slot = FEntries[index];
    if (slot->HasListLine) SortedErase(*slot);
    Leave(*slot);
    // The place in the file, and so the id, stay.
    slot = MakeEntry(std::move(line), slot->Id, FUnreadable);
    Enter(*slot);
    if (slot->HasListLine) SortedInsert(*slot);
    Notify(TScheduleChange{});
    return true;
}
