#pragma once
// What the server link needs of whoever holds the schedule, and what each of
// the two protocols does on an open connection.
#include <string>
#include <string_view>
#include <vector>

#include "schedule/ScheduleEdit.h"

class TScheduleStore;

// The schedule's holder, as the link sees it: changes the server made go into
// the store through it, and it saves, shows and tells.
class TLinkHost {
public:
    virtual ~TLinkHost() = default;
    virtual const TScheduleStore& Schedule() const = 0;
    // A change the server made: into the store, not yet saved.
    virtual void ApplyReceived(const TScheduleEdit& edit) = 0;
    // Changes the server made, in order, as one change of the store: the
    // views are told once, when all are in. Not yet saved.
    virtual void ApplyReceivedBatch(const std::vector<TScheduleEdit>& edits) = 0;
    // The server's whole schedule in place of the store's, not yet saved.
    virtual void ReplaceWithReceived(std::vector<std::string> lines) = 0;
    // Writes the store to its file; raises the file's error.
    virtual void SaveSchedule() = 0;
    // The status bar's text (UTF-8).
    virtual void ShowStatus(const std::string& text) = 0;
    // A received message could not be applied or saved (UTF-8 message). The
    // link goes on reading; the user is told, one box at a time.
    virtual void ReceiveFailed(const std::string& message) = 0;
    // The server's schedule is about to replace a store that differs from
    // it: keep the schedule file as it is now.
    virtual void KeepBackup() = 0;
};

// One of the two protocols, spoken on a connection once the hello is answered.
class TProtocolLink {
public:
    virtual ~TProtocolLink() = default;
    // Bytes of the connection, in order, as they come.
    virtual void Received(std::string_view data) = 0;
    // The server closed the connection: every byte before the close has been
    // delivered, and what is still held is dealt with now.
    virtual void Closed() = 0;
    // Whether a change can go to the server now.
    virtual bool CanChange() const = 0;
    // One edit in this protocol's words.
    virtual void Send(const TScheduleEdit& edit) = 0;
};

// Raises EConvertError naming a received entry line the calendars cannot read
// (it is kept and saved all the same; the message says why it does not show).
void CheckReceivedLine(std::string_view line, std::string_view where = "受信した予定");
