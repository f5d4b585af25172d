#include "net/ServerLink.h"

#include "net/Messages.h"
#include "platform/Exception.h"
#include "platform/Sjis.h"
#include "platform/TCPClient.h"
#include "schedule/EntryLine.h"
#include "schedule/ScheduleStore.h"

void TServerLink::Connected() {
    if (FClient) FWindow.ShowStatus(LoginStatusText(FClient->PeerAddress(), FClient->LocalPort()));
}

void TServerLink::Received(const std::string& data) {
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
    FWindow.ShowStatus(UpdatedStatusText(m.Name));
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
