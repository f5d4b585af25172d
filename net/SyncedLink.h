#pragma once
// The synced protocol with a server of our kind (SyncProtocol.h): records
// one a line, the whole schedule or the missed changes first, then every
// change numbered in order; requests name their entry by its line.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "net/ProtocolLink.h"
#include "net/SyncProtocol.h"

class TServerLink;
class TTCPClient;
struct TSyncPosition;

class TSyncedLink : public TProtocolLink {
public:
    TSyncedLink(TServerLink& link, TLinkHost& host, TTCPClient& client, TSyncPosition& position);

    // Applies the records the bytes complete, in order, and saves once for
    // all that are already here. A record that does not fit (a change
    // missed, one that does not read) puts the link out of step.
    void Received(std::string_view data) override;
    void Closed() override;
    // Once the whole schedule or the catch-up is in.
    bool CanChange() const override { return FInStep; }
    // An add, a delete or a replace as one request; added lines alone, more
    // than one, as one batch.
    void Send(const TScheduleEdit& edit) override;

private:
    void Apply(const TSyncRecord& record);
    void FinishWhole();
    void SaveNowOrLater();
    // Still the link's protocol: out of step, nothing more of this connection is applied.
    bool Speaking() const;

    TServerLink& FLink;
    TLinkHost& FHost;
    TTCPClient& FClient;
    TSyncPosition& FPosition;
    std::string FHelloEpoch;  // the server run that answered this connection's hello
    TLineSplitter FLines;
    bool FInStep = false;        // the whole schedule or the catch-up is in
    std::size_t FWholeLeft = 0;  // L records still to come of a whole schedule
    std::vector<std::string> FWhole;
    bool FDirty = false;         // applied, not yet saved
};
