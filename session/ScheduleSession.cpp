#include "session/ScheduleSession.h"

#include <functional>
#include <limits>
#include <utility>

#include "net/ServerLink.h"
#include "net/SyncProtocol.h"
#include "net/TCPClient.h"
#include "platform/base/DateTime.h"
#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "schedule/Import.h"
#include "session/Backups.h"
#include "session/ServerAccount.h"

std::string NulLineText(std::string_view file, int index) {
    if (index < 0) return {};
    // A NUL byte is damage (a text editor or a disk fault): the line is kept
    // byte for byte, and the user is told where it is.
    return std::string(file) + " の " + std::to_string(index + 1) +
           " 行目に NUL 文字があります（ファイルが壊れているかもしれません）。行はそのまま残します。";
}

TScheduleSession::TScheduleSession(std::string scheduleFile, QObject* parent)
    : QObject(parent), FFileName(std::move(scheduleFile)), FClient(std::make_unique<TTCPClient>()),
      FAccount(std::make_unique<TServerAccount>(ExtractFileDir(FFileName))) {
    FClient->setObjectName(QStringLiteral("TCPClient1"));
    TLinkHost& host = *this;
    FLink = std::make_unique<TServerLink>(host, *FClient);
    FLink->LogIn().SetHost(FAccount.get());
    FClient->OnSecured = [this](TTCPClient*, const std::string& fingerprint) { FLink->Secured(fingerprint); };
    FStore.OnChange = [this](const TScheduleChange& change) { emit storeChanged(change); };
    FClient->OnConnect = [this](TTCPClient*) {
        FAccount->Disconnected();
        FLink->Connected();
    };
    FClient->OnData = [this](TTCPClient*, const std::string& data) { FLink->Received(data); };
    FClient->OnError = [this](TTCPClient*, int, const std::string&) {
        FAccount->Disconnected();
        // A server of our kind that went away: the link tries again by itself.
        if (!FLink->ConnectFailed()) emit connectFailed();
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
        if (auto bad = FStore.LoadFromFile(FFileName)) tell(UnreadableLineText(*bad));
        tell(NulLineText(ExtractFileName(FFileName), FStore.FirstLineWithNul()));
    } catch (const Exception& e) {
        tell(e.Message());
    }
    return problems;
}

void TScheduleSession::Save() { FStore.SaveToFile(FFileName); }

void TScheduleSession::WorkLocally() {
    FLocal = true;
    SetStatus(QStringLiteral("ローカルで利用します。"));
}

void TScheduleSession::Connect(const std::string& host, const std::string& port) {
    FLocal = false;
    FClient->Host = host;
    FClient->Port = port;
    FAccount->SetServer(host, port);
    FClient->Open();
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

TScheduleEditor::TOutcome TScheduleSession::Submit(const TScheduleEdit& edit) {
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

void TScheduleSession::Withdraw(const std::string& line) { FStore.RemoveEntryLine(line); }

void TScheduleSession::LogInNow() {
    if (FLocal) return;
    FLink->LogIn().LogInNow();
    FLink->ReconnectNow();
}

bool TScheduleSession::AskHistory(std::size_t count) {
    return !FLocal && FLink->ServerKeepsSchedule() && FLink->LogIn().AskHistory(count);
}

void TScheduleSession::SetStatus(const QString& text) {
    FStatus = text;
    emit statusChanged(text);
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
            if (Store.OnChange) Store.OnChange({TScheduleChange::Reset, -1});
        }
    } quiet(FStore);
    for (const TScheduleEdit& edit : edits) ApplyEdit(FStore, edit);
}

void TScheduleSession::ReplaceWithReceived(std::vector<std::string> lines) { FStore.Assign(std::move(lines)); }

void TScheduleSession::ShowStatus(const std::string& text) { SetStatus(QString::fromStdString(text)); }

void TScheduleSession::ReceiveFailed(const std::string& message) { emit receiveFailed(QString::fromStdString(message)); }

void TScheduleSession::KeepBackup() {
    try {
        KeepDatedBackup(FFileName, ClockNow());
    } catch (const Exception& e) {
        emit receiveFailed(QString::fromStdString(e.Message()));
    }
}
