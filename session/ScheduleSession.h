#pragma once
// One schedule session: the schedule store and its file, the link to the
// server, and the one way in for every edit of the user, whatever the mode
// of work (local: applied and saved here; network: sent, and the store
// changes when the server's change comes back). No widgets: the windows
// subscribe to its signals and hand it edits; the program owns it for the
// whole run, so it outlives every window that shows its lines.
#include <QObject>
#include <QString>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/ProtocolLink.h"
#include "schedule/ScheduleEdit.h"
#include "schedule/ScheduleStore.h"
#include "schedule/UndoHistory.h"

class QTimer;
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
    // Starts reading the file on a thread of its own, for the next Load to
    // take in: a program starting reads its schedule while its windows are
    // made. The file must not change in between.
    void BeginLoad();
    // Writes the store to the file, whole and atomically (EFCreateError).
    void Save();

    // ---- the mode of work: chosen at the start, changed by new settings ----
    // Local work: edits are made and saved here.
    void WorkLocally();
    // Network work with the server at host and port (code page 932):
    // connecting starts now. A session that worked otherwise before leaves
    // that connection and its steps to undo behind.
    void Connect(const std::string& host, const std::string& port);
    // The connection ends (the program closes); nothing in local work.
    void Disconnect();
    bool Local() const override { return FLocal; }
    // A mode of work has been chosen.
    bool Started() const { return FStarted; }
    // Network work whose first connection could not be made: nothing is
    // connected, and nothing tries again until the settings say where.
    bool ConnectFailed() const { return FConnectFailed; }
    // The server as the user wrote it, "host:port" (UTF-8).
    QString ServerName() const;

    // ---- edits ----
    bool CanEdit() const override;
    std::size_t MostAddedAtOnce() const override;
    // The user's edit: made, or sent, and the next step to undo.
    TOutcome Submit(const TScheduleEdit& edit) override;
    bool CanUndo() const override { return FHistory.NextUndo() != nullptr; }
    bool CanRedo() const override { return FHistory.NextRedo() != nullptr; }
    std::string NextUndoSummary() const override;
    std::string NextRedoSummary() const override;
    // Local work: made and saved. Network work: a new change to the server.
    TUndoOutcome Undo() override;
    TUndoOutcome Redo() override;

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

    // The status bar's text: a notice for a few seconds (kNoticeMs), else
    // the mode's line: local work, or where the connection stands.
    const QString& Status() const { return FStatus; }
    // A notice in the status bar; the mode's line comes back after kNoticeMs
    // (the timer StatusReturn).
    void SetStatus(const QString& text);
    static constexpr int kNoticeMs = 8000;

signals:
    // Every change of the store, as it reports it: the views follow it.
    void storeChanged(const TScheduleChange& change);
    void statusChanged(const QString& text);
    // What can be undone or redone has changed.
    void historyChanged();
    // Received data could not be applied or saved, or the server refused a change.
    void receiveFailed(const QString& message);
    // The first connection could not be made (why, in words for the user);
    // no reconnect follows.
    void connectFailed(const QString& why);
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

    // A mode of work begins: what the one before held goes.
    void Begin(bool local);
    // A link of its own for each new mode of work, with the account in it.
    void NewLink();
    // Applies (local work) or sends an edit; NotNow when the server cannot take it.
    TOutcome Make(const TScheduleEdit& edit);
    // The mode's line anew from where the connection stands; a new state
    // takes the place of a notice at once.
    void ShowModeLine();
    QString NetworkLine() const;
    void Publish();
    TUndoOutcome TakeStep(bool undo);
    // What the user's edit (of history step `step`) did, in the status line:
    // at once in local work; in network work once the server's change for it
    // is back, in place of the server's own words for it.
    void Tell(const TScheduleEdit& edit, uint64_t step, const QString& text);
    void StoreChanged(const TScheduleChange& change);
    // Takes in what BeginLoad read; false when there is nothing to take
    // (never begun, or the read failed: Load reads again and reports it).
    bool TakeEarlyLoad(std::optional<TUnreadableLine>& unreadable);

    std::string FFileName;
    TScheduleStore FStore;
    // The file as BeginLoad read it, until Load takes it.
    struct TEarlyLoad {
        std::unique_ptr<TScheduleStore> Store;
        std::optional<TUnreadableLine> Unreadable;
    };
    std::future<TEarlyLoad> FEarlyLoad;
    TUndoHistory FHistory;
    bool FLocal = false;
    bool FStarted = false;
    bool FConnectFailed = false;
    QString FStatus;
    QString FModeLine;
    int FModeState = -1;  // what the mode's line says, without its figures
    QString FNotice;
    QTimer* FNoticeTimer;  // StatusReturn
    QTimer* FTick;         // StatusTick: the seconds to a reconnect, counted down
    // The user's last change in network work, until it is back from the
    // server: the schedule it leaves (its lines' counts, the line count).
    struct {
        bool Active = false;
        bool Back = false;
        uint64_t Step = 0;
        TLineCounts Counts;
        int Total = 0;
        QString Text;
    } FAwaited;
    std::unique_ptr<TTCPClient> FClient;
    std::unique_ptr<TServerAccount> FAccount;
    std::unique_ptr<TServerLink> FLink;  // after the client and the account, which it uses
};

// What to tell the user of a NUL byte in line `index` (from 0) of a file
// (UTF-8); empty when index is -1.
std::string NulLineText(std::string_view file, int index);
