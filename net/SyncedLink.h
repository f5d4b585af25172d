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

class QTimer;
class TServerLink;
class TTCPClient;
struct TSyncPosition;

class TSyncedLink : public TProtocolLink {
public:
    TSyncedLink(TServerLink& link, TLinkHost& host, TTCPClient& client, TSyncPosition& position);
    // What was received and not yet applied goes in, and is saved.
    ~TSyncedLink() override;

    // Takes the records the bytes complete, in order. Changes that come
    // together (a burst, a catch-up) are applied as one batch once no more
    // bytes wait, or once a second during a long burst: the views are told
    // once and the file is saved once for each batch. A record that does not
    // fit (a change missed, one that does not read, one longer than any
    // entry) puts the link out of step.
    void Received(std::string_view data) override;
    void Closed() override;
    // Once the whole schedule or the catch-up is in.
    bool CanChange() const override { return FInStep; }
    // An add, a delete or a replace as one request; added lines alone, more
    // than one, as one batch.
    void Send(const TScheduleEdit& edit) override;

    // Longest record line: a change that replaces one entry line with
    // another, each of which once travelled as a message of the older
    // protocol (at most 1024 bytes), with its number.
    static constexpr std::size_t kMaxRecordLine = 2 * 1024 + 96;
    // Longest line held while it comes: a line of the server's schedule
    // longer than a record (one written into its file by hand) is left out
    // and reported; one longer than this is no schedule at all.
    static constexpr std::size_t kMaxHeldLine = 64 * 1024;
    // The most lines a whole schedule may announce: ten times an office's
    // ten years.
    static constexpr std::size_t kMaxWholeLines = 1000000;
    // A long burst of changes is applied and saved at least this often.
    static constexpr int kBatchMs = 1000;

private:
    void Apply(const TSyncRecord& record);
    // A line too long for a record: left out when it is a line of the whole
    // schedule; false when it is anything else.
    bool LeaveOut(std::string_view line);
    void FinishWhole();
    // The received changes not yet applied, as one batch.
    void ApplyPending();
    // Once the bytes here are taken: the batch now, or within the second
    // when more bytes wait.
    void EndOfRead();
    // Applies the batch and saves what is applied.
    void Flush();
    // Out of step, after what came before has gone in.
    void Drop(bool wholeAgain);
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
    std::size_t FLeftOut = 0;    // lines of the whole schedule too long to take
    std::vector<TSyncChange> FPending;  // received, not yet applied
    bool FDirty = false;         // applied, not yet saved
    // A child of the socket (ReceiveBatch), where a test finds it; deleted here.
    QTimer* FBatch;
};
