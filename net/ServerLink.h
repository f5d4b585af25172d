#pragma once
// The client side of the server link. The store changes only through what
// the server sends back; every applied change is saved.
//
// At connect the link says hello (SyncProtocol.h) and waits for the answer,
// which chooses the protocol for the connection: a server of our kind answers
// with its schedule and then sends every change in order (TSyncedLink); when
// it goes away the link reconnects by itself, with a growing pause, and
// catches up. A server of the older kind echoes the hello or says nothing,
// and the link speaks the older protocol with it (TOlderLink).
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "net/LogInStep.h"
#include "net/ProtocolLink.h"

class QTimer;
class TTCPClient;

// Where this program stands in a server's numbered changes: the server run
// (epoch) and the last change applied. Kept from one connection to the next.
struct TSyncPosition {
    std::string Epoch;  // empty: nothing the server knows of
    uint64_t Seq = 0;
};

class TServerLink {
public:
    TServerLink(TLinkHost& host, TTCPClient& client);
    ~TServerLink();
    TServerLink(const TServerLink&) = delete;
    TServerLink& operator=(const TServerLink&) = delete;

    // Where the connection stands.
    enum class TState {
        Hello,           // the hello sent, its answer not yet here
        OlderBySilence,  // no answer in time: the older kind, unless a late answer comes first
        Older,           // a server of the older kind
        Synced,          // a server of our kind
        Down,            // closed, or out of step: a reconnect is on its way
    };
    TState State() const { return FState; }

    // ---- the connection's events ----
    // The connection is up: the hello goes out.
    void Connected();
    // One read from the server.
    void Received(std::string_view data);
    // The server closed. True when the link reconnects by itself (a server
    // of our kind); false: the connection is over.
    bool Closed();
    // Connecting failed; true when the link tries again by itself (it had
    // been synced with a server of our kind before), false at the first connect.
    bool ConnectFailed();

    // Whether changes can go to the server now: always with a server of the
    // older kind; with ours, once the link is in step with it.
    bool CanChange() const;
    // The server keeps the schedule (our kind): it takes a modify as one change.
    bool ServerKeepsSchedule() const { return FState == TState::Synced; }
    // Sends one edit in the connection's protocol.
    void Send(const TScheduleEdit& edit);

    // Seconds before the next reconnect (1, 2, 4 … 30), for tests.
    int RetryDelaySeconds() const { return FRetryDelay; }
    // Seconds left until the reconnect on its way (rounded up), or -1 when none is.
    int SecondsToReconnect() const;
    // Why the link is waiting to reconnect, in words for the user (empty
    // when the server simply went away).
    const std::string& DownReason() const { return FDownReason; }

    // Bytes held before the protocol is known: the answer to the hello may
    // follow an echo or two, no more.
    static constexpr std::size_t kMaxFirstBytes = 16 * 1024;
    // ---- TLS and the log-in (LogInStep.h) ----
    TLogInStep& LogIn() { return FLogIn; }
    const TLogInStep& LogIn() const { return FLogIn; }
    // The connection speaks TLS with this certificate (TTCPClient::OnSecured).
    void Secured(const std::string& fingerprint);
    // Ends the connection for a reason of its own (a certificate refused):
    // the status says why, and the link tries again later, as after a close.
    void Refuse(const std::string& why);
    // A link waiting to reconnect does it now (the user changed what it needs).
    void ReconnectNow();

private:
    friend class TSyncedLink;
    // ---- what the synced protocol tells the link ----
    // The whole schedule or the catch-up is in: changes can go.
    void InStep();
    // The records fit together no more: connect again, after the same
    // growing pause as after a lost connection, and ask from the last change
    // applied or, when `wholeAgain`, for the whole schedule.
    void OutOfStep(bool wholeAgain);

    void Speak(TState state);
    void Receive(std::string_view data);
    void HelloWaitOver();
    void ShowLoggedIn();
    // What could not be handled of a received record (an error that is not
    // the store's or the file's): the connection ends and a new one follows.
    void Unusable(const std::exception& e);
    // Closed: the next connect after the pause; `why` opens the status text.
    void ScheduleReconnect(const std::string& why);

    TLinkHost& FHost;
    TTCPClient& FClient;
    TState FState = TState::Hello;
    std::unique_ptr<TProtocolLink> FProtocol;
    std::string FFirst;  // bytes before the protocol was known
    // The link's timers are children of the socket (HelloWait, Reconnect),
    // where a test finds them; the link deletes them.
    QTimer* FHelloWait;
    TSyncPosition FPosition;
    bool FServerOfOurs = false;  // one of ours answered once: reconnect when it goes
    QTimer* FRetry;
    int FRetryDelay = 1;
    std::string FDownReason;
    // When the connection came in step (the program's clock); zero while
    // it is not. One that held for a while starts the pauses again at 1 s.
    std::chrono::system_clock::time_point FInStepSince{};
    TLogInStep FLogIn;
};
