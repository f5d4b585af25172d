#include "net/ServerLink.h"

#include <QTimer>
#include <algorithm>
#include <utility>

#include "net/Messages.h"
#include "net/OlderLink.h"
#include "net/SyncProtocol.h"
#include "net/SyncedLink.h"
#include "net/TCPClient.h"
#include "platform/base/Exception.h"
#include "platform/base/Sjis.h"
#include "schedule/EntryLine.h"

namespace {
// How long the link waits for the answer to its hello: a server of the older
// kind that does not echo it says nothing at all.
constexpr int kHelloWaitMs = 3000;
constexpr int kMaxRetrySeconds = 30;
constexpr std::string_view kAnswer = "HELLO ";
}  // namespace

void CheckReceivedLine(std::string_view line, std::string_view where) {
    if (auto bad = FirstUnreadableLine({std::string(line)}))
        throw EConvertError(std::string(where) + "「" + SjisToUtf8(line) + "」を読めません（" + bad->Message +
                            "）。カレンダーには表示されません。");
}

TServerLink::TServerLink(TLinkHost& host, TTCPClient& client)
    : FHost(host), FClient(client), FHelloWait(new QTimer(&client)), FRetry(new QTimer(&client)), FLogIn(client) {
    FHelloWait->setObjectName(QStringLiteral("HelloWait"));
    FHelloWait->setSingleShot(true);
    QObject::connect(FHelloWait, &QTimer::timeout, [this] { HelloWaitOver(); });
    FRetry->setObjectName(QStringLiteral("Reconnect"));
    FRetry->setSingleShot(true);
    QObject::connect(FRetry, &QTimer::timeout, [this] {
        if (FClient.State() != TTCPClient::TState::Idle) return;
        FHost.ShowStatus("サーバーに再接続しています…");
        FClient.Open();
    });
}

TServerLink::~TServerLink() {
    FProtocol.reset();
    delete FRetry;
    delete FHelloWait;
}

// Changes can go: who we are, in the status text.
void TServerLink::ShowLoggedIn() { FHost.ShowStatus(LoginStatusText(FClient.PeerAddress(), FClient.LocalPort())); }

void TServerLink::Speak(TState state) {
    FState = state;
    if (state == TState::Synced)
        FProtocol = std::make_unique<TSyncedLink>(*this, FHost, FClient, FPosition);
    else
        FProtocol = std::make_unique<TOlderLink>(FHost, FClient);
}

void TServerLink::Connected() {
    FState = TState::Hello;
    FProtocol.reset();
    FFirst.clear();
    FLogIn.NewConnection();
    FClient.SendText(HelloMessage(FPosition.Epoch, FPosition.Seq));
    FHelloWait->start(kHelloWaitMs);
}

void TServerLink::HelloWaitOver() {
    if (FState != TState::Hello) return;
    if (!FFirst.empty() && kAnswer.starts_with(FFirst)) {
        FHelloWait->start(kHelloWaitMs);  // the answer has begun
        return;
    }
    // No answer: a server of the older kind that keeps our hello to itself.
    Speak(TState::OlderBySilence);
    ShowLoggedIn();
    if (!FFirst.empty()) Received(std::exchange(FFirst, std::string()));
}

void TServerLink::Received(std::string_view data) {
    switch (FState) {
    case TState::Hello: {
        // Our server may echo a change or two in the older protocol before
        // it reads the hello; its answer then follows, and the schedule in
        // it holds those changes. A server of the older kind echoes the
        // hello itself, after what it sent before.
        FFirst += data;
        const std::size_t answer = FFirst.find(kAnswer);
        const bool echoed = FFirst.find("1," + std::string(kHelloPrefix)) != std::string::npos;
        if (answer == std::string::npos && !echoed) return;
        FHelloWait->stop();
        std::string first = std::exchange(FFirst, std::string());
        if (answer != std::string::npos) {
            Speak(TState::Synced);
            first.erase(0, answer);
        } else {
            Speak(TState::Older);
            ShowLoggedIn();
        }
        FProtocol->Received(first);
        return;
    }
    case TState::OlderBySilence:
        // A busy server of our kind may answer after the wait; anything else
        // first, and it is the older kind for good.
        if (data.starts_with(kAnswer))
            Speak(TState::Synced);
        else
            FState = TState::Older;
        FProtocol->Received(data);
        return;
    case TState::Older:
    case TState::Synced:
        FProtocol->Received(data);
        return;
    case TState::Down:
        return;
    }
}

bool TServerLink::Closed() {
    FHelloWait->stop();
    if (FProtocol) FProtocol->Closed();
    if (FState == TState::Synced || FServerOfOurs) {
        ScheduleReconnect();
        return true;
    }
    return false;
}

bool TServerLink::ConnectFailed() {
    if (!FServerOfOurs) return false;
    ScheduleReconnect();
    return true;
}

void TServerLink::ScheduleReconnect() {
    FState = TState::Down;
    FHost.ShowStatus("サーバーとの接続が切れました。" + std::to_string(FRetryDelay) +
                     " 秒後に再接続します。再接続するまで予定の入力・修正・削除はできません。");
    FRetry->start(FRetryDelay * 1000);
    FRetryDelay = std::min(FRetryDelay * 2, kMaxRetrySeconds);
}

void TServerLink::InStep() {
    FRetryDelay = 1;
    ShowLoggedIn();
}

void TServerLink::OutOfStep(bool wholeAgain) {
    if (wholeAgain) FPosition = {};
    FClient.Close();
    FState = TState::Down;
    FHost.ShowStatus("サーバーと予定を合わせ直しています…");
    FRetry->start(0);
}

bool TServerLink::CanChange() const {
    if (FClient.State() != TTCPClient::TState::Connected || !FProtocol) return false;
    return FState != TState::Hello && FState != TState::Down && FProtocol->CanChange();
}

void TServerLink::Send(const TScheduleEdit& edit) {
    if (FProtocol && FState != TState::Down) FProtocol->Send(edit);
}

void TServerLink::Secured(const std::string& fingerprint) {
    std::string why;
    if (!FLogIn.Secured(fingerprint, why)) Refuse(why);
}

void TServerLink::Refuse(const std::string& why) {
    FHelloWait->stop();
    FClient.Close();
    FState = TState::Down;
    FHost.ShowStatus(why + std::to_string(FRetryDelay) + " 秒後に再接続します。");
    FRetry->start(FRetryDelay * 1000);
    FRetryDelay = std::min(FRetryDelay * 2, kMaxRetrySeconds);
}

void TServerLink::ReconnectNow() {
    if (FState != TState::Down || FClient.State() != TTCPClient::TState::Idle) return;
    FRetryDelay = 1;
    FRetry->start(0);
}
