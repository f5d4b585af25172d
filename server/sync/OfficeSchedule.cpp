#include "server/sync/OfficeSchedule.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

// A fold's mark in the journal: the data file it is about to write, named as
// a base line names it.
constexpr std::string_view kMark = "FOLD ";
std::string MarkLine(const std::string& base) { return std::string(kMark) + base.substr(5); }
bool IsMark(std::string_view line) { return line.starts_with(kMark); }

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
    throw Exception(what + " " + path + ": " + std::strerror(errno));
}

// The journal's whole records (LF ends each; a record holds no LF), and how
// many bytes they take: a last record without its LF was cut off.
struct TJournalText {
    std::vector<std::string> Lines;
    std::size_t WholeBytes = 0;
};
TJournalText ReadJournal(const std::string& path) {
    const std::string text = ReadWholeFile(path);
    TJournalText journal;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
        journal.Lines.push_back(text.substr(from, at - from));
    journal.WholeBytes = from;
    return journal;
}

std::string Stamp() {
    char text[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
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

std::vector<std::string> TOfficeSchedule::Open(TJournalMismatch mismatch) {
    if (DirectoryExists(FDataFile))
        throw Exception("the schedule " + FDataFile + " is a folder, not a file: name the schedule file in it, e.g. --data " +
                        PathJoin(FDataFile, "schedule.dat"));
    // One keeper per schedule: a second server would fold the data and the
    // journal from under the first.
    const std::string lock = FDataFile + ".lock";
    FLock = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (FLock < 0) Fail("cannot open", lock);
    if (::flock(FLock, LOCK_EX | LOCK_NB) != 0)
        throw Exception("another kuralo-server keeps the schedule " + FDataFile + " (" + lock + " is locked)");
    std::vector<std::string> notes;
    std::string data;
    const bool haveData = FileExists(FDataFile);
    if (haveData) {
        data = ReadWholeFile(FDataFile);
        FStore.Assign(SplitLines(data));
    }
    const std::string journal = JournalFile();
    if (FileExists(journal)) {
        const TJournalText text = ReadJournal(journal);
        const std::vector<std::string>& lines = text.Lines;
        // Where the data file stands in the journal: its first line, or the
        // last mark of a fold that wrote it.
        const std::string base = BaseLine(data);
        std::optional<std::size_t> from;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i == 0 || IsMark(lines[i])) {
                if (lines[i] == (i == 0 ? base : MarkLine(base))) from = i;
                continue;
            }
            if (!ParseRequest(lines[i]))
                throw Exception("the journal " + journal + " is damaged at line " + std::to_string(i + 1) + " (" +
                                std::to_string(lines[i].size()) +
                                " bytes that do not read as a change); nothing was changed. Repair or remove that "
                                "line (the changes after it are kept), then start the server again");
        }
        auto replay = [&](std::size_t after) {
            int applied = 0;
            for (std::size_t i = after + 1; i < lines.size(); ++i) {
                if (IsMark(lines[i])) continue;
                applied += Make(*ParseRequest(lines[i])).has_value();
                ++FChanges;
            }
            return applied;
        };
        if (from) {
            replay(*from);
            // Its whole records stay, and a fold marks them before the data changes.
            FJournal = ::open(journal.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if (FJournal < 0 || ::ftruncate(FJournal, static_cast<off_t>(text.WholeBytes)) != 0)
                Fail("cannot open the journal", journal);
            FJournalSize = static_cast<off_t>(text.WholeBytes);
        } else if (!lines.empty()) {
            if (mismatch == TJournalMismatch::Refuse)
                throw EJournalMismatch("the journal " + journal + " does not belong to the data file " + FDataFile +
                                           " (" + std::to_string(lines.size() - 1) +
                                           " records of changes made to another version of it: was it restored "
                                           "from a backup, or damaged after a crash?). Nothing was changed",
                                       journal);
            const std::string aside = SetJournalAside();
            notes.push_back("the journal " + journal + " did not belong to the data file " + FDataFile +
                            "; it is kept as " + aside);
            if (mismatch == TJournalMismatch::Replay) {
                const int applied = replay(0);
                notes.push_back("replayed its " + std::to_string(FChanges) + " changes over " + FDataFile + ": " +
                                std::to_string(applied) + " applied, " + std::to_string(FChanges - applied) +
                                " deleted lines that were not there");
            } else {
                notes.push_back("started from " + FDataFile + " alone, as --mismatched-journal data asks");
            }
        }
    }
    // What was replayed goes into the data now, and a new journal begins;
    // a data file that already reads as the schedule writes it stands as it is
    // (the journal's first line names those very bytes).
    if (FChanges > 0 || !haveData || data != FStore.Text()) Fold();
    else StartJournal(BaseLine(data));
    return notes;
}

std::string TOfficeSchedule::SetJournalAside() {
    const std::string stem = JournalFile() + ".unmatched-" + Stamp();
    std::string aside = stem;
    for (int n = 2; FileExists(aside) || DirectoryExists(aside); ++n) aside = stem + "-" + std::to_string(n);
    if (::rename(JournalFile().c_str(), aside.c_str()) != 0) Fail("cannot set aside the journal", JournalFile());
    SyncFolderOf(aside);
    return aside;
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

void TOfficeSchedule::StartJournal(const std::string& base) {
    // The new journal replaces the old one whole: written, synced, renamed.
    try {
        WriteFileAtomic(JournalFile(), base + "\n");
    } catch (const Exception&) {
        // Replaced or not, the journal on disk is the one to append to.
        TakeJournalOnDisk();
        throw;
    }
    TakeJournalOnDisk();
}

void TOfficeSchedule::TakeJournalOnDisk() {
    const int fd = ::open(JournalFile().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        // Which journal is on disk is not known: no change is kept until a
        // fold starts one again.
        const int saved = errno;
        if (FJournal >= 0) ::close(FJournal);
        FJournal = -1;
        errno = saved;
        Fail("cannot open the journal", JournalFile());
    }
    struct stat onDisk{}, kept{};
    if (FJournal >= 0 && ::fstat(fd, &onDisk) == 0 && ::fstat(FJournal, &kept) == 0 &&
        onDisk.st_dev == kept.st_dev && onDisk.st_ino == kept.st_ino) {
        ::close(fd);
        return;
    }
    if (FJournal >= 0) ::close(FJournal);
    FJournal = fd;
    FJournalSize = ::lseek(FJournal, 0, SEEK_END);
    FChanges = 0;
}

void TOfficeSchedule::Fold() {
    const std::string text = FStore.Text();
    const std::string base = BaseLine(text);
    // Before the data file changes, the journal says what it will hold: a
    // fold cut off after that is replayed from this mark on.
    if (FJournal >= 0) Append({MarkLine(base)}, false);
    WriteFileAtomic(FDataFile, text);
    StartJournal(base);
}

void TOfficeSchedule::Append(const std::vector<std::string>& records, bool changes) {
    if (FJournal < 0)
        throw Exception("the journal " + JournalFile() + " is not open: no change is kept until it is started again");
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
    if (changes) FChanges += static_cast<int>(records.size());
}

std::optional<TOfficeSchedule::TApplied> TOfficeSchedule::Apply(const TSyncChange& change) {
    return ApplyAll({change}).front();
}

std::vector<std::optional<TOfficeSchedule::TApplied>> TOfficeSchedule::ApplyAll(const std::vector<TSyncChange>& changes) {
    // A delete of a line that is not there is no change: not journalled. A
    // line one of the changes before it adds is there by its turn.
    std::vector<bool> none;
    std::vector<std::string> records;
    std::vector<const std::string*> added;
    for (const TSyncChange& change : changes) {
        const bool gone = change.Kind == TSyncChange::Delete && FStore.IndexOf(change.Line) < 0 &&
                          std::none_of(added.begin(), added.end(),
                                       [&](const std::string* line) { return SameText(*line, change.Line); });
        none.push_back(gone);
        if (gone) continue;
        if (change.Kind != TSyncChange::Delete) added.push_back(&change.Line);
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
