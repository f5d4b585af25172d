#include "session/ScheduleSession.h"

#include <QAbstractSocket>
#include <QTimer>
#include <functional>
#include <limits>
#include <utility>

#include "net/ServerLink.h"
#include "net/SyncProtocol.h"
#include "net/TCPClient.h"
#include "platform/base/DateTime.h"
#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/base/Sjis.h"
#include "schedule/Import.h"
#include "session/Backups.h"
#include "session/ServerAccount.h"

namespace {

// What the mode's line says, whatever its figures.
enum TModeState { msNone, msLocal, msConnecting, msConnected, msDown, msFailed };

// Why a first connection failed, in words a user can act on.
QString ConnectErrorText(int error, const std::string& message) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("接続を拒否されました");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("サーバーの場所またはポート番号が見つかりません");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("サーバーから応答がありません");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("ネットワークに接続できません");
    default:
        return QString::fromStdString(message);
    }
}

}  // namespace

std::string NulLineText(std::string_view file, int index) {
    if (index < 0) return {};
    // A NUL byte is damage (a text editor or a disk fault): the line is kept
    // byte for byte, and the user is told where it is.
    return std::string(file) + " の " + std::to_string(index + 1) +
           " 行目に NUL 文字があります（ファイルが壊れているかもしれません）。行はそのまま残します。";
}

TScheduleSession::TScheduleSession(std::string scheduleFile, QObject* parent)
    : QObject(parent),
      FFileName(std::move(scheduleFile)),
      FNoticeTimer(new QTimer(this)),
      FTick(new QTimer(this)),
      FClient(std::make_unique<TTCPClient>()),
      FAccount(std::make_unique<TServerAccount>(ExtractFileDir(FFileName))) {
    FClient->setObjectName(QStringLiteral("TCPClient1"));
    NewLink();
    FClient->OnSecured = [this](TTCPClient*, const std::string& fingerprint) { FLink->Secured(fingerprint); };
    FNoticeTimer->setObjectName(QStringLiteral("StatusReturn"));
    FNoticeTimer->setSingleShot(true);
    connect(FNoticeTimer, &QTimer::timeout, this, [this] {
        FNotice.clear();
        Publish();
    });
    FTick->setObjectName(QStringLiteral("StatusTick"));
    FTick->setInterval(1000);
    connect(FTick, &QTimer::timeout, this, &TScheduleSession::ShowModeLine);
    FStore.OnChange = [this](const TScheduleChange& change) { StoreChanged(change); };
    FClient->OnConnect = [this](TTCPClient*) {
        FAccount->Disconnected();
        FLink->Connected();
    };
    FClient->OnData = [this](TTCPClient*, const std::string& data) { FLink->Received(data); };
    FClient->OnError = [this](TTCPClient*, int error, const std::string& message) {
        FAccount->Disconnected();
        // A server of our kind that went away: the link tries again by itself.
        if (FLink->ConnectFailed()) return;
        FConnectFailed = true;
        ShowModeLine();
        emit connectFailed(ConnectErrorText(error, message));
    };
    FClient->OnClose = [this](TTCPClient*) {
        FAccount->Disconnected();
        // What the server sent last is applied first; a server of our kind
        // is waited for.
        if (!FLink->Closed()) emit serverClosed();
    };
}

TScheduleSession::~TScheduleSession() {
    FStore.OnChange = nullptr;
    FLink.reset();
}

std::string TScheduleSession::Load() {
    std::string problems;
    auto tell = [&](const std::string& text) {
        if (text.empty()) return;
        if (!problems.empty()) problems += "\n\n";
        problems += text;
    };
    try {
        std::optional<TUnreadableLine> bad;
        if (!TakeEarlyLoad(bad)) bad = FStore.LoadFromFile(FFileName);
        if (bad) tell(UnreadableLineText(*bad));
        tell(NulLineText(ExtractFileName(FFileName), FStore.FirstLineWithNul()));
    } catch (const Exception& e) {
        tell(e.Message());
    }
    return problems;
}

void TScheduleSession::BeginLoad() {
    FEarlyLoad = std::async(std::launch::async, [file = FFileName] {
        TEarlyLoad read{std::make_unique<TScheduleStore>(), std::nullopt};
        read.Unreadable = read.Store->LoadFromFile(file);
        return read;
    });
}

bool TScheduleSession::TakeEarlyLoad(std::optional<TUnreadableLine>& unreadable) {
    if (!FEarlyLoad.valid()) return false;
    TEarlyLoad read;
    try {
        read = FEarlyLoad.get();
    } catch (...) {
        // Read again here, where the error is reported as at any load.
        return false;
    }
    if (!FStore.TakeLoaded(std::move(*read.Store))) return false;
    unreadable = std::move(read.Unreadable);
    return true;
}

void TScheduleSession::Save() { FStore.SaveToFile(FFileName); }

void TScheduleSession::NewLink() {
    FLink = std::make_unique<TServerLink>(static_cast<TLinkHost&>(*this), *FClient);
    // The account pins the certificate and logs in: a link without it would
    // take any certificate.
    FLink->LogIn().SetHost(FAccount.get());
}

