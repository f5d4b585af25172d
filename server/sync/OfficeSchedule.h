#pragma once
// The office's schedule as the server keeps it: a data file in yotei.dat's
// format (code page 932, CR LF), and beside it a journal of the changes made
// since the data file was last written.
//
// Every change is appended to the journal and synced to disk before it is
// applied (and before any client hears of it), so after a kill or a power
// cut Open() comes back with every change that was passed on. From time to
// time, and at a clean stop, Fold() writes the data file whole (atomically)
// and starts a new journal. The journal's first line names the data it
// belongs to (its size and a hash); before a fold writes the data file, the
// journal is marked with what the data file will hold. So a journal left by
// a fold that was cut off after the data was written is replayed from its
// mark on (nothing twice), and one that belongs to no version of the data
// file (the data restored or damaged after it was written) is never
// discarded: Open refuses it unless told what to do. A last record cut off by
// a crash was never synced, never passed on, and is dropped; a record in the
// middle that does not read stops Open.
#include <cstdint>
#include <optional>
#include <sys/types.h>
#include <string>
#include <vector>

#include "net/SyncProtocol.h"
#include "platform/base/Exception.h"
#include "schedule/ScheduleStore.h"

// What Open does with a journal that belongs to no version of the data file.
enum class TJournalMismatch {
    Refuse,         // raise EJournalMismatch, touching nothing
    Replay,         // set it aside under a dated name, and apply what of it applies
    StartFromData,  // set it aside under a dated name, and start from the data file alone
};

// The journal does not belong to the data file; nothing was changed.
class EJournalMismatch : public Exception {
public:
    EJournalMismatch(const std::string& message, std::string journal)
        : Exception(message), Journal(std::move(journal)) {}
    std::string Journal;
};

class TOfficeSchedule {
public:
    explicit TOfficeSchedule(std::string dataFile);
    ~TOfficeSchedule();
    TOfficeSchedule(const TOfficeSchedule&) = delete;
    TOfficeSchedule& operator=(const TOfficeSchedule&) = delete;

    // Takes the schedule's lock (DATA.lock), loads the data file (none yet:
    // an empty schedule) and replays its journal, then keeps the journal open
    // for changes. Raises Exception with a message for the operator when
    // another server keeps it, a file cannot be read or written, the data
    // file is a folder, or a record in the middle of the journal does not
    // read; EJournalMismatch as above. Answers notes for the operator (a
    // journal set aside, what of it was replayed).
    std::vector<std::string> Open(TJournalMismatch mismatch = TJournalMismatch::Refuse);
    // Seeds an empty schedule from a schedule file and folds it. Raises
    // Exception when the schedule already holds lines, or the file cannot be read.
    void Import(const std::string& file);

    // One change, durable before it is applied. Raises Exception (nothing
    // changes) when the journal cannot be written.
    //  - Add appends its line.
    //  - Delete removes the first line equal (SameText) to its line; a line
    //    that is not there is no change (and not journalled).
    //  - Replace removes the first line equal to Old, if there is one, and
    //    appends Line: a modify, as one change.
    // Answers what the change did, or nothing when it changed nothing.
    struct TApplied {
        TSyncChange Change;        // as made: Delete and Replace carry the line removed
        int RemovedPosition = -1;  // its list position before it went, or -1
    };
    std::optional<TApplied> Apply(const TSyncChange& change);
    // Several changes, durable together (one sync), then applied in order,
    // each to the schedule as the ones before it left it.
    std::vector<std::optional<TApplied>> ApplyAll(const std::vector<TSyncChange>& changes);
    void Add(const std::string& entryLine) { Apply({TSyncChange::Add, entryLine, {}}); }
    void Delete(const std::string& entryLine) { Apply({TSyncChange::Delete, entryLine, {}}); }

    // Writes the data file whole and starts a new journal. Raises Exception
    // when it cannot; the changes stay in the journal, which goes on taking
    // new ones, and a later Fold may try again.
    void Fold();
    int ChangesSinceFold() const { return FChanges; }

    const TScheduleStore& Store() const { return FStore; }
    // Changes since Open, counted on for as long as the keeper lives: what a
    // reader built from Store() is current while this stays the same.
    uint64_t Generation() const { return FGeneration; }
    const std::string& DataFile() const { return FDataFile; }
    std::string JournalFile() const { return FDataFile + ".journal"; }

private:
    // Appends whole lines and syncs them once; changes count toward the fold.
    void Append(const std::vector<std::string>& lines, bool changes = true);
    // Makes a change of the journal; answers what it did.
    std::optional<TApplied> Make(const TSyncChange& change);
    // A new journal for the data file as it now is (whose base line is given).
    void StartJournal(const std::string& base);
    // Takes the journal that is now at JournalFile() for appending, unless it
    // is the one already open.
    void TakeJournalOnDisk();
    // Renames the journal aside under a dated name; answers that name.
    std::string SetJournalAside();

    std::string FDataFile;
    TScheduleStore FStore;
    int FJournal = -1;
    int FLock = -1;          // held for the keeper's whole life
    off_t FJournalSize = 0;  // bytes of whole records
    int FChanges = 0;
    int FRemovedPosition = -1;  // the list position of the last line removed
    uint64_t FGeneration = 0;
};
