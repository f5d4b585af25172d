#pragma once
// The link to the schedule server in network work: the socket, the account
// it logs in with (TLS, the pinned certificate, the history), the protocol
// link, and the user's change in flight. Changes the server makes go into
// the document through it, and are saved. It reports facts (where the
// connection stands, what the server said, which of the user's edits is
// back); the status line's words are the status presenter's.
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

#include "net/ProtocolLink.h"
#include "schedule/UndoHistory.h"
#include "session/ScheduleDocument.h"

class TServerAccount;
class TServerLink;
class TTCPClient;

// Where the connection stands, whatever its figures.
enum class TSyncState {
    Connecting,  // the first connection, a reconnect, or in step not yet
    Connected,   // changes can go
    Down,        // lost: a reconnect waits (SecondsToReconnect)
    Failed,      // the first connection could not be made; nothing tries again
};

class TSyncClient : public QObject, private TLinkHost {
    Q_OBJECT
public:
    explicit TSyncClient(TScheduleDocument& document, QObject* parent = nullptr);
    ~TSyncClient() override;

    // A new mode of work: nothing is awaited and nothing has failed. `anew`:
    // the connection ends, and the next one starts on a link of its own (its
    // numbering and its reconnects anew).
    void Restart(bool anew);
    // Connecting to host and port (code page 932) starts now.
    void Connect(const std::string& host, const std::string& port);
    // The connection ends (the program closes).
    void Disconnect();

    TSyncState State() const;
    // The first connection could not be made.
    bool ConnectFailed() const { return FConnectFailed; }
    // Down: seconds to the reconnect, and the link's own reason for it
    // (UTF-8; empty when the server simply went away).
    int SecondsToReconnect() const;
    const std::string& DownReason() const;
    // The server as the user wrote it, "host:port" (UTF-8).
    QString ServerName() const;
    bool CanChange() const;

    TServerLink& Link() { return *FLink; }
    const TServerLink& Link() const { return *FLink; }
    // The socket (objectName TCPClient1).
    TTCPClient& Client() { return *FClient; }
    TServerAccount& Account() { return *FAccount; }
    const TServerAccount& Account() const { return *FAccount; }
    // Logs in now with what the account holds (a password just typed), or
    // connects again at once when the link waits to (a certificate accepted).
    void LogInNow();
    // Asks the server for its latest changes (Account's historyArrived
    // follows); false when it cannot be asked now.
    bool AskHistory(std::size_t count);

    // ---- the user's edits ----
    // Sends the edit; false when the server cannot take it now.
    bool Send(const TScheduleEdit& edit);
    // The user's edit (history step `step`) about to be sent: reported
    // (editBack) once the server's change for it is back, in place of the
    // server's own words for it. One at a time: a later one takes its place.
    void Await(const TEditReport& report, uint64_t step, const TScheduleEdit& sent);
    // Whether step `step` is sent and not back yet.
    bool Awaits(uint64_t step) const { return FAwaited.Active && !FAwaited.Back && FAwaited.Step == step; }
    // Where the connection stands, looked at anew: a new state is news
    // (stateChanged follows every look), and a change that was awaited is
    // waited for no longer. True when the state changed.
    bool Refresh();

signals:
    // Where the connection stands may have changed (State and its figures).
    void stateChanged();
    // The server's words for what happened (a change, the log-in), UTF-8.
    void serverReport(const QString& text);
    // The user's awaited edit is back from the server.
    void editBack(const TEditReport& report);
    // Received data could not be applied or saved, or the server refused a change.
    void receiveFailed(const QString& message);
    // The first connection could not be made: the socket's error (a
    // QAbstractSocket::SocketError) and its message; no reconnect follows.
    void connectFailed(int error, const QString& message);
    // A server of the older kind closed the connection: the link is over.
    void serverClosed();

private:
    // ---- the link's host ----
    const TScheduleStore& Schedule() const override;
    void ApplyReceived(const TScheduleEdit& edit) override;
    void ApplyReceivedBatch(const std::vector<TScheduleEdit>& edits) override;
    void ReplaceWithReceived(std::vector<std::string> lines) override;
    void SaveSchedule() override;
    void ShowStatus(const std::string& text) override;
    void ReceiveFailed(const std::string& message) override;
    void KeepBackup() override;

    // A link of its own for each connection made anew, with the account in it.
    void NewLink();
    void StoreChanged();

    TScheduleDocument& FDocument;
    bool FConnectFailed = false;
    TSyncState FState = TSyncState::Connecting;  // as Refresh last saw it
    // The user's last change, until it is back from the server: the
    // schedule it leaves (its lines' counts, the line count).
    struct {
        bool Active = false;
        bool Back = false;
        uint64_t Step = 0;
        TLineCounts Counts;
        int Total = 0;
        TEditReport Report;
    } FAwaited;
    std::unique_ptr<TTCPClient> FClient;
    std::unique_ptr<TServerAccount> FAccount;
    std::unique_ptr<TServerLink> FLink;  // after the client and the account, which it uses
};
