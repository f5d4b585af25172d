#include "net/ServerLink.h"

#include <QTimer>
#include <algorithm>
#include <utility>

#include "net/Messages.h"
#include "net/OlderLink.h"
#include "net/SyncProtocol.h"
#include "net/SyncedLink.h"
#include "net/TCPClient.h"
#include "platform/base/DateTime.h"
#include "platform/base/Exception.h"
#include "platform/base/Sjis.h"
#include "schedule/EntryLine.h"

namespace {
// How long the link waits for the answer to its hello: a server of the older
// kind that does not echo it says nothing at all.
constexpr int kHelloWaitMs = 3000;
constexpr int kMaxRetrySeconds = 30;
// In step this long, a connection counts as one that held.
constexpr int kSteadyMs = 60000;
constexpr std::string_view kAnswer = "HELLO ";
// The plain loss of a connection: the status says it in its own words.
constexpr std::string_view kConnectionLost = "サーバーとの接続が切れました。";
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
    FHelloWait->stop();
    // No answer in time: a server of the older kind that keeps our hello to
    // itself. The start of an answer that did not come whole in that time is
    // held back, in case its rest still comes.
    Speak(TState::OlderBySilence);
    ShowLoggedIn();
    std::string first = std::exchange(FFirst, std::string());
    if (first.size() < kAnswer.size() && kAnswer.starts_with(first))
        FFirst = std::move(first);
    else
        Received(first);
}

void TServerLink::Received(std::string_view data) {
    if (data.empty()) return;
    try {
        Receive(data);
    } catch (const std::exception& e) {
        Unusable(e);
    }
}

void TServerLink::Receive(std::string_view data) {
    switch (FState) {
    case TState::Hello: {
        // Our server may echo a change or two in the older protocol before
        // it reads the hello; its answer then follows, and the schedule in
        // it holds those changes. A server of the older kind echoes the
        // hello itself, after what it sent before.
        FFirst += data;
        const std::size_t answer = FFirst.find(kAnswer);
        const bool echoed = FFirst.find("1," + std::string(kHelloPrefix)) != std::string::npos;
        if (answer == std::string::npos && !echoed) {
            // Much more than an echo or two, and no answer: the older kind.
            if (FFirst.size() > kMaxFirstBytes) HelloWaitOver();
            return;
        }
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
    case TState::OlderBySilence: {
        // A busy server of our kind may answer after the wait; anything else
        // first, and it is the older kind for good.
        std::string held = std::exchange(FFirst, std::string()) + std::string(data);
        if (held.size() < kAnswer.size() && kAnswer.starts_with(held)) {
            FFirst = std::move(held);
            return;
        }
        if (held.starts_with(kAnswer))
            Speak(TState::Synced);
        else
            FState = TState::Older;
        FProtocol->Received(held);
        return;
    }
    case TState::Older:
    case TState::Synced:
        FProtocol->Received(data);
        return;
    case TState::Down:
        return;
    }
}

void TServerLink::Unusable(const std::exception& e) {
    const auto* own = dynamic_cast<const Exception*>(&e);
    const std::string why = own ? "（" + own->Message() + "）" : std::string();
    if (FState == TState::Synced) {
        FPosition = {};
        FClient.Close();
        ScheduleReconnect("サーバーから受け取ったデータを処理できませんでした" + why + "。");
        return;
    }
    // The older protocol has no way to catch up: the user is told, and the
    // link reads on.
    if (FState != TState::Down) FHost.ReceiveFailed("サーバーから受け取ったデータを処理できませんでした" + why + "。");
}

bool TServerLink::Closed() {
    FHelloWait->stop();
    if (FProtocol) FProtocol->Closed();
    if (FState == TState::Synced || FServerOfOurs) {
        ScheduleReconnect(std::string(kConnectionLost));
        return true;
    }
    return false;
}

bool TServerLink::ConnectFailed() {
    if (!FServerOfOurs) return false;
    ScheduleReconnect(std::string(kConnectionLost));
    return true;
}

void TServerLink::ScheduleReconnect(const std::string& why) {
    // After a connection that held for a while the pauses start again at the
    // shortest; one that failed soon after it came in step (a server that
    // crashes again, or sends what cannot be used) makes them grow.
    if (FInStepSince != std::chrono::system_clock::time_point{} &&
        ClockNow() - FInStepSince >= std::chrono::milliseconds(kSteadyMs))
        FRetryDelay = 1;
    FInStepSince = {};
    FState = TState::Down;
    FDownReason = why == kConnectionLost ? std::string() : why;
    FHost.ShowStatus(why + std::to_string(FRetryDelay) +
                     " 秒後に再接続します。再接続するまで予定の入力・修正・削除はできません。");
    FRetry->start(FRetryDelay * 1000);
    FRetryDelay = std::min(FRetryDelay * 2, kMaxRetrySeconds);
}

int TServerLink::SecondsToReconnect() const {
    if (!FRetry->isActive()) return -1;
    // A coarse timer may report a little more than it was started with.
    return (std::clamp(FRetry->remainingTime(), 0, FRetry->interval()) + 999) / 1000;
}

void TServerLink::InStep() {
    FInStepSince = ClockNow();
    FDownReason.clear();
    ShowLoggedIn();
}

void TServerLink::OutOfStep(bool wholeAgain) {
    if (wholeAgain) FPosition = {};
    FClient.Close();
    ScheduleReconnect(wholeAgain ? "サーバーから読めないデータが届きました。" : "サーバーと予定を合わせ直します。");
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
    FDownReason = why;
    FHost.ShowStatus(why + std::to_string(FRetryDelay) + " 秒後に再接続します。");
    FRetry->start(FRetryDelay * 1000);
    FRetryDelay = std::min(FRetryDelay * 2, kMaxRetrySeconds);
}

void TServerLink::ReconnectNow() {
    if (FState != TState::Down || FClient.State() != TTCPClient::TState::Idle) return;
    FRetryDelay = 1;
    FRetry->start(0);
}
