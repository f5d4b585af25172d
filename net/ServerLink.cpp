#include "net/ServerLink.h"

#include <QTimer>
#include <exception>

#include "net/Messages.h"
#include "platform/Exception.h"
#include "platform/Sjis.h"
#include "platform/TCPClient.h"
#include "schedule/EntryLine.h"
#include "schedule/ScheduleStore.h"

namespace {
// How long the start of a message waits for its rest before it is taken as
// it is: the rest of one server write follows within milliseconds.
constexpr int kReceiveQuietMs = 150;
}  // namespace

TServerLink::TServerLink(TScheduleStore& store, TLinkWindow& window)
    : FStore(store), FWindow(window), FQuiet(std::make_unique<QTimer>()) {
    FQuiet->setSingleShot(true);
    QObject::connect(FQuiet.get(), &QTimer::timeout, [this] { Quiet(); });
}

TServerLink::~TServerLink() = default;

void TServerLink::Connected() {
    if (FClient) FWindow.ShowStatus(LoginStatusText(FClient->PeerAddress(), FClient->LocalPort()));
}

void TServerLink::Received(const std::string& data) {
    std::vector<std::string> messages = FReceived.Feed(data);
    // Held bytes longer than any message are no message's start: as they came.
    if (FReceived.HeldSize() > 2 * static_cast<std::size_t>(TTCPClient::kMaxReceive))
        messages.push_back(FReceived.TakeHeld());
    if (FReceived.HeldSize() > 0) FQuiet->start(kReceiveQuietMs);
    else FQuiet->stop();
    ApplyReceived(messages);
}

void TServerLink::Closed() {
    FQuiet->stop();
    if (FReceived.HeldSize() > 0) ApplyReceived({FReceived.TakeHeld()});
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
    if (FClient) FClient->SendText(AddMessage(entryLine));
}

void TServerLink::SendDelete(int position, const std::string& entryLine) {
    if (FClient) FClient->SendText(DeleteMessage(position, entryLine));
}
