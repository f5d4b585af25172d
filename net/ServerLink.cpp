#include "net/ServerLink.h"

#include <QTimer>
#include <algorithm>
#include <exception>
#include <utility>

#include "net/Messages.h"
#include "net/SyncProtocol.h"
#include "platform/base/Exception.h"
#include "platform/base/Sjis.h"
#include "net/TCPClient.h"
#include "schedule/EntryLine.h"
#include "schedule/ScheduleStore.h"

namespace {
// How long the start of a message waits for its rest before it is taken as
// it is: the rest of one server write follows within milliseconds.
constexpr int kReceiveQuietMs = 150;
// How long the link waits for the answer to its hello: a server of the older
// kind that does not echo it says nothing at all.
constexpr int kHelloWaitMs = 3000;
constexpr int kMaxRetrySeconds = 30;
// A line of the server's schedule may be anything a schedule file held.
constexpr std::size_t kMaxRecordLine = 16 * 1024 * 1024;

// The older kind of server echoes every hello, ours and other programs':
// each echo ends with the hello's line end, and is no change.
std::string WithoutHelloEchoes(std::string data) {
    const std::string echo = "1," + std::string(kHelloPrefix);
    for (std::size_t at; (at = data.find(echo)) != std::string::npos;) {
        const std::size_t end = data.find('\n', at);
        data.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
    }
    return data;
}

std::string RefusedText(const std::string& why) {
    if (why == "rate")
        return "サーバーが変更を受け付けませんでした。短い間に変更が多すぎます。少し待ってからもう一度お試しください。";
    if (why == "disk")
        return "サーバーが変更を保存できなかったため、受け付けられませんでした。サーバーの管理者にお知らせください。";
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

}  // namespace

TServerLink::TServerLink(TScheduleStore& store, TLinkWindow& window)
    : FStore(store), FWindow(window), FQuiet(std::make_unique<QTimer>()), FHelloWait(std::make_unique<QTimer>()),
      FLines(std::make_unique<TLineSplitter>(kMaxRecordLine)), FRetry(std::make_unique<QTimer>()) {
    FQuiet->setSingleShot(true);
    QObject::connect(FQuiet.get(), &QTimer::timeout, [this] { Quiet(); });
    FHelloWait->setSingleShot(true);
    QObject::connect(FHelloWait.get(), &QTimer::timeout, [this] {
        // No answer: a server of the older kind that keeps our hello to itself.
        if (FMode != TMode::Hello) return;
        if (!FFirst.empty() && std::string_view("HELLO ").starts_with(FFirst)) {
            FHelloWait->start(kHelloWaitMs);  // the answer has begun
            return;
        }
        FMode = TMode::Older;
        FOlderByWaiting = true;
        ShowLoggedIn();
        if (!FFirst.empty()) Received(std::exchange(FFirst, std::string()));
    });
    FRetry->setSingleShot(true);
    QObject::connect(FRetry.get(), &QTimer::timeout, [this] {
        if (!FClient || FClient->State() != TTCPClient::TState::Idle) return;
        FWindow.ShowStatus("サーバーに再接続しています…");
        FClient->Open();
    });
}

TServerLink::~TServerLink() = default;

// Changes can go: who we are, in the status text.
void TServerLink::ShowLoggedIn() {
    if (FClient) FWindow.ShowStatus(LoginStatusText(FClient->PeerAddress(), FClient->LocalPort()));
}

void TServerLink::Connected() {
    FMode = TMode::Hello;
    FOlderByWaiting = false;
    FFirst.clear();
    FInStep = false;
    FWholeLeft = 0;
    FWhole.clear();
    FLines = std::make_unique<TLineSplitter>(kMaxRecordLine);
    FReceived = TMessageSplitter(TWireSide::Echoes);
    if (!FClient) return;
    FClient->SendText(HelloMessage(FEpoch, FSeq));
    FHelloWait->start(kHelloWaitMs);
}

void TServerLink::Received(const std::string& data) {
    if (FMode == TMode::Hello) {
        // Our server may echo a change or two in the older protocol before
        // it reads the hello; its answer then follows, and the schedule in
        // it holds those changes. A server of the older kind echoes the
        // hello itself, after what it sent before.
        FFirst += data;
        const std::size_t answer = FFirst.find("HELLO ");
        const bool older = FFirst.find(std::string("1,") + std::string(kHelloPrefix)) != std::string::npos;
        if (answer == std::string::npos && !older) return;
        FHelloWait->stop();
        std::string first = std::move(FFirst);
        FFirst.clear();
        if (answer != std::string::npos) {
            FMode = TMode::Synced;
            first.erase(0, answer);
        } else {
            FMode = TMode::Older;
            ShowLoggedIn();
        }
        Received(first);
        return;
    }
    // A busy server of our kind may answer after the wait.
    if (FMode == TMode::Older && FOlderByWaiting && data.rfind("HELLO ", 0) == 0) FMode = TMode::Synced;
    FOlderByWaiting = false;
    if (FMode == TMode::Synced) {
        ReceivedSynced(data);
        return;
    }
    ReceivedOlder(data);
}

void TServerLink::ReceivedOlder(const std::string& received) {
    const std::string data = WithoutHelloEchoes(received);
    if (data.empty()) return;
    std::vector<std::string> messages = FReceived.Feed(data);
    // Held bytes longer than any message are no message's start: as they came.
    if (FReceived.HeldSize() > 2 * static_cast<std::size_t>(TTCPClient::kMaxReceive))
        messages.push_back(FReceived.TakeHeld());
    if (FReceived.HeldSize() > 0) FQuiet->start(kReceiveQuietMs);
    else FQuiet->stop();
    ApplyReceived(messages);
}

bool TServerLink::Closed() {
    FQuiet->stop();
    FHelloWait->stop();
    if (FMode == TMode::Synced || FEverSynced) {
        if (FDirty) SaveNowOrLater();
        ScheduleReconnect();
        return true;
    }
    if (FReceived.HeldSize() > 0) ApplyReceived({FReceived.TakeHeld()});
    return false;
}

bool TServerLink::ConnectFailed() {
    if (!FEverSynced) return false;
    ScheduleReconnect();
    return true;
}

void TServerLink::ScheduleReconnect() {
    FInStep = false;
    FWindow.ShowStatus("サーバーとの接続が切れました。" + std::to_string(FRetryDelay) +
                       " 秒後に再接続します。再接続するまで予定の入力・修正・削除はできません。");
    FRetry->start(FRetryDelay * 1000);
    FRetryDelay = std::min(FRetryDelay * 2, kMaxRetrySeconds);
}

// The records fit together no more (a change missed, or one that does not
// read): start again from what the server has, from the last change applied
// or, when what came makes no sense, from its whole schedule.
void TServerLink::OutOfStep(bool wholeAgain) {
    if (wholeAgain) FEpoch.clear();
    if (!FClient) return;
    FClient->Close();
    FMode = TMode::Hello;  // nothing more of this connection is applied
    FInStep = false;
    FWindow.ShowStatus("サーバーと予定を合わせ直しています…");
    FRetry->start(0);
}

bool TServerLink::CanChange() const {
    if (!FClient || FClient->State() != TTCPClient::TState::Connected) return false;
    return FMode == TMode::Older || (FMode == TMode::Synced && FInStep);
}

void TServerLink::SaveNowOrLater() {
    // One save for all the records that are already here.
    if (FClient && FClient->DataWaiting() && FClient->State() == TTCPClient::TState::Connected) return;
    FDirty = false;
    try {
        FWindow.SaveSchedule();
    } catch (const Exception& e) {
        FWindow.ReceiveFailed(e.Message());
    }
}

void TServerLink::ReceivedSynced(std::string_view data) {
    FApplying = true;
    for (const std::string& line : FLines->Feed(data)) {
        const std::optional<TSyncRecord> record = ParseRecord(line);
        if (!record) {
            OutOfStep(true);
            break;
        }
        try {
            ApplyRecord(*record);
        } catch (const Exception& e) {
            FWindow.ReceiveFailed(e.Message());
        }
        if (FMode != TMode::Synced) break;  // out of step: the connection is gone
    }
    FApplying = false;
    if (FMode == TMode::Synced && FLines->Overflow) OutOfStep(true);
    if (FDirty) SaveNowOrLater();
}

void TServerLink::ApplyRecord(const TSyncRecord& r) {
    if (FWholeLeft > 0 && r.Kind != TSyncRecord::Line) {
        OutOfStep(true);
        return;
    }
    switch (r.Kind) {
    case TSyncRecord::Hello:
        if (r.Text != FEpoch) FSeq = 0;
        FEpoch = r.Text;
        FEverSynced = true;
        return;
    case TSyncRecord::Whole:
        FSeq = r.Seq;
        FWhole.clear();
        FWhole.reserve(r.Count);
        FWholeLeft = r.Count;
        if (FWholeLeft == 0) FinishWhole();
        return;
    case TSyncRecord::Line:
        if (FWholeLeft == 0) {
            OutOfStep(true);
            return;
        }
        FWhole.push_back(r.Text);
        if (--FWholeLeft == 0) FinishWhole();
        return;
    case TSyncRecord::InStep:
        if (r.Seq != FSeq) {
            OutOfStep(true);
            return;
        }
        FInStep = true;
        FRetryDelay = 1;
        ShowLoggedIn();
        return;
    case TSyncRecord::Refused:
        FWindow.ReceiveFailed(RefusedText(r.Text));
        return;
    case TSyncRecord::Changed:
        break;
    }
    if (r.Seq != FSeq + 1) {
        // A change missed: ask for what came after the last one applied.
        OutOfStep(false);
        return;
    }
    FSeq = r.Seq;
    const TSyncChange& c = r.Change;
    if (c.Kind != TSyncChange::Add) FStore.RemoveEntryLine(c.Kind == TSyncChange::Delete ? c.Line : c.Old);
    if (c.Kind != TSyncChange::Delete) FStore.Add(c.Line);
    FDirty = true;
    if (FInStep) FWindow.ShowStatus(ChangeStatusText(c));
    if (c.Kind != TSyncChange::Delete)
        if (auto bad = FirstUnreadableLine({c.Line}))
            throw EConvertError("受信した予定「" + SjisToUtf8(c.Line) + "」を読めません（" + bad->Message +
                                "）。カレンダーには表示されません。");
}

void TServerLink::FinishWhole() {
    std::vector<std::string> lines = std::move(FWhole);
    FWhole.clear();
    bool same = lines.size() == static_cast<std::size_t>(FStore.Count());
    for (std::size_t i = 0; same && i < lines.size(); ++i) same = lines[i] == FStore.Strings(static_cast<int>(i));
    if (same) return;
    if (FStore.Count() > 0) FWindow.KeepBackup();
    FStore.Assign(std::move(lines));
    FDirty = true;
    if (auto bad = FStore.FirstUnreadable())
        FWindow.ReceiveFailed("サーバーの予定「" + SjisToUtf8(FStore.Strings(bad->Index)) + "」を読めません（" + bad->Message +
                              "）。カレンダーには表示されません。");
}

void TServerLink::Quiet() {
    // Not inside another message's handling (an error box of it may be open),
    // nor while more bytes wait to be delivered: a busy program is not a
    // quiet line.
    if (FApplying || (FClient && FClient->DataWaiting())) {
        FQuiet->start(kReceiveQuietMs);
        return;
    }
    if (FReceived.HeldSize() > 0) ApplyReceived({FReceived.TakeHeld()});
}

void TServerLink::ApplyReceived(const std::vector<std::string>& messages) {
    FApplying = true;
    for (const std::string& message : messages) {
        try {
            ApplyMessage(message);
        } catch (const Exception& e) {
            FWindow.ReceiveFailed(e.Message());
        } catch (const std::exception& e) {
            FWindow.ReceiveFailed(e.what());
        }
    }
    FApplying = false;
}

void TServerLink::ApplyMessage(const std::string& data) {
    const TReceivedMessage m = ParseMessage(data);
    switch (m.Kind) {
    case TMessageKind::Invalid:
        return;  // too few fields: not applied, not saved, no status text
    case TMessageKind::Add:
        FStore.Add(m.EntryLine);
        break;
    case TMessageKind::Delete: {
        if (m.Position == -1) break;
        // The position is in the sender's list. While this list agrees with
        // it, the line there is the entry the message carries; when it has
        // drifted, the carried entry line names the entry instead.
        const bool inList = m.Position >= 0 && m.Position < FStore.ListCount();
        const std::string listLine = inList ? FStore.ListLine(m.Position) : std::string();
        if (m.EntryLine.empty() || (inList && SameText(EntryLineOfListLine(listLine), m.EntryLine))) {
            if (inList) FStore.RemoveListLine(listLine);
        } else {
            FStore.RemoveEntryLine(m.EntryLine);
        }
        break;
    }
    case TMessageKind::OtherData:
    case TMessageKind::Notice:
        break;
    }
    FWindow.SaveSchedule();
    FWindow.ShowStatus(UpdatedStatusText(m));
    // A received entry the calendars cannot read is kept and saved like any
    // other; say why it does not show.
    if (m.Kind == TMessageKind::Add)
        if (auto bad = FirstUnreadableLine({m.EntryLine}))
            throw EConvertError("受信した予定「" + SjisToUtf8(m.EntryLine) + "」を読めません（" + bad->Message +
                                "）。カレンダーには表示されません。");
}

void TServerLink::SendAdd(const std::string& entryLine) {
    if (!FClient) return;
    FClient->SendText(FMode == TMode::Synced ? RequestRecord({TSyncChange::Add, entryLine, {}}) : AddMessage(entryLine));
}

void TServerLink::SendDelete(int position, const std::string& entryLine) {
    if (!FClient) return;
    FClient->SendText(FMode == TMode::Synced ? RequestRecord({TSyncChange::Delete, entryLine, {}})
                                             : DeleteMessage(position, entryLine));
}

void TServerLink::SendAdds(const std::vector<std::string>& entryLines) {
    if (!FClient || entryLines.empty()) return;
    if (FMode != TMode::Synced) {
        for (const std::string& line : entryLines) SendAdd(line);
        return;
    }
    FClient->SendText(BatchRecord(entryLines));
}

void TServerLink::SendReplace(const std::string& oldLine, const std::string& newLine) {
    if (FClient && FMode == TMode::Synced) FClient->SendText(RequestRecord({TSyncChange::Replace, newLine, oldLine}));
}
