#pragma once
// The client side of the server link: what the server's messages do to the
// schedule store, and the changes sent to it. The store changes only through
// what the server echoes back; every applied message is saved. What the link
// needs of the window is the narrow TLinkWindow.
#include <string>

class TScheduleStore;
class TTCPClient;

class TLinkWindow {
public:
    virtual ~TLinkWindow() = default;
    // The status bar's text (UTF-8).
    virtual void ShowStatus(const std::string& text) = 0;
    virtual void SaveSchedule() = 0;
};

class TServerLink {
public:
    TServerLink(TScheduleStore& store, TLinkWindow& window) : FStore(store), FWindow(window) {}

    // The connection the messages go out on; nullptr once it is gone.
    void SetClient(TTCPClient* client) { FClient = client; }

    // The connection is up: who we are, in the status text.
    void Connected();
    // One received message: a data message is applied to the store, a notice
    // names who changed the schedule; either is saved and shown in the status.
    void Received(const std::string& data);
    // An add or a delete (list position and entry line) for the server.
    void SendAdd(const std::string& entryLine);
    void SendDelete(int position, const std::string& entryLine);

private:
    TScheduleStore& FStore;
    TLinkWindow& FWindow;
    TTCPClient* FClient = nullptr;
};
