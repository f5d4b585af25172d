/*
 * Applies the synced protocol's records from our server to the store, and sends the program's
 * edits as requests. Received cuts the bytes into lines and offers each one to the log-in step
 * first; otherwise it parses and applies it. HELLO sets the server run, W and its L lines bring
 * the whole schedule, and Y puts the link in step. Each numbered change waits in a pending list
 * until the read ends or the batch timer fires; Flush then applies the batch and saves it. A
 * record out of the expected order makes Drop flush what is in and tell the link it is out of
 * step.
 */
#include "net/SyncedLink.h"

#include <QTimer>
#include <algorithm>
#include <optional>

#include "net/Messages.h"
#include "net/ServerLink.h"
#include "net/TCPClient.h"
#include "platform/base/Exception.h"
#include "platform/base/Sjis.h"
#include "schedule/EntryLine.h"
#include "schedule/ScheduleStore.h"

namespace {

// Turns a refusal word into a message. "rate" and "disk" have texts of their own, account refusals
// come from AccountRefusalText, and any other word is quoted inside a general refusal text.
std::string RefusedText(const std::string& why) {
    if (why == "rate")
        return "サーバーが変更を受け付けませんでした。短い間に変更が多すぎます。少し待ってからもう一度お試しください。";
    if (why == "disk")
        return "サーバーが変更を保存できなかったため、受け付けられませんでした。サーバーの管理者にお知らせください。";
    if (const std::string text = AccountRefusalText(why); !text.empty()) return text;
    return "サーバーが変更を受け付けませんでした（" + why + "）。";
}

std::string ChangeStatusText(const TSyncChange& change) {
    auto list = [](const std::string& line) {
        const std::optional<std::string> l = ListLineOf(line);
        return l ? SjisToUtf8(*l) : std::string();
    };
    // A replace is shown with old and new list forms only when both lines have one. Otherwise it
    // falls back to the older message text, as an add of the new line.
    if (change.Kind == TSyncChange::Replace && !list(change.Old).empty() && !list(change.Line).empty())
        return "予定データが更新されました（修正: " + list(change.Old) + " → " + list(change.Line) + "）";
    TReceivedMessage m;
    m.Kind = change.Kind == TSyncChange::Delete ? TMessageKind::Delete : TMessageKind::Add;
    m.EntryLine = change.Line;
    return UpdatedStatusText(m);
}

TScheduleEdit EditOf(const TSyncChange& c) {
    switch (c.Kind) {
    case TSyncChange::Add: return TScheduleEdit::Add(c.Line);
    case TSyncChange::Delete: return TScheduleEdit::Remove(c.Line);
    case TSyncChange::Replace: break;
    }
    // Replace leaves the switch, so every kind reaches a return.
    return TScheduleEdit::Replace(c.Old, c.Line);
}

}  // namespace

// The batch timer is a single-shot child of the socket named ReceiveBatch, so each start flushes
// once.
TSyncedLink::TSyncedLink(TServerLink& link, TLinkHost& host, TTCPClient& client, TSyncPosition& position)
    : FLink(link), FHost(host), FClient(client), FPosition(position), FLines(kMaxHeldLine),
      FBatch(new QTimer(&client)) {
    FBatch->setObjectName(QStringLiteral("ReceiveBatch"));
    FBatch->setSingleShot(true);
    QObject::connect(FBatch, &QTimer::timeout, [this] {
        try {
            Flush();
        } catch (const std::exception& e) {
            // The store took the batch only in part: the whole schedule again.
            FLink.Unusable(e);
        }
    });
}

TSyncedLink::~TSyncedLink() {
    try {
        // Pending changes are applied and saved before the link goes.
        Flush();
    } catch (...) {
        // Going anyway; the next connection brings the schedule again.
    }
    delete FBatch;
}

bool TSyncedLink::Speaking() const { return FLink.State() == TServerLink::TState::Synced; }

