#pragma once
// A connection of the synced protocol (SyncProtocol.h), after its hello:
// requests come as lines, one change or one batch of adds each; every change
// goes out at once as a numbered record (lines frame them: no gap). A wrong or
// oversized record closes the connection.
//
// Backlog. What it has not read stays in its socket's buffer, up to
// kMaxBacklog (several whole schedules); past that, or when it takes nothing
// for the write timeout, it is closed (a program of ours reconnects and
// catches up).
#include <optional>
#include <string>
#include <vector>

#include "net/SyncProtocol.h"
#include "server/office/Accounts.h"
#include "server/sync/Connection.h"

class TSyncedConnection : public TConnection {
    Q_OBJECT
public:
    // Takes over the socket of the connection that said hello.
    TSyncedConnection(QTcpSocket* socket, const TConnection& before, QObject* parent);

    void Announce(const TAnnouncement& announcement) override;
    // Writes records to it (the answer to its hello, a refusal).
    void Write(const QByteArray& bytes);
    // Tells it a request was not taken, and why (a word: "rate", "disk").
    void Refuse(std::string_view why);

    // A record is at most a replace of two entries the older clients could
    // also take.
    static constexpr std::size_t kMaxRecord = 2 * kMaxEcho + 64;
    static constexpr qint64 kMaxBacklog = 64 * 1024 * 1024;

    // ---- the steps after the hello (version 2) ----
    // What its hello said, and the version both speak.
    THello Hello;
    int Version = 1;
    // It has its schedule (or the changes it missed): changes go to it from now on.
    bool Ready = false;
    // A LOGIN was offered; one that said "required" holds the schedule back
    // until a log-in.
    bool LoginOffered = false;
    bool AwaitingLogIn = false;
    // The account it logged in, and a password check under way.
    std::optional<TAccount> Account;
    bool CheckingPassword = false;
    // Starts TLS on its socket now; Secured follows once it speaks it (a
    // failed or late handshake closes it).
    void StartTls();
    // Its socket speaks TLS, or its peer is this machine: a log-in may travel.
    bool Secure() const;

signals:
    // One request: a change, or the adds of a batch (durable together).
    void ChangesCame(TSyncedConnection* from, const std::vector<TSyncChange>& changes);
    void LogInCame(TSyncedConnection* from, const TAuthRequest& request);
    void HistoryAsked(TSyncedConnection* from, std::size_t count);
    void Secured(TSyncedConnection* connection);

protected:
    void Read(std::string_view bytes) override;
    void PeerClosed() override;
    void StopTimers() override;

private:
    void Request(const std::string& line);
    void CheckProgress();

    TLineSplitter Lines{kMaxRecord};
    std::size_t BatchLeft = 0;       // adds of a batch still to come
    std::vector<TSyncChange> Batch;  // those that came
    QTimer* WriteWatch;              // runs while written bytes wait to be taken
    qint64 ProgressAt = 0;           // when the socket last took some
};
