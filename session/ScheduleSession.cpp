/*
 * Sends the user's edits either straight to the document, made and saved at once when working
 * locally, or to the server through the sync, recorded and awaited until the server's change comes
 * back. Begin runs before each choice of mode; CanEdit gates Submit, Undo and Redo, and the last
 * two share TakeStep.
 */
#include "session/ScheduleSession.h"

#include <limits>
#include <utility>

#include "net/ServerLink.h"
#include "net/SyncProtocol.h"
#include "schedule/Import.h"

TScheduleSession::TScheduleSession(std::string scheduleFile, QObject* parent)
    : QObject(parent), FDocument(std::move(scheduleFile)), FSync(FDocument) {}

TScheduleSession::~TScheduleSession() = default;

void TScheduleSession::Begin(bool local) {
    // The connection, its numbering and its reconnects start anew, and what
    // was done before is not taken back against another schedule.
    const bool anew = FStarted && !(local && FLocal);
    FSync.Restart(anew);
    if (anew) FDocument.ClearHistory();
    FLocal = local;
    FStarted = true;
}

void TScheduleSession::WorkLocally() {
    Begin(true);
    emit modeChanged();
}

void TScheduleSession::Connect(const std::string& host, const std::string& port) {
    Begin(false);
    FSync.Connect(host, port);
    emit modeChanged();
}

void TScheduleSession::Disconnect() {
    if (!FLocal) FSync.Disconnect();
}

bool TScheduleSession::CanEdit() const { return FLocal || FSync.CanChange(); }

std::size_t TScheduleSession::MostAddedAtOnce() const {
    // Locally nothing limits how many lines one import adds.
    if (FLocal) return std::numeric_limits<std::size_t>::max();
    // A server of the older kind refuses what one sender sends beyond its
    // burst, so a larger import would come in only in part.
    return FSync.Link().ServerKeepsSchedule() ? kMaxBatch : kImportMostToServer;
}

TScheduleEditor::TOutcome TScheduleSession::Submit(const TScheduleEdit& edit) {
    if (!CanEdit()) return TOutcome::NotNow;
    // Recorded before it is made, so a save that fails can take the step back (MakeAndSave's
    // stepRecorded).
    const bool step = FDocument.Record(edit);
    if (FLocal) {
        FDocument.MakeAndSave(edit, step);
        if (step) emit editMade({TEditReport::Done, edit});
        return TOutcome::Applied;
    }
    // Said once the server's change for it is back.
    if (step) FSync.Await({TEditReport::Done, edit}, FDocument.History().NextUndo()->Serial, edit);
    return FSync.Send(edit) ? TOutcome::Sent : TOutcome::NotNow;
}

std::string TScheduleSession::NextUndoSummary() const {
    const TUndoHistory::TStep* step = FDocument.History().NextUndo();
    return step ? EditSummary(step->Edit) : std::string();
}

std::string TScheduleSession::NextRedoSummary() const {
    const TUndoHistory::TStep* step = FDocument.History().NextRedo();
    return step ? EditSummary(step->Edit) : std::string();
}

TScheduleEditor::TUndoOutcome TScheduleSession::Undo() { return TakeStep(true); }

TScheduleEditor::TUndoOutcome TScheduleSession::Redo() { return TakeStep(false); }

TScheduleEditor::TUndoOutcome TScheduleSession::TakeStep(bool undo) {
    const TUndoHistory::TStep* step = undo ? FDocument.History().NextUndo() : FDocument.History().NextRedo();
    TUndoOutcome out{TOutcome::NotNow, {}, step ? EditSummary(step->Edit) : std::string()};
    if (!step || !CanEdit()) return out;
    // Only a connection waits for its changes: a step whose change is not back yet reaches the
    // document as onItsWay.
    const bool onItsWay = !FLocal && FSync.Awaits(step->Serial);
    const TScheduleDocument::TStepTaken taken = FDocument.TakeStep(undo, onItsWay);
    out.Refusal = taken.Refusal;
    if (!taken.Taken) return out;
    if (FLocal) {
        // True, since TakeStep has just moved the step: a save that fails moves it back.
        FDocument.MakeAndSave(taken.Edit, true);
        emit editMade(taken.Report);
        out.Outcome = TOutcome::Applied;
        return out;
    }
    FSync.Await(taken.Report, taken.Serial, taken.Edit);
    out.Outcome = FSync.Send(taken.Edit) ? TOutcome::Sent : TOutcome::NotNow;
    return out;
}
