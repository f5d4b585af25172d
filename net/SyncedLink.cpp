#include "net/SyncedLink.h"

#include <optional>

#include "net/Messages.h"
#include "net/ServerLink.h"
#include "net/TCPClient.h"
#include "platform/base/Exception.h"
#include "platform/base/Sjis.h"
#include "schedule/EntryLine.h"
#include "schedule/ScheduleStore.h"

namespace {
// A line of the server's schedule may be anything a schedule file held.
constexpr std::size_t kMaxRecordLine = 16 * 1024 * 1024;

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
    return TScheduleEdit::Replace(c.Old, c.Line);
}

}  // namespace

TSyncedLink::TSyncedLink(TServerLink& link, TLinkHost& host, TTCPClient& client, TSyncPosition& position)
    : FLink(link), FHost(host), FClient(client), FPosition(position), FLines(kMaxRecordLine) {}

bool TSyncedLink::Speaking() const { return FLink.State() == TServerLink::TState::Synced; }

void TSyncedLink::Received(std::string_view data) {
    for (const std::string& line : FLines.Feed(data)) {
        // TLS, the log-in and the history have a step of their own.
        std::string why;
        const TLogInStep::TTake taken = FLink.LogIn().Take(line, why);
        if (taken == TLogInStep::TTake::Taken) continue;
        if (taken == TLogInStep::TTake::Refuse) {
            FLink.Refuse(why);
            break;
        }
        const std::optional<TSyncRecord> record = ParseRecord(line);
        if (!record) {
            FLink.OutOfStep(true);
            break;
        }
        try {
            Apply(*record);
        } catch (const Exception& e) {
            FHost.ReceiveFailed(e.Message());
        }
        if (!Speaking()) break;
    }
    if (Speaking() && FLines.Overflow) FLink.OutOfStep(true);
    if (FDirty) SaveNowOrLater();
}

void TSyncedLink::Closed() {
    if (FDirty) SaveNowOrLater();
}

void TSyncedLink::SaveNowOrLater() {
    // One save for all the records that are already here.
    if (FClient.DataWaiting() && FClient.State() == TTCPClient::TState::Connected) return;
    FDirty = false;
    try {
        FHost.SaveSchedule();
    } catch (const Exception& e) {
        FHost.ReceiveFailed(e.Message());
    }
}

void TSyncedLink::Apply(const TSyncRecord& r) {
    if (FWholeLeft > 0 && r.Kind != TSyncRecord::Line) {
        FLink.OutOfStep(true);
        return;
    }
    switch (r.Kind) {
    case TSyncRecord::Hello:
        // Another run of the server: this copy is no position in it until its
        // schedule is in (a connection cut before that, or refused for its
        // certificate, must ask for the whole schedule again).
        if (r.Text != FPosition.Epoch) FPosition = {};
        FHelloEpoch = r.Text;
        FLink.FServerOfOurs = true;
        return;
    case TSyncRecord::Whole:
        FPosition.Epoch = FHelloEpoch;
        FPosition.Seq = r.Seq;
        FWhole.clear();
        FWhole.reserve(r.Count);
        FWholeLeft = r.Count;
        if (FWholeLeft == 0) FinishWhole();
        return;
    case TSyncRecord::Line:
        if (FWholeLeft == 0) {
            FLink.OutOfStep(true);
            return;
        }
        FWhole.push_back(r.Text);
        if (--FWholeLeft == 0) FinishWhole();
        return;
    case TSyncRecord::InStep:
        if (r.Seq != FPosition.Seq) {
            FLink.OutOfStep(true);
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
    if (r.Seq != FPosition.Seq + 1) {
        // A change missed: ask for what came after the last one applied.
        FLink.OutOfStep(false);
        return;
    }
    FPosition.Seq = r.Seq;
    FHost.ApplyReceived(EditOf(r.Change));
    FDirty = true;
    if (FInStep) FHost.ShowStatus(ChangeStatusText(r.Change));
    if (r.Change.Kind != TSyncChange::Delete) CheckReceivedLine(r.Change.Line);
}

void TSyncedLink::FinishWhole() {
    std::vector<std::string> lines = std::move(FWhole);
    FWhole.clear();
    const TScheduleStore& store = FHost.Schedule();
    bool same = lines.size() == static_cast<std::size_t>(store.Count());
    for (std::size_t i = 0; same && i < lines.size(); ++i) same = lines[i] == store.Strings(static_cast<int>(i));
    if (same) return;
    if (store.Count() > 0) FHost.KeepBackup();
    FHost.ReplaceWithReceived(std::move(lines));
    FDirty = true;
    if (auto bad = store.FirstUnreadable())
        FHost.ReceiveFailed("サーバーの予定「" + SjisToUtf8(store.Strings(bad->Index)) + "」を読めません（" +
                            bad->Message + "）。カレンダーには表示されません。");
}

void TSyncedLink::Send(const TScheduleEdit& edit) {
    if (edit.IsReplace()) {
        FClient.SendText(RequestRecord({TSyncChange::Replace, edit.Added.front(), edit.Removed.front()}));
        return;
    }
    for (const std::string& line : edit.Removed) FClient.SendText(RequestRecord({TSyncChange::Delete, line, {}}));
    if (edit.Added.size() == 1)
        FClient.SendText(RequestRecord({TSyncChange::Add, edit.Added.front(), {}}));
    else if (!edit.Added.empty())
        FClient.SendText(BatchRecord(edit.Added));
}