void TSyncedLink::Received(std::string_view data) {
    for (const std::string& line : FLines.Feed(data)) {
        // TLS, the log-in and the history have a step of their own.
        std::string why;
        // Lines longer than kMaxRecordLine never reach the log-in step.
        const TLogInStep::TTake taken =
            line.size() > kMaxRecordLine ? TLogInStep::TTake::NotMine : FLink.LogIn().Take(line, why);
        if (taken == TLogInStep::TTake::Taken) continue;
        if (taken == TLogInStep::TTake::Refuse) {
            FLink.Refuse(why);
            return;
        }
        // An overlong L line inside a whole schedule is counted and skipped. Any other overlong
        // line asks for the whole schedule again.
        if (line.size() > kMaxRecordLine) {
            if (!LeaveOut(line)) Drop(true);
        } else if (const std::optional<TSyncRecord> record = ParseRecord(line)) {
            try {
                // A store error on one record is reported, and the read goes on with the next
                // line.
                Apply(*record);
            } catch (const Exception& e) {
                FHost.ReceiveFailed(e.Message());
            }
        } else {
            Drop(true);
        }
        // Once a Drop or a refusal has taken the link out of the Synced state, the rest of this
        // read is ignored.
        if (!Speaking()) return;
    }
    // A line that outgrew the splitter cannot be recovered from, so the whole schedule is asked
    // for again.
    if (FLines.Overflow) {
        Drop(true);
        return;
    }
    EndOfRead();
}

void TSyncedLink::Closed() { Flush(); }

void TSyncedLink::EndOfRead() {
    // With nothing to apply and nothing unsaved, there is nothing to flush.
    if (FPending.empty() && !FDirty) return;
    // More bytes waiting: the batch grows, up to a second (an overdue timer
    // counts, should the reads leave it no turn).
    if (FClient.DataWaiting() && FClient.State() == TTCPClient::TState::Connected &&
        (!FBatch->isActive() || FBatch->remainingTime() > 0)) {
        // The timer is started once and not restarted by later reads, so a batch waits at most
        // kBatchMs. When no more bytes wait, or the timer is overdue, the batch goes at once.
        if (!FBatch->isActive()) FBatch->start(kBatchMs);
        return;
    }
    Flush();
}

void TSyncedLink::Flush() {
    FBatch->stop();
    ApplyPending();
    if (!FDirty) return;
    // FDirty is cleared before the save, so a save that throws is reported once and not retried by
    // the next flush.
    FDirty = false;
    try {
        FHost.SaveSchedule();
    } catch (const Exception& e) {
        FHost.ReceiveFailed(e.Message());
    }
}

void TSyncedLink::ApplyPending() {
    if (FPending.empty()) return;
    // Taken out first: a batch that fails half-way is not applied twice.
    const std::vector<TSyncChange> changes = std::exchange(FPending, {});
    std::vector<TScheduleEdit> edits;
    edits.reserve(changes.size());
    for (const TSyncChange& c : changes) edits.push_back(EditOf(c));
    // Set before the store is touched. If ApplyReceivedBatch throws, FDirty stays true and a later
    // flush still saves what was applied.
    FDirty = true;
    FHost.ApplyReceivedBatch(edits);
    // Status lines appear only once the link is in step, not for the changes of a catch-up.
    if (FInStep)
        FHost.ShowStatus(changes.size() == 1 ? ChangeStatusText(changes.front())
                                             : "予定データが更新されました（" + std::to_string(changes.size()) + " 件）");
    for (const TSyncChange& c : changes) {
        // Deleted lines are not checked. Each added or new line is checked, and a problem with one
        // is reported without stopping the rest.
        if (c.Kind == TSyncChange::Delete) continue;
        try {
            CheckReceivedLine(c.Line);
        } catch (const Exception& e) {
            FHost.ReceiveFailed(e.Message());
        }
    }
}

void TSyncedLink::Drop(bool wholeAgain) {
    // FPosition already counts the queued changes, so flushing first brings the store up to that
    // position before the reconnect asks from it.
    Flush();
    // A second Drop after the link has left Synced only flushes.
    if (Speaking()) FLink.OutOfStep(wholeAgain);
}

bool TSyncedLink::LeaveOut(std::string_view line) {
    // Only L lines inside an announced whole schedule can be left out. FWholeLeft still counts
    // them, so the schedule completes when its count is reached.
    if (FWholeLeft == 0 || !line.starts_with("L ")) return false;
    ++FLeftOut;
    if (--FWholeLeft == 0) FinishWhole();
    return true;
}

