#pragma once
// The client side of the server link: what the server's messages do to the
// schedule store, and the changes sent to it. The store changes only through
// what the server echoes back; every applied message is saved. What the link
// needs of the window is the narrow TLinkWindow.
//
// At connect the link says hello (SyncProtocol.h). A server of our kind
// answers with its schedule, which replaces the store, and then sends every
// change in order; when it goes away the link reconnects by itself, with a
// growing pause, and catches up. A server of the older kind echoes the hello
// (or says nothing), and the link speaks the older protocol with it.
#include <memory>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/Messages.h"
#include "net/SyncProtocol.h"

class QTimer;
class TScheduleStore;
class TTCPClient;

class TLinkWindow {
public:
    virtual ~TLinkWindow() = default;
    // The status bar's text (UTF-8).
    virtual void ShowStatus(const std::string& text) = 0;
    virtual void SaveSchedule() = 0;
    // A received message could not be applied or saved (UTF-8 message). The
    // link goes on reading; the window tells the user, one box at a time.
    virtual void ReceiveFailed(const std::string& message) = 0;
    // The server's schedule is about to replace a store that differs from
    // it: keep the schedule file as it is now.
    virtual void KeepBackup() = 0;
};

class TServerLink {
public:
    TServerLink(TScheduleStore& store, TLinkWindow& window);
    ~TServerLink();

    // The connection the messages go out on; nullptr once it is gone.
    void SetClient(TTCPClient* client) { FClient = client; }

    // The connection is up: the hello goes out.
    void Connected();
    // One read from the server: each data message it holds is applied to the
    // store, a notice names who changed the schedule; each is saved and shown
    // in the status. Every message is applied even when one before it fails;
    // each failure goes to the window's ReceiveFailed. The start of a message cut
    // off at the end of the read waits for the next read, or for a quiet
    // moment, and is then taken as it is.
    void Received(const std::string& data);
    // The server closed: every byte before the close has been delivered, so
    // what is still held is applied now. True when the link reconnects by
    // itself (a server of our kind); false: the connection is over.
    bool Closed();
    // Connecting failed; true when the link tries again by itself (it had
    // been synced with the server before), false at the first connect.
    bool ConnectFailed();

    // Whether changes can go to the server now: always with a server of the
    // older kind; with ours, once the link is in step with it.
    bool CanChange() const;
    // The server keeps the schedule: a modify is one replace request.
    bool ServerKeepsSchedule() const { return FMode == TMode::Synced; }

    // An add, a delete (list position and entry line) or a replace for the server.
    void SendAdd(const std::string& entryLine);
    void SendDelete(int position, const std::string& entryLine);
    void SendReplace(const std::string& oldLine, const std::string& newLine);
    // Adds of an import: one batch to a server of our kind (at most
    // kMaxBatch), one add each to one of the older kind.
    void SendAdds(const std::vector<std::string>& entryLines);

    // Seconds before the next reconnect (1, 2, 4 … 30), for tests.
    int RetryDelaySeconds() const { return FRetryDelay; }

private:
    enum class TMode { Hello, Older, Synced };
    void ReceivedOlder(const std::string& data);
    void ReceivedSynced(std::string_view data);
    void ApplyRecord(const TSyncRecord& record);
    void FinishWhole();
    void OutOfStep(bool wholeAgain);
    void ShowLoggedIn();
    void ScheduleReconnect();
    void SaveNowOrLater();

    void ApplyReceived(const std::vector<std::string>& messages);
    void ApplyMessage(const std::string& message);
    void Quiet();

    TScheduleStore& FStore;
    TLinkWindow& FWindow;
    TTCPClient* FClient = nullptr;
    TMessageSplitter FReceived{TWireSide::Echoes};
    std::unique_ptr<QTimer> FQuiet;
    bool FApplying = false;

    TMode FMode = TMode::Hello;
    std::string FFirst;            // bytes before the mode was known
    std::unique_ptr<QTimer> FHelloWait;
    bool FOlderByWaiting = false;  // taken for the older kind after no answer, nothing heard since
    bool FEverSynced = false;      // a server of our kind: reconnect when it goes
    bool FInStep = false;          // the whole schedule or the catch-up is in
    std::string FEpoch;            // the server run the sequence numbers belong to
    uint64_t FSeq = 0;             // the last change applied
    std::size_t FWholeLeft = 0;    // L records still to come of a whole schedule
    std::vector<std::string> FWhole;
    std::unique_ptr<TLineSplitter> FLines;
    bool FDirty = false;           // applied, not yet saved
    std::unique_ptr<QTimer> FRetry;
    int FRetryDelay = 1;
    bool FReconnecting = false;
};
