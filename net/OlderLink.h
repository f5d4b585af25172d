#pragma once
// The older protocol: one message per send, no terminator, no numbers. The
// server echoes every message to every client ("1," + message); a delete
// names its entry by the sender's list position and carries its line.
#include <string>
#include <string_view>
#include <vector>

#include "net/Messages.h"
#include "net/ProtocolLink.h"

class QTimer;
class TTCPClient;

class TOlderLink : public TProtocolLink {
public:
    TOlderLink(TLinkHost& host, TTCPClient& client);
    ~TOlderLink() override;

    // Each data message the bytes hold is applied, a notice names who changed
    // the schedule; each is saved and shown in the status. Every message is
    // applied even when one before it fails; each failure goes to the host.
    // The start of a message cut off at the end of a read waits for the next
    // read, or for a quiet moment, and is then taken as it is.
    void Received(std::string_view data) override;
    void Closed() override;
    bool CanChange() const override { return true; }
    // Each removed line as a delete (its list position here, and the line),
    // then each added line as an add.
    void Send(const TScheduleEdit& edit) override;

private:
    void ApplyAll(const std::vector<std::string>& messages);
    void Apply(const std::string& message);
    void Quiet();

    TLinkHost& FHost;
    TTCPClient& FClient;
    TMessageSplitter FSplitter{TWireSide::Echoes};
    // A child of the socket (ReceiveQuiet), where a test finds it; deleted here.
    QTimer* FQuiet;
    bool FApplying = false;
};
