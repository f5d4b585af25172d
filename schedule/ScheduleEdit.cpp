#include "schedule/ScheduleEdit.h"

#include <utility>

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
    if (edit.Added.size() == 1) {
        store.Add(edit.Added.front());
    } else if (!edit.Added.empty()) {
        std::vector<std::string> lines = store.Lines();
        lines.insert(lines.end(), edit.Added.begin(), edit.Added.end());
        store.Assign(std::move(lines));
    }
    return found;
}
