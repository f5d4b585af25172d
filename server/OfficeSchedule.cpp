#include "server/OfficeSchedule.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/base/Sjis.h"

namespace {

// What a journal belongs to: the data's size and FNV-1a hash.
std::string BaseLine(const std::string& data) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : data) hash = (hash ^ c) * 1099511628211ull;
    char text[64];
    std::snprintf(text, sizeof text, "BASE %zu %016llx", data.size(), static_cast<unsigned long long>(hash));
    return text;
}

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
    throw Exception(what + " " + path + ": " + std::strerror(errno));
}

}  // namespace

TOfficeSchedule::TOfficeSchedule(std::string dataFile) : FDataFile(std::move(dataFile)) {
    FStore.OnChange = [this](const TScheduleChange& change) {
        if (change.Kind == TScheduleChange::ListRemoved) FRemovedPosition = change.ListPosition;
    };
}

TOfficeSchedule::~TOfficeSchedule() {
    if (FJournal >= 0) ::close(FJournal);
    if (FLock >= 0) ::close(FLock);
}

void TOfficeSchedule::Open() {
    // One keeper per schedule: a second server would fold the data and the
    // journal from under the first.
    const std::string lock = FDataFile + ".lock";
    FLock = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (FLock < 0) Fail("cannot open", lock);
    if (::flock(FLock, LOCK_EX | LOCK_NB) != 0)
        throw Exception("another kuralo-server keeps the schedule " + FDataFile + " (" + lock + " is locked)");
    std::string data;
    const bool haveData = FileExists(FDataFile);
    if (haveData) {
        data = ReadWholeFile(FDataFile);
        FStore.Assign(SplitLines(data));
    }
    const std::string journal = JournalFile();
    if (FileExists(journal)) {
        const std::string text = ReadWholeFile(journal);
        const std::vector<std::string> lines = SplitLines(text);
        // Only whole records: the last one may have been cut off by a crash.
        const std::size_t whole = text.empty() || text.back() == '\n' ? lines.size() : lines.size() - 1;
        if (!lines.empty() && lines.front() == BaseLine(data)) {
            for (std::size_t i = 1; i < whole; ++i) {
                if (const std::optional<TSyncChange> change = ParseRequest(lines[i])) Make(*change);
                ++FChanges;
            }
        }
    }
    // What was replayed goes into the data now, and a new journal begins;
    // a data file that already reads as the schedule writes it stands as it is
    // (the journal's first line names those very bytes).
    if (FChanges > 0 || !haveData || data != FStore.Text()) Fold();
    else StartJournal();
}

void TOfficeSchedule::Import(const std::string& file) {
    if (FStore.Count() > 0)
        throw Exception("the schedule " + FDataFile + " already holds " + std::to_string(FStore.Count()) +
                        " lines; --import only seeds an empty schedule");
    if (!FileExists(file)) throw Exception("cannot import " + file + ": no such file");
    FStore.Assign(SplitLines(ReadWholeFile(file)));
    ++FGeneration;
    Fold();
}

void TOfficeSchedule::StartJournal() {
    if (FJournal >= 0) ::close(FJournal);
    FJournal = -1;
    // The new journal replaces the old one whole: written, synced, renamed.
    WriteFileAtomic(JournalFile(), BaseLine(FStore.Text()) + "\n");
    FJournal = ::open(JournalFile().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (FJournal < 0) Fail("cannot open the journal", JournalFile());
    FJournalSize = ::lseek(FJournal, 0, SEEK_END);
    FChanges = 0;
}

void TOfficeSchedule::Fold() {
    FStore.SaveToFile(FDataFile);
    StartJournal();
}

void TOfficeSchedule::Append(const std::vector<std::string>& records) {
    std::string line;
    for (const std::string& record : records) line += record + "\n";
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(FJournal, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // What did reach the file is no whole record: cut it off again,
            // so that the next record starts a line of its own.
            const int saved = errno;
            [[maybe_unused]] const int cut = ::ftruncate(FJournal, FJournalSize);
            errno = saved;
            Fail("cannot write the journal", JournalFile());
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fdatasync(FJournal) != 0) {
        const int saved = errno;
        [[maybe_unused]] const int cut = ::ftruncate(FJournal, FJournalSize);
        errno = saved;
        Fail("cannot sync the journal", JournalFile());
    }
    FJournalSize += static_cast<off_t>(line.size());
    FChanges += static_cast<int>(records.size());
}

std::optional<TOfficeSchedule::TApplied> TOfficeSchedule::Apply(const TSyncChange& change) {
    return ApplyAll({change}).front();
}

std::vector<std::optional<TOfficeSchedule::TApplied>> TOfficeSchedule::ApplyAll(const std::vector<TSyncChange>& changes) {
    // A delete of a line that is not there is no change: not journalled.
    std::vector<bool> none;
    std::vector<std::string> records;
    for (const TSyncChange& change : changes) {
        none.push_back(change.Kind == TSyncChange::Delete && FStore.IndexOf(change.Line) < 0);
        if (none.back()) continue;
        records.push_back(RequestRecord(change));
        records.back().pop_back();  // the journal's records are the requests' lines
    }
    if (!records.empty()) Append(records);
    std::vector<std::optional<TApplied>> applied;
    for (std::size_t i = 0; i < changes.size(); ++i)
        applied.push_back(none[i] ? std::nullopt : Make(changes[i]));
    return applied;
}

std::optional<TOfficeSchedule::TApplied> TOfficeSchedule::Make(const TSyncChange& change) {
    TApplied applied{change, -1};
    if (change.Kind != TSyncChange::Add) {
        const std::string& gone = change.Kind == TSyncChange::Delete ? change.Line : change.Old;
        const int index = FStore.IndexOf(gone);
        if (index >= 0) {
            std::string& removed = change.Kind == TSyncChange::Delete ? applied.Change.Line : applied.Change.Old;
            removed = FStore.Strings(index);
            FRemovedPosition = -1;
            FStore.Delete(index);
            applied.RemovedPosition = FRemovedPosition;
        } else if (change.Kind == TSyncChange::Delete) {
            return std::nullopt;
        } else {
            // The line to replace went meanwhile: the new one still comes in.
            applied.Change = {TSyncChange::Add, change.Line, {}};
        }
    }
    if (change.Kind != TSyncChange::Delete) FStore.Add(change.Line);
    ++FGeneration;
    return applied;
}
