#include "net/OlderLink.h"

#include <QTimer>
#include <algorithm>
#include <exception>

#include "net/SyncProtocol.h"
#include "net/TCPClient.h"
#include "platform/base/Exception.h"
#include "platform/base/Sjis.h"
#include "schedule/EntryLine.h"
#include "schedule/ScheduleStore.h"

namespace {
// How long the start of a message waits for its rest before it is taken as
// it is: the rest of one server write follows within milliseconds.
constexpr int kReceiveQuietMs = 150;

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

}  // namespace

TOlderLink::TOlderLink(TLinkHost& host, TTCPClient& client)
    : FHost(host), FClient(client), FQuiet(new QTimer(&client)) {
    FQuiet->setObjectName(QStringLiteral("ReceiveQuiet"));
    FQuiet->setSingleShot(true);
    QObject::connect(FQuiet, &QTimer::timeout, [this] { Quiet(); });
}

TOlderLink::~TOlderLink() { delete FQuiet; }

void TOlderLink::Received(std::string_view received) {
    const std::string data = WithoutHelloEchoes(std::string(received));
    if (data.empty()) return;
    std::vector<std::string> messages = FSplitter.Feed(data);
    // Held bytes longer than any message are no message's start: as they came.
    if (FSplitter.HeldSize() > 2 * static_cast<std::size_t>(TTCPClient::kMaxReceive))
        messages.push_back(FSplitter.TakeHeld());
    if (FSplitter.HeldSize() > 0)
        FQuiet->start(kReceiveQuietMs);
    else
        FQuiet->stop();
    ApplyAll(messages);
}

void TOlderLink::Closed() {
    FQuiet->stop();
    if (FSplitter.HeldSize() > 0) ApplyAll({FSplitter.TakeHeld()});
}

void TOlderLink::Quiet() {
    // Not inside another message's handling (an error box of it may be open),
    // nor while more bytes wait to be delivered: a busy program is not a
    // quiet line.
    if (FApplying || FClient.DataWaiting()) {
        FQuiet->start(kReceiveQuietMs);
        return;
    }
    if (FSplitter.HeldSize() > 0) ApplyAll({FSplitter.TakeHeld()});
}

void TOlderLink::ApplyAll(const std::vector<std::string>& messages) {
    FApplying = true;
    for (const std::string& message : messages) {
        try {
            Apply(message);
        } catch (const Exception& e) {
            FHost.ReceiveFailed(e.Message());
        } catch (const std::exception&) {
            FHost.ReceiveFailed("受信したメッセージを処理できませんでした。");
        }
    }
    FApplying = false;
}

void TOlderLink::Apply(const std::string& data) {
    const TReceivedMessage m = ParseMessage(data);
    switch (m.Kind) {
    case TMessageKind::Invalid:
        return;  // too few fields: not applied, not saved, no status text
    case TMessageKind::Add:
        FHost.ApplyReceived(TScheduleEdit::Add(m.EntryLine));
        break;
    case TMessageKind::Delete: {
        if (m.Position == -1) break;
        // The position is in the sender's list. While this list agrees with
        // it, the line there is the entry the message carries; when it has
        // drifted, the carried entry line names the entry instead.
        const TScheduleStore& store = FHost.Schedule();
        const bool inList = m.Position >= 0 && m.Position < store.ListCount();
        const std::string there = inList ? EntryLineOfListLine(store.ListLine(m.Position)) : std::string();
        const bool agrees = m.EntryLine.empty() || (inList && SameText(there, m.EntryLine));
        if (!agrees)
            FHost.ApplyReceived(TScheduleEdit::Remove(m.EntryLine));
        else if (inList)
            FHost.ApplyReceived(TScheduleEdit::Remove(there));
        break;
    }
    case TMessageKind::OtherData:
    case TMessageKind::Notice:
        break;
    }
    FHost.SaveSchedule();
    FHost.ShowStatus(UpdatedStatusText(m));
    if (m.Kind == TMessageKind::Add) CheckReceivedLine(m.EntryLine);
}

void TOlderLink::Send(const TScheduleEdit& edit) {
    // Every program takes the deletes out of its list one after the other:
    // from the last position up, each position still names its line there.
    std::vector<std::pair<int, const std::string*>> deletes;
    for (const std::string& line : edit.Removed) deletes.emplace_back(FHost.Schedule().ListPositionOf(line), &line);
    std::stable_sort(deletes.begin(), deletes.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [position, line] : deletes) FClient.SendText(DeleteMessage(position, *line));
    for (const std::string& line : edit.Added) FClient.SendText(AddMessage(line));
}
