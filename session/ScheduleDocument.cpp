#include "session/ScheduleDocument.h"

#include <functional>
#include <utility>

#include "platform/base/DateTime.h"
#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "session/Backups.h"

std::string NulLineText(std::string_view file, int index) {
    if (index < 0) return {};
    // A NUL byte is damage (a text editor or a disk fault): the line is kept
    // byte for byte, and the user is told where it is.
    return std::string(file) + " の " + std::to_string(index + 1) +
           " 行目に NUL 文字があります（ファイルが壊れているかもしれません）。行はそのまま残します。";
}

TScheduleDocument::TScheduleDocument(std::string scheduleFile, QObject* parent)
    : QObject(parent), FFileName(std::move(scheduleFile)) {
    FStore.OnChange = [this](const TScheduleChange& change) { emit storeChanged(change); };
}

TScheduleDocument::~TScheduleDocument() { FStore.OnChange = nullptr; }

std::string TScheduleDocument::Load() {
    std::string problems;
    auto tell = [&](const std::string& text) {
        if (text.empty()) return;
        if (!problems.empty()) problems += "\n\n";
        problems += text;
    };
    try {
        std::optional<TUnreadableLine> bad;
        if (!TakeEarlyLoad(bad)) bad = FStore.LoadFromFile(FFileName);
        if (bad) tell(UnreadableLineText(*bad));
        tell(NulLineText(ExtractFileName(FFileName), FStore.FirstLineWithNul()));
    } catch (const Exception& e) {
        tell(e.Message());
    }
    return problems;
}

void TScheduleDocument::BeginLoad() {
    FEarlyLoad = std::async(std::launch::async, [file = FFileName] {
        TEarlyLoad read{std::make_unique<TScheduleStore>(), std::nullopt};
        read.Unreadable = read.Store->LoadFromFile(file);
        return read;
    });
}

bool TScheduleDocument::TakeEarlyLoad(std::optional<TUnreadableLine>& unreadable) {
    if (!FEarlyLoad.valid()) return false;
    TEarlyLoad read;
    try {
        read = FEarlyLoad.get();
    } catch (...) {
        // Read again here, where the error is reported as at any load.
        return false;
    }
    if (!FStore.TakeLoaded(std::move(*read.Store))) return false;
    unreadable = std::move(read.Unreadable);
    return true;
}

void TScheduleDocument::Save() { FStore.SaveToFile(FFileName); }

void TScheduleDocument::KeepBackup() { KeepDatedBackup(FFileName, ClockNow()); }

bool TScheduleDocument::Record(const TScheduleEdit& edit) {
    if (!FHistory.Done(edit, FStore)) return false;
    emit historyChanged();
    return true;
}

TScheduleDocument::TStepTaken TScheduleDocument::TakeStep(bool undo, bool onItsWay) {
    TStepTaken taken;
    const TUndoHistory::TStep* step = undo ? FHistory.NextUndo() : FHistory.NextRedo();
    if (!step) return taken;
    taken.Refusal = StepRefusal(FStore, *step, undo, onItsWay);
    if (!taken.Refusal.empty()) return taken;
    taken.Taken = true;
    taken.Edit = undo ? InverseEdit(step->Edit) : step->Edit;
    taken.Report = {undo ? TEditReport::Undone : TEditReport::Redone, step->Edit};
    taken.Serial = step->Serial;
    if (undo)
        FHistory.Undone(FStore);
    else
        FHistory.Redone(FStore);
    emit historyChanged();
    return taken;
}

void TScheduleDocument::ClearHistory() {
    FHistory.Clear();
    emit historyChanged();
}

void TScheduleDocument::MakeAndSave(const TScheduleEdit& edit, bool stepRecorded) {
    // Should the save fail, the store goes back to what the file still
    // holds: the screen never shows as saved what a restart would not find.
    // One new entry is the last line and simply goes again; any other edit
    // keeps the lines before it.
    const bool oneAdded = edit.IsAdd();
    std::vector<std::string> before;
    if (!oneAdded) before = FStore.Lines();
    ApplyEdit(FStore, edit);
    try {
        // Saved even when a removed line was not there: the file is the store.
        Save();
    } catch (const Exception& e) {
        if (oneAdded)
            FStore.Delete(FStore.Count() - 1);
        else
            FStore.Assign(std::move(before));
        if (stepRecorded) {
            FHistory.Revert();
            emit historyChanged();
        }
        throw EFCreateError("予定を保存できなかったため、" + EditSummary(edit) + "を取り消しました。\n\n" + e.Message());
    }
}

void TScheduleDocument::ApplyReceived(const TScheduleEdit& edit) { ApplyEdit(FStore, edit); }

void TScheduleDocument::ApplyReceivedBatch(const std::vector<TScheduleEdit>& edits) {
    if (edits.size() <= 1) {
        if (!edits.empty()) ApplyEdit(FStore, edits.front());
        return;
    }
    // The views hear of the batch once, as a new schedule, also when it
    // stops half-way: each change on its own would redraw every calendar.
    struct Quiet {
        TScheduleStore& Store;
        std::function<void(const TScheduleChange&)> Notify;
        explicit Quiet(TScheduleStore& store) : Store(store), Notify(std::exchange(store.OnChange, nullptr)) {}
        ~Quiet() {
            Store.OnChange = std::move(Notify);
            if (Store.OnChange) Store.OnChange(TScheduleChange{});
        }
    } quiet(FStore);
    for (const TScheduleEdit& edit : edits) ApplyEdit(FStore, edit);
}

void TScheduleDocument::ReplaceWithReceived(std::vector<std::string> lines) { FStore.Assign(std::move(lines)); }
