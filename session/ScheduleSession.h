#pragma once
// One schedule session: the one way in for every edit of the user, whatever
// the mode of work (local: made in the document and saved; network: sent by
// the sync client, and the document changes when the server's change comes
// back). It chooses the mode of work and holds the document and the sync
// client beside each other; the windows and the status presenter subscribe
// to their signals. No widgets: the program owns it for the whole run, so it
// outlives every window that shows its lines.
#include <QObject>
#include <string>

#include "schedule/ScheduleEdit.h"
#include "session/ScheduleDocument.h"
#include "session/SyncClient.h"

class TScheduleSession : public QObject, public TScheduleEditor {
    Q_OBJECT
public:
    // `scheduleFile`: yotei.dat, which the document is read from and written to.
    explicit TScheduleSession(std::string scheduleFile, QObject* parent = nullptr);
    ~TScheduleSession() override;

    TScheduleDocument& Document() { return FDocument; }
    const TScheduleDocument& Document() const { return FDocument; }
    TSyncClient& Sync() { return FSync; }
    const TSyncClient& Sync() const { return FSync; }
    // The document's store: what every view shows.
    TScheduleStore& Store() { return FDocument.Store(); }
    const TScheduleStore& Store() const { return FDocument.Store(); }
    const TScheduleStore& Schedule() const override { return FDocument.Store(); }

    // ---- the mode of work: chosen at the start, changed by new settings ----
    // Local work: edits are made and saved here.
    void WorkLocally();
    // Network work with the server at host and port (code page 932):
    // connecting starts now. A session that worked otherwise before leaves
    // that connection and its steps to undo behind.
    void Connect(const std::string& host, const std::string& port);
    // The connection ends (the program closes); nothing in local work.
    void Disconnect();
    bool Local() const override { return FLocal; }
    // A mode of work has been chosen.
    bool Started() const { return FStarted; }
    // Network work whose first connection could not be made: nothing is
    // connected, and nothing tries again until the settings say where.
    bool ConnectFailed() const { return !FLocal && FSync.ConnectFailed(); }

    // ---- edits ----
    bool CanEdit() const override;
    std::size_t MostAddedAtOnce() const override;
    // The user's edit: made, or sent, and the next step to undo. In local
    // work a save that fails takes the edit back out of the store and the
    // history, and raises EFCreateError.
    TOutcome Submit(const TScheduleEdit& edit) override;
    bool CanUndo() const override { return FDocument.History().NextUndo() != nullptr; }
    bool CanRedo() const override { return FDocument.History().NextRedo() != nullptr; }
    std::string NextUndoSummary() const override;
    std::string NextRedoSummary() const override;
    // Local work: made and saved (or, when the save fails, not made, as
    // Submit). Network work: a new change to the server.
    TUndoOutcome Undo() override;
    TUndoOutcome Redo() override;

signals:
    // The mode of work was chosen anew (Started, Local).
    void modeChanged();
    // The user's edit is made and saved (local work); in network work the
    // sync client's editBack says it once the server's change is back.
    void editMade(const TEditReport& report);

private:
    // A mode of work begins: what the one before held goes.
    void Begin(bool local);
    TUndoOutcome TakeStep(bool undo);

    TScheduleDocument FDocument;
    TSyncClient FSync;  // after the document, which it changes
    bool FLocal = false;
    bool FStarted = false;
};
