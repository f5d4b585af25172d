/*
 * Builds schedule edits and applies them to a store, removals first and then additions. It also
 * splits an entry's text into a known person's name and the content.
 */
#include "schedule/ScheduleEdit.h"

#include <utility>

#include "platform/base/Sjis.h"
#include "schedule/ScheduleStore.h"

TScheduleEdit TScheduleEdit::Add(std::string line) { return {{}, {std::move(line)}}; }

TScheduleEdit TScheduleEdit::Remove(std::string line) { return {{std::move(line)}, {}}; }

TScheduleEdit TScheduleEdit::Replace(std::string old, std::string line) {
    return {{std::move(old)}, {std::move(line)}};
}

TScheduleEdit TScheduleEdit::AddAll(std::vector<std::string> lines) { return {{}, std::move(lines)}; }

std::size_t ApplyEdit(TScheduleStore& store, const TScheduleEdit& edit) {
    std::size_t found = 0;
    for (const std::string& line : edit.Removed)
        if (store.RemoveEntryLine(line)) ++found;
    // A single line goes through Add as one insertion. Several lines rebuild the store through
    // Assign, which is one change.
    if (edit.Added.size() == 1) {
        store.Add(edit.Added.front());
    } else if (!edit.Added.empty()) {
        std::vector<std::string> lines = store.Lines();
        lines.insert(lines.end(), edit.Added.begin(), edit.Added.end());
        store.Assign(std::move(lines));
    }
    return found;
}

TPersonAndContent SplitPersonAndContent(const std::string& text, const std::vector<std::string>& names) {
    std::size_t best = 0;
    for (const std::string& name : names) {
        const std::size_t n = name.size();
        // Only names longer than the best so far count, so the longest wins. A name as long as the
        // text is skipped.
        if (n == 0 || n <= best || n >= text.size() || !SameText(std::string_view(text).substr(0, n), name)) continue;
        std::size_t at = 0;
        while (at < n) at += CharLength(text, at);
        if (at == n) best = n;
    }
    return {text.substr(0, best), text.substr(best)};
}