void TScheduleSession::Begin(bool local) {
    if (FStarted && !(local && FLocal)) {
        // The connection, its numbering and its reconnects start anew, and
        // what was done before is not taken back against another schedule.
        FClient->Close();
        NewLink();
        FHistory.Clear();
        emit historyChanged();
    }
    FLocal = local;
    FStarted = true;
    FConnectFailed = false;
    FAwaited.Active = false;
}

void TScheduleSession::WorkLocally() {
    Begin(true);
    ShowModeLine();
}

void TScheduleSession::Connect(const std::string& host, const std::string& port) {
    Begin(false);
    FClient->Host = host;
    FClient->Port = port;
    FAccount->SetServer(host, port);
    FClient->Open();
    ShowModeLine();
}

QString TScheduleSession::ServerName() const {
    return QString::fromStdString(SjisToUtf8(FClient->Host) + ":" + SjisToUtf8(FClient->Port));
}

void TScheduleSession::Disconnect() {
    if (!FLocal) FClient->Close();
}

bool TScheduleSession::CanEdit() const { return FLocal || FLink->CanChange(); }

std::size_t TScheduleSession::MostAddedAtOnce() const {
    if (FLocal) return std::numeric_limits<std::size_t>::max();
    // A server of the older kind refuses what one sender sends beyond its
    // burst, so a larger import would come in only in part.
    return FLink->ServerKeepsSchedule() ? kMaxBatch : kImportMostToServer;
}

TScheduleEditor::TOutcome TScheduleSession::Make(const TScheduleEdit& edit) {
    if (FLocal) {
        ApplyEdit(FStore, edit);
        // Saved even when a removed line was not there: the file is the store.
        Save();
        return TOutcome::Applied;
    }
    // Nothing is kept to be sent later: the user decides again once it is back.
    if (!FLink->CanChange()) return TOutcome::NotNow;
    FLink->Send(edit);
    return TOutcome::Sent;
}

TScheduleEditor::TOutcome TScheduleSession::Submit(const TScheduleEdit& edit) {
    if (!CanEdit()) return TOutcome::NotNow;
    if (FHistory.Done(edit, FStore)) {
        emit historyChanged();
        Tell(edit, FHistory.NextUndo()->Serial, QString::fromStdString(DoneText(edit)));
    }
    return Make(edit);
}

std::string TScheduleSession::NextUndoSummary() const {
    const TUndoHistory::TStep* step = FHistory.NextUndo();
    return step ? EditSummary(step->Edit) : std::string();
}

std::string TScheduleSession::NextRedoSummary() const {
    const TUndoHistory::TStep* step = FHistory.NextRedo();
    return step ? EditSummary(step->Edit) : std::string();
}

TScheduleEditor::TUndoOutcome TScheduleSession::Undo() { return TakeStep(true); }

TScheduleEditor::TUndoOutcome TScheduleSession::Redo() { return TakeStep(false); }

TScheduleEditor::TUndoOutcome TScheduleSession::TakeStep(bool undo) {
    const TUndoHistory::TStep* step = undo ? FHistory.NextUndo() : FHistory.NextRedo();
    TUndoOutcome out{TOutcome::NotNow, {}, step ? EditSummary(step->Edit) : std::string()};
    if (!step || !CanEdit()) return out;
    const bool onItsWay = FAwaited.Active && !FAwaited.Back && FAwaited.Step == step->Serial;
    out.Refusal = StepRefusal(FStore, *step, undo, onItsWay);
    if (!out.Refusal.empty()) return out;
    const TScheduleEdit edit = undo ? InverseEdit(step->Edit) : step->Edit;
    const uint64_t serial = step->Serial;
    if (undo)
        FHistory.Undone(FStore);
    else
        FHistory.Redone(FStore);
    emit historyChanged();
    Tell(edit, serial,
         QString::fromStdString(undo ? "元に戻しました（" + out.Summary + "）。Ctrl+Y でやり直せます。"
                                     : "やり直しました（" + out.Summary + "）。Ctrl+Z で元に戻せます。"));
    out.Outcome = Make(edit);
    return out;
}

void TScheduleSession::Tell(const TScheduleEdit& edit, uint64_t step, const QString& text) {
    if (FLocal) {
        SetStatus(text);
        return;
    }
    // Network work: said once the server's change for it is back.
    FAwaited.Counts = CountsAfter(FStore, edit);
    FAwaited.Total = FStore.Count();
    const TLineCounts now = CountsNow(FStore, edit);
    for (std::size_t i = 0; i < now.size(); ++i) FAwaited.Total += FAwaited.Counts[i].Count - now[i].Count;
    FAwaited.Text = text;
    FAwaited.Step = step;
    FAwaited.Back = false;
    FAwaited.Active = true;
}

void TScheduleSession::StoreChanged(const TScheduleChange& change) {
    emit storeChanged(change);
    if (FAwaited.Active && !FAwaited.Back && FStore.Count() == FAwaited.Total && !FirstChanged(FStore, FAwaited.Counts))
        FAwaited.Back = true;
}

