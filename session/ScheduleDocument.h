#pragma once
// The desk's schedule document: the store and its file (yotei.dat), the
// threaded read at the start, the dated backups and the user's steps to undo.
// It knows nothing of the server nor of the status line: it reports what
// changed, and whoever made an edit says what it was.
#include <QObject>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "schedule/ScheduleEdit.h"
#include "schedule/ScheduleStore.h"
#include "schedule/UndoHistory.h"

// One of the user's own edits, made (local work) or back from the server:
// what the status line tells of it.
struct TEditReport {
    enum TKind { Done, Undone, Redone };
    TKind Kind = Done;
    // As the user made it: for an undo, the step's edit, not its inverse.
    TScheduleEdit Edit;
};

class TScheduleDocument : public QObject {
    Q_OBJECT
public:
    // `scheduleFile`: yotei.dat, which the store is read from and written to.
    explicit TScheduleDocument(std::string scheduleFile, QObject* parent = nullptr);
    ~TScheduleDocument() override;

    TScheduleStore& Store() { return FStore; }
    const TScheduleStore& Store() const { return FStore; }
    const std::string& FileName() const { return FFileName; }
    // Reads the file into the store; a missing file is an empty schedule.
    // Answers what the user should be told (UTF-8, empty when nothing): a
    // line the calendars cannot read, a NUL byte, a file that cannot be read.
    std::string Load();
    // Starts reading the file on a thread of its own, for the next Load to
    // take in: a program starting reads its schedule while its windows are
    // made. The file must not change in between.
    void BeginLoad();
    // Writes the store to the file, whole and atomically (EFCreateError).
    void Save();
    // Keeps the file as it is now as a dated backup (an Exception when it cannot).
    void KeepBackup();

    // ---- the user's steps ----
    const TUndoHistory& History() const { return FHistory; }
    // The user's edit, about to be made or sent: the next step back, when it
    // changes anything (true).
    bool Record(const TScheduleEdit& edit);
    // The next step back (undo) or again, about to be made or sent: moved to
    // the other side, unless there is none or the schedule has changed since
    // (the refusal, UTF-8), or `onItsWay` (the change that made it is not
    // back from the server yet).
    struct TStepTaken {
        bool Taken = false;
        std::string Refusal;
        TScheduleEdit Edit;   // what is to be made: for an undo, the inverse
        TEditReport Report;
        uint64_t Serial = 0;  // the step's
    };
    TStepTaken TakeStep(bool undo, bool onItsWay);
    void ClearHistory();

    // Local work: makes `edit` and saves. A save that fails leaves the store
    // as it was and, when `stepRecorded` (the Record or TakeStep just before
    // was for this edit), the steps too; then it raises EFCreateError saying
    // what was not kept and why.
    void MakeAndSave(const TScheduleEdit& edit, bool stepRecorded);

    // ---- changes the server made (network work), not yet saved ----
    void ApplyReceived(const TScheduleEdit& edit);
    // In order, as one change of the store: the views hear of it once.
    void ApplyReceivedBatch(const std::vector<TScheduleEdit>& edits);
    void ReplaceWithReceived(std::vector<std::string> lines);

signals:
    // Every change of the store, as it reports it: the views follow it.
    void storeChanged(const TScheduleChange& change);
    // What can be undone or redone has changed.
    void historyChanged();

private:
    // Takes in what BeginLoad read; false when there is nothing to take
    // (never begun, or the read failed: Load reads again and reports it).
    bool TakeEarlyLoad(std::optional<TUnreadableLine>& unreadable);

    std::string FFileName;
    TScheduleStore FStore;
    // The file as BeginLoad read it, until Load takes it.
    struct TEarlyLoad {
        std::unique_ptr<TScheduleStore> Store;
        std::optional<TUnreadableLine> Unreadable;
    };
    std::future<TEarlyLoad> FEarlyLoad;
    TUndoHistory FHistory;
};

// What to tell the user of a NUL byte in line `index` (from 0) of a file
// (UTF-8); empty when index is -1.
std::string NulLineText(std::string_view file, int index);
