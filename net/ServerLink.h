#pragma once
// The client side of the server link: what the server's messages do to the
// schedule store, and the changes sent to it. The store changes only through
// what the server echoes back; every applied message is saved. What the link
// needs of the window is the narrow TLinkWindow.
#include <memory>
#include <string>
#include <vector>

#include "net/Messages.h"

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
};

class TServerLink {
public:
    TServerLink(TScheduleStore& store, TLinkWindow& window);
    ~TServerLink();

    // The connection the messages go out on; nullptr once it is gone.
    void SetClient(TTCPClient* client) { FClient = client; }

    // The connection is up: who we are, in the status text.
    void Connected();
    // One read from the server: each data message it holds is applied to the
    // store, a notice names who changed the schedule; each is saved and shown
    // in the status. Every message is applied even when one before it fails;
    // each failure goes to the window's ReceiveFailed. The start of a message cut
    // off at the end of the read waits for the next read, or for a quiet
    // moment, and is then taken as it is.
    void Received(const std::string& data);
    // The server closed: every byte before the close has been delivered, so
    // what is still held is applied now.
    void Closed();
    // An add or a delete (list position and entry line) for the server.
    void SendAdd(const std::string& entryLine);
    void SendDelete(int position, const std::string& entryLine);

private:
    void ApplyReceived(const std::vector<std::string>& messages);
    void ApplyMessage(const std::string& message);
    void Quiet();

    TScheduleStore& FStore;
    TLinkWindow& FWindow;
    TTCPClient* FClient = nullptr;
    TMessageSplitter FReceived{TWireSide::Echoes};
    std::unique_ptr<QTimer> FQuiet;
    bool FApplying = false;
};
