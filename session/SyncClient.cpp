#include "session/SyncClient.h"

#include "net/ServerLink.h"
#include "net/TCPClient.h"
#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/base/Sjis.h"
#include "session/ServerAccount.h"

TSyncClient::TSyncClient(TScheduleDocument& document, QObject* parent)
    : QObject(parent),
      FDocument(document),
      FClient(std::make_unique<TTCPClient>()),
      FAccount(std::make_unique<TServerAccount>(ExtractFileDir(document.FileName()))) {
    FClient->setObjectName(QStringLiteral("TCPClient1"));
    NewLink();
    FClient->OnSecured = [this](TTCPClient*, const std::string& fingerprint) { FLink->Secured(fingerprint); };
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
        Refresh();
        emit connectFailed(error, QString::fromStdString(message));
    };
    FClient->OnClose = [this](TTCPClient*) {
        FAccount->Disconnected();
        // What the server sent last is applied first; a server of our kind
        // is waited for.
        if (!FLink->Closed()) emit serverClosed();
    };
    connect(&FDocument, &TScheduleDocument::storeChanged, this, &TSyncClient::StoreChanged);
}

TSyncClient::~TSyncClient() { FLink.reset(); }

void TSyncClient::NewLink() {
    FLink = std::make_unique<TServerLink>(static_cast<TLinkHost&>(*this), *FClient);
    // The account pins the certificate and logs in: a link without it would
    // take any certificate.
    FLink->LogIn().SetHost(FAccount.get());
}

void TSyncClient::Restart(bool anew) {
    if (anew) {
        FClient->Close();
        NewLink();
    }
    FConnectFailed = false;
    FAwaited.Active = false;
    FState = State();
}

void TSyncClient::Connect(const std::string& host, const std::string& port) {
    FClient->Host = host;
    FClient->Port = port;
    FAccount->SetServer(host, port);
    FClient->Open();
    Refresh();
}

void TSyncClient::Disconnect() { FClient->Close(); }

TSyncState TSyncClient::State() const {
    if (FConnectFailed) return TSyncState::Failed;
    if (FLink->CanChange()) return TSyncState::Connected;
    if (FLink->State() == TServerLink::TState::Down && FLink->SecondsToReconnect() >= 0) return TSyncState::Down;
    return TSyncState::Connecting;
}

int TSyncClient::SecondsToReconnect() const {
    return FLink->State() == TServerLink::TState::Down ? FLink->SecondsToReconnect() : -1;
}

const std::string& TSyncClient::DownReason() const { return FLink->DownReason(); }

QString TSyncClient::ServerName() const {
    return QString::fromStdString(SjisToUtf8(FClient->Host) + ":" + SjisToUtf8(FClient->Port));
}

bool TSyncClient::CanChange() const { return FLink->CanChange(); }

void TSyncClient::LogInNow() {
    FLink->LogIn().LogInNow();
    FLink->ReconnectNow();
}

bool TSyncClient::AskHistory(std::size_t count) {
    return FLink->ServerKeepsSchedule() && FLink->LogIn().AskHistory(count);
}

bool TSyncClient::Send(const TScheduleEdit& edit) {
    // Nothing is kept to be sent later: the user decides again once it is back.
    if (!FLink->CanChange()) return false;
    FLink->Send(edit);
    return true;
}

void TSyncClient::Await(const TEditReport& report, uint64_t step, const TScheduleEdit& sent) {
    const TScheduleStore& store = FDocument.Store();
    FAwaited.Counts = CountsAfter(store, sent);
    FAwaited.Total = store.Count();
    const TLineCounts now = CountsNow(store, sent);
    for (std::size_t i = 0; i < now.size(); ++i) FAwaited.Total += FAwaited.Counts[i].Count - now[i].Count;
    FAwaited.Report = report;
    FAwaited.Step = step;
    FAwaited.Back = false;
    FAwaited.Active = true;
}

void TSyncClient::StoreChanged() {
    const TScheduleStore& store = FDocument.Store();
    if (FAwaited.Active && !FAwaited.Back && store.Count() == FAwaited.Total && !FirstChanged(store, FAwaited.Counts))
        FAwaited.Back = true;
}

bool TSyncClient::Refresh() {
    const TSyncState now = State();
    const bool changed = now != FState;
    // A connection that changes ends the wait for the user's change: it may
    // never come back on this one.
    if (changed) FAwaited.Active = false;
    FState = now;
    emit stateChanged();
    return changed;
}

// ---- the link's host ----

const TScheduleStore& TSyncClient::Schedule() const { return FDocument.Store(); }

void TSyncClient::ApplyReceived(const TScheduleEdit& edit) { FDocument.ApplyReceived(edit); }

void TSyncClient::ApplyReceivedBatch(const std::vector<TScheduleEdit>& edits) { FDocument.ApplyReceivedBatch(edits); }

void TSyncClient::ReplaceWithReceived(std::vector<std::string> lines) { FDocument.ReplaceWithReceived(std::move(lines)); }

void TSyncClient::SaveSchedule() { FDocument.Save(); }

void TSyncClient::ShowStatus(const std::string& text) {
    if (!FLink->CanChange()) {
        // Where the connection stands is for the status to say, once the
        // link has set up what comes next (its reconnect starts after it speaks).
        QMetaObject::invokeMethod(this, [this] { Refresh(); }, Qt::QueuedConnection);
        return;
    }
    if (Refresh()) return;
    // The server's word for a change: the user's own, once it is back, is
    // told as the user's.
    if (FAwaited.Active && FAwaited.Back) {
        FAwaited.Active = false;
        emit editBack(FAwaited.Report);
        return;
    }
    emit serverReport(QString::fromStdString(text));
}

void TSyncClient::ReceiveFailed(const std::string& message) {
    // The user's change not back, and a failure instead: the server may have
    // refused it, so it is waited for no longer.
    if (FAwaited.Active && !FAwaited.Back) FAwaited.Active = false;
    emit receiveFailed(QString::fromStdString(message));
}

void TSyncClient::KeepBackup() {
    try {
        FDocument.KeepBackup();
    } catch (const Exception& e) {
        emit receiveFailed(QString::fromStdString(e.Message()));
    }
}
