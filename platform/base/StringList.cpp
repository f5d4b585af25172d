/*
 * Implements the list's editing, search and text input and output over a vector of lines. Every
 * change goes through Changed, which either calls OnChange at once or, while BeginUpdate calls are
 * unmatched, only records that a change is pending so the outermost EndUpdate notifies once.
 * Assigning from another list copies its lines but keeps this list's own handler.
 */
#include "platform/base/StringList.h"

#include "platform/base/Files.h"
#include "platform/base/Sjis.h"

#include <stdexcept>

void TStringList::Changed() {
    if (FUpdateCount > 0) {
        FPending = true;
        return;
    }
    if (OnChange)
        OnChange();
}

void TStringList::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored, so the count never goes negative.
    // Only the outermost EndUpdate notifies, and only if something changed since the first
    // BeginUpdate.
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FPending) {
        FPending = false;
        Changed();
    }
}

int TStringList::Add(std::string line) {
    FLines.push_back(std::move(line));
    Changed();
    return Count() - 1;
}

// An index equal to Count() is allowed and appends the line.
void TStringList::Insert(int index, std::string line) {
    if (index < 0 || index > Count())
        throw std::out_of_range("TStringList::Insert");
    FLines.insert(FLines.begin() + index, std::move(line));
    Changed();
}

void TStringList::Delete(int index) {
    if (index < 0 || index >= Count())
        throw std::out_of_range("TStringList::Delete");
    FLines.erase(FLines.begin() + index);
    Changed();
}

void TStringList::Put(int index, std::string line) {
    // at() throws std::out_of_range for a bad index before Changed runs, so no notification goes
    // out.
    FLines.at(index) = std::move(line);
    Changed();
}

void TStringList::Clear() {
    // Clearing a list that is already empty sends no notification.
    if (FLines.empty())
        return;
    FLines.clear();
    Changed();
}

void TStringList::Assign(const TStringList& other) {
    // Self-assignment leaves the lines alone and sends no notification.
    if (&other == this)
        return;
    Assign(other.FLines);
}

void TStringList::Assign(std::vector<std::string> lines) {
    FLines = std::move(lines);
    Changed();
}

int TStringList::IndexOf(std::string_view s) const {
    // This is a linear search from the top. For example, lines {"abc", "ABC"} and s "Abc" give 0.
    for (int i = 0; i < Count(); ++i)
        if (SameText(FLines[i], s))
            return i;
    return -1;
}

std::string TStringList::Text() const {
    std::string out;
    for (const auto& line : FLines) {
        out += line;
        // Every line gets CR LF, the last one included. An empty list gives an empty string.
        out += "\r\n";
    }
    return out;
}

void TStringList::SetText(std::string_view text) { Assign(SplitLines(text)); }

void TStringList::LoadFromFile(const std::string& path) { SetText(ReadWholeFile(path)); }

void TStringList::SaveToFile(const std::string& path) const { WriteFileAtomic(path, Text()); }
