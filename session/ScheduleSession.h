#pragma once
// One schedule session: the schedule store and its file, the link to the
// server, and the one way in for every edit of the user, whatever the mode
// of work (local: applied and saved here; network: sent, and the store
// changes when the server's change comes back). No widgets: the windows
// subscribe to its signals and hand it edits; the program owns it for the
// whole run, so it outlives every window that shows its lines.
#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <string_view>

#include "net/ProtocolLink.h"
#include "schedule/ScheduleEdit.h"
#include "schedule/ScheduleStore.h"

class TServerAccount;
class TServerLink;
class TTCPClient;

class TScheduleSession : public QObject, public TScheduleEditor, private TLinkHost {
    Q_OBJECT
public:
    // `scheduleFile`: yotei.dat, which the store is read from and written to.
    explicit TScheduleSession(std::string scheduleFile, QObject* parent = nullptr);
    ~TScheduleSession() override;

    // ---- the schedule ----
    TScheduleStore& Store() { return FStore; }
    const TScheduleStore& Store() const { return FStore; }
    const TScheduleStore& Schedule() const override { return FStore; }
    const std::string& FileName() const { return FFileName; }
    // Reads the file into the store; a missing file is an empty schedule.
    // Answers what the user should be told (UTF-8, empty when nothing): a
    // line the calendars cannot read, a NUL byte, a file that cannot be read.
    std::string Load();
    // Writes the store to the file, whole and atomically (EFCreateError).
    void Save();

    // ---- the mode of work, chosen once at the start ----
    // Local work: edits are made and saved here.
    void WorkLocally();
    // Network work with the server at host and port: connecting starts now.
    void Connect(const std::string& host, const std::string& port);
    // The connection ends (the program closes); nothing in local work.
    void Disconnect();
    bool Local() const override { return FLocal; }

    // ---- edits ----
    bool CanEdit() const override;
    std::size_t MostAddedAtOnce() const override;
    TOutcome Submit(const TScheduleEdit& edit) override;
    void Withdraw(const std::string& line) override;

    // ---- the link and the status ----
    TServerLink& Link() { return *FLink; }
    const TServerLink& Link() const { return *FLink; }
    // The socket (objectName TCPClient1).
    TTCPClient& Client() { return *FClient; }
    // ---- the account on the server, TLS and the history ----
    TServerAccount& Account() { return *FAccount; }
    // Logs in now with what the account holds (a password just typed), or
    // connects again at once when the link waits to (a certificate accepted).
    void LogInNow();
    // Asks the server for its latest changes (Account's historyArrived
    // follows); false when it cannot be asked now.
    bool AskHistory(std::size_t count);

    // The status bar's text: what the link last said, or the mode's line.
    const QString& Status() const { return FStatus; }
    void SetStatus(const QString& text);

signals:
    // Every change of the store, as it reports it: the views follow it.
    void storeChanged(const TScheduleChange& change);
    void statusChanged(const QString& text);
    // Received data could not be applied or saved, or the server refused a change.
    void receiveFailed(const QString& message);
    // The first connection could not be made; no reconnect follows.
    void connectFailed();
    // A server of the older kind closed the connection: the link is over.
    void serverClosed();

private:
    // ---- the link's host ----
    void ApplyReceived(const TScheduleEdit& edit) override;
    void ApplyReceivedBatch(const std::vector<TScheduleEdit>& edits) override;
    void ReplaceWithReceived(std::vector<std::string> lines) override;
    void SaveSchedule() override { Save(); }
    void ShowStatus(const std::string& text) override;
    void ReceiveFailed(const std::string& message) override;
    void KeepBackup() override;

    std::string FFileName;
    TScheduleStore FStore;
    bool FLocal = false;
    QString FStatus;
    std::unique_ptr<TTCPClient> FClient;
    std::unique_ptr<TServerAccount> FAccount;
    std::unique_ptr<TServerLink> FLink;  // after the client and the account, which it uses
};

// What to tell the user of a NUL byte in line `index` (from 0) of a file
// (UTF-8); empty when index is -1.
std::string NulLineText(std::string_view file, int index);