void TScheduleSession::LogInNow() {
    if (FLocal) return;
    FLink->LogIn().LogInNow();
    FLink->ReconnectNow();
}

bool TScheduleSession::AskHistory(std::size_t count) {
    return !FLocal && FLink->ServerKeepsSchedule() && FLink->LogIn().AskHistory(count);
}

void TScheduleSession::SetStatus(const QString& text) {
    FNotice = text;
    if (text.isEmpty())
        FNoticeTimer->stop();
    else
        FNoticeTimer->start(kNoticeMs);
    Publish();
}

void TScheduleSession::Publish() {
    const QString& text = FNotice.isEmpty() ? FModeLine : FNotice;
    if (text == FStatus) return;
    FStatus = text;
    emit statusChanged(FStatus);
}

void TScheduleSession::ShowModeLine() {
    int state = msNone;
    QString line;
    if (FStarted && FLocal) {
        state = msLocal;
        line = QStringLiteral("ローカルで利用します。");
    } else if (FStarted) {
        line = NetworkLine();
        state = FConnectFailed                                                  ? msFailed
                : FLink->CanChange()                                            ? msConnected
                : FLink->State() == TServerLink::TState::Down && FLink->SecondsToReconnect() >= 0 ? msDown
                                                                                : msConnecting;
    }
    // A connection that changes is news: it takes the place of a notice.
    if (state != FModeState) {
        FNotice.clear();
        FNoticeTimer->stop();
        FAwaited.Active = false;
    }
    FModeState = state;
    FModeLine = line;
    if (state == msDown)
        FTick->start();
    else
        FTick->stop();
    Publish();
}

QString TScheduleSession::NetworkLine() const {
    const QString server = QStringLiteral("サーバー %1").arg(ServerName());
    if (FConnectFailed)
        return server + QStringLiteral(" に接続できません。ツールバーの「設定」でサーバーの場所とポート番号を確かめてください。");
    if (FLink->CanChange()) return server + QStringLiteral(" に接続済み");
    const int seconds = FLink->State() == TServerLink::TState::Down ? FLink->SecondsToReconnect() : -1;
    if (seconds >= 0) {
        const QString wait = QStringLiteral("再接続まで %1 秒（それまで予定の入力・修正・削除はできません）").arg(seconds);
        // A reason of the link's own (a changed certificate, data it could
        // not use) stays in view until the next connection.
        const std::string& why = FLink->DownReason();
        if (!why.empty()) return QString::fromStdString(why) + wait;
        return server + QStringLiteral(" との接続が切れました。") + wait;
    }
    return server + QStringLiteral(" に接続中…");
}

void TScheduleSession::ApplyReceived(const TScheduleEdit& edit) { ApplyEdit(FStore, edit); }

void TScheduleSession::ApplyReceivedBatch(const std::vector<TScheduleEdit>& edits) {
    if (edits.size() <= 1) {
        if (!edits.empty()) ApplyEdit(FStore, edits.front());
        return;
    }
    // The views hear of the batch once, as a new schedule, also when it
    // stops half-way: each change on its own would redraw every calendar.
    struct Quiet {
        TScheduleStore& Store;
        std::function<void(const TScheduleChange&)> Notify;
        explicit Quiet(TScheduleStore& store) : Store(store), Notify(std::exchange(store.OnChange, nullptr)) {}
        ~Quiet() {
            Store.OnChange = std::move(Notify);
            if (Store.OnChange) Store.OnChange(TScheduleChange{});
        }
    } quiet(FStore);
    for (const TScheduleEdit& edit : edits) ApplyEdit(FStore, edit);
}

void TScheduleSession::ReplaceWithReceived(std::vector<std::string> lines) { FStore.Assign(std::move(lines)); }

void TScheduleSession::ShowStatus(const std::string& text) {
    if (!FLink->CanChange()) {
        // Where the connection stands is the mode's line's to say, once the
        // link has set up what comes next (its reconnect starts after it speaks).
        QMetaObject::invokeMethod(this, &TScheduleSession::ShowModeLine, Qt::QueuedConnection);
        return;
    }
    const int before = FModeState;
    ShowModeLine();
    if (FModeState != before) return;
    // The server's word for a change: the user's own, once it is back, says
    // what it did and how to take it back.
    if (FAwaited.Active && FAwaited.Back) {
        FAwaited.Active = false;
        SetStatus(FAwaited.Text);
        return;
    }
    SetStatus(QString::fromStdString(text));
}

void TScheduleSession::ReceiveFailed(const std::string& message) {
    // The user's change not back, and a failure instead: the server may have
    // refused it, so it is waited for no longer.
    if (FAwaited.Active && !FAwaited.Back) FAwaited.Active = false;
    emit receiveFailed(QString::fromStdString(message));
}

void TScheduleSession::KeepBackup() {
    try {
        KeepDatedBackup(FFileName, ClockNow());
    } catch (const Exception& e) {
        emit receiveFailed(QString::fromStdString(e.Message()));
    }
}