void TSyncedLink::Apply(const TSyncRecord& r) {
    // While a whole schedule is arriving only L records may come; anything else asks for it again.
    if (FWholeLeft > 0 && r.Kind != TSyncRecord::Line) {
        Drop(true);
        return;
    }
    // Changes wait for their batch; anything else comes after them.
    if (r.Kind != TSyncRecord::Changed) ApplyPending();
    switch (r.Kind) {
    case TSyncRecord::Hello:
        // Another run of the server: this copy is no position in it until its
        // schedule is in (a connection cut before that, or refused for its
        // certificate, must ask for the whole schedule again).
        if (r.Text != FPosition.Epoch) FPosition = {};
        FHelloEpoch = r.Text;
        // Any HELLO marks the server as one of ours, so a later close leads to a reconnect.
        FLink.FServerOfOurs = true;
        return;
    case TSyncRecord::Whole:
        if (r.Count > kMaxWholeLines) {
            Drop(true);
            return;
        }
        // The position becomes the hello's epoch and the W's seq; the changes that follow the
        // schedule count from that seq.
        FPosition.Epoch = FHelloEpoch;
        FPosition.Seq = r.Seq;
        FWhole.clear();
        // Room for what has come, not for what is announced.
        FWhole.reserve(std::min<std::size_t>(r.Count, 4096));
        FWholeLeft = r.Count;
        FLeftOut = 0;
        // An announced count of 0 finishes at once as an empty schedule, which replaces a
        // non-empty store.
        if (FWholeLeft == 0) FinishWhole();
        return;
    case TSyncRecord::Line:
        if (FWholeLeft == 0) {
            Drop(true);
            return;
        }
        FWhole.push_back(r.Text);
        if (--FWholeLeft == 0) FinishWhole();
        return;
    case TSyncRecord::InStep:
        // Y must name the last seq applied. A mismatch means records were missed, so the whole
        // schedule is asked for.
        if (r.Seq != FPosition.Seq) {
            Drop(true);
            return;
        }
        FInStep = true;
        FLink.InStep();
        return;
    case TSyncRecord::Refused:
        FHost.ReceiveFailed(RefusedText(r.Text));
        return;
    case TSyncRecord::Changed:
        break;
    }
    // With the position at 41, change 42 is queued and the position moves to 42. A change 44
    // arriving next makes Drop(false) ask for what follows 42.
    if (r.Seq != FPosition.Seq + 1) {
        // A change missed: ask for what came after the last one applied.
        Drop(false);
        return;
    }
    FPosition.Seq = r.Seq;
    // FPosition moves when a change is queued, before the store takes it; Flush closes that gap.
    FPending.push_back(r.Change);
}

void TSyncedLink::FinishWhole() {
    std::vector<std::string> lines = std::move(FWhole);
    FWhole.clear();
    if (FLeftOut > 0)
        FHost.ReceiveFailed("サーバーの予定のうち " + std::to_string(FLeftOut) + " 行は長すぎるため受け取りませんでした（1 行 " +
                            std::to_string(kMaxRecordLine - 2) + " バイトまで）。");
    const TScheduleStore& store = FHost.Schedule();
    bool same = lines.size() == static_cast<std::size_t>(store.Count());
    for (std::size_t i = 0; same && i < lines.size(); ++i) same = lines[i] == store.Strings(static_cast<int>(i));
    // An identical schedule changes nothing: no backup, no save and no status.
    if (same) return;
    // A non-empty store is kept as a backup before it is replaced.
    if (store.Count() > 0) FHost.KeepBackup();
    FHost.ReplaceWithReceived(std::move(lines));
    FDirty = true;
    // Only the first unreadable line is reported.
    if (auto bad = store.FirstUnreadable())
        FHost.ReceiveFailed("サーバーの予定「" + SjisToUtf8(store.Strings(bad->Index)) + "」を読めません（" +
                            bad->Message + "）。カレンダーには表示されません。");
}

void TSyncedLink::Send(const TScheduleEdit& edit) {
    if (edit.IsReplace()) {
        // A replace goes as one R request: the first added line is the new line and the first
        // removed line the old one.
        FClient.SendText(RequestRecord({TSyncChange::Replace, edit.Added.front(), edit.Removed.front()}));
        return;
    }
    std::vector<TSyncChange> changes;
    // Deletes go before adds in the request, and an edit with neither sends nothing.
    for (const std::string& line : edit.Removed) changes.push_back({TSyncChange::Delete, line, {}});
    for (const std::string& line : edit.Added) changes.push_back({TSyncChange::Add, line, {}});
    // More than one: one request, one change of the sender's for its limits.
    if (changes.size() == 1)
        FClient.SendText(RequestRecord(changes.front()));
    else if (!changes.empty())
        FClient.SendText(BatchRecord(changes));
}
