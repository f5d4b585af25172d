/*
 * Client login for one connection, driven line by line from the server in arrival order. Take owns
 * the HELLO greeting, an optional STARTTLS right after it, the login offer, the OK/NO answer and a
 * counted batch of history lines, and it returns NotMine for anything else. Secured compares a TLS
 * certificate fingerprint with the kept pin, or pins the first one seen. LogInNow sends a token or
 * a password once an offer has come, no request is pending and the link may carry secrets.
 * NewConnection clears all of this state between connections; without FHost, answers are kept but
 * nobody is told.
 */
#include "net/LogInStep.h"

#include "net/TCPClient.h"
#include "platform/base/Exception.h"

// Without this reset, FSecured from an earlier link could let secrets go over a plain one, and a
// leftover FSent would keep LogInNow from sending.
void TLogInStep::NewConnection() {
    FAfterHello = FSeenHello = FSecured = false;
    FOffer.reset();
    FSent.reset();
    FAccount.reset();
    FHistoryLeft = 0;
    FHistoryComing = false;
    FHistory.clear();
}

// Secrets may go after Secured accepted a certificate, over a link the client reports as
// encrypted, or to a loopback 127.x peer.
bool TLogInStep::MaySendSecrets() const {
    return FSecured || FClient.Encrypted() || FClient.PeerAddress().starts_with("127.");
}

TLogInStep::TTake TLogInStep::Take(std::string_view line, std::string& why) {
    if (line.starts_with("HELLO ")) {
        // Before TLS, before anything of the server is taken.
        if (FHost) {
            why = FHost->KeptFilesFault();
            if (!why.empty()) return TTake::Refuse;
        }
        FSeenHello = FAfterHello = true;
        // HELLO counts as NotMine so that other handlers see it too.
        return TTake::NotMine;
    }
    if (!FSeenHello) return TTake::NotMine;
    // Only the line right after HELLO can start TLS. The flag is cleared first, so a later
    // STARTTLS line falls through to the other parsers.
    if (FAfterHello) {
        FAfterHello = false;
        if (line == kStartTlsRecord) {
            FClient.StartTls();
            return TTake::Taken;
        }
        // A server pinned before that no longer speaks TLS: someone may be
        // in the middle, or it was set up again; the user decides.
        std::string pinned;
        try {
            pinned = FHost ? FHost->PinnedFingerprint() : std::string();
        } catch (const Exception& e) {
            why = e.Message();
            return TTake::Refuse;
        }
        if (!pinned.empty()) {
            // No certificate was shown, so the refusal passes an empty fingerprint.
            FHost->CertificateRefused({});
            why = "サーバーが暗号化せずに応答したため、接続しませんでした（前回は暗号化していました）。";
            return TTake::Refuse;
        }
    }
    if (const std::optional<TLoginOffer> offer = ParseLoginRecord(line)) {
        FOffer = *offer;
        LogInNow();
        return TTake::Taken;
    }
    if (line.starts_with("OK ") || line.starts_with("NO ")) {
        const std::optional<TAuthAnswer> answer = ParseAuthAnswer(line);
        if (!answer) return TTake::NotMine;
        // Whether the pending request used a token is read before FSent is cleared. Clearing FSent
        // lets LogInNow send again.
        const bool byToken = FSent == TAuthRequest::Token;
        FSent.reset();
        if (answer->Ok) FAccount = *answer;
        if (!FHost) return TTake::Taken;
        if (answer->Ok) FHost->LoggedIn(*answer);
        else FHost->LogInRefused(*answer, byToken);
        // An ended session: the password, when one was typed meanwhile.
        if (!answer->Ok && byToken && !FHost->Credentials().Password.empty()) LogInNow();
        return TTake::Taken;
    }
    if (const std::optional<std::size_t> count = ParseHistoryHead(line)) {
        FHistory.clear();
        FHistoryLeft = *count;
        FHistoryComing = true;
    } else if (FHistoryComing && line.starts_with("h ")) {
        if (const std::optional<TSyncHistoryRecord> record = ParseHistoryLine(line)) FHistory.push_back(*record);
        // An "h " line counts toward the total even when it does not parse. A head of 0 delivers
        // an empty list at once, and once the count reaches zero, further "h " lines are NotMine.
        --FHistoryLeft;
    } else {
        return TTake::NotMine;
    }
    if (FHistoryLeft == 0) {
        FHistoryComing = false;
        if (FHost) FHost->HistoryArrived(FHistory);
        FHistory.clear();
    }
    return TTake::Taken;
}

bool TLogInStep::Secured(const std::string& fingerprint, std::string& why) {
    std::string pinned;
    // Reading the pin can raise, for example on a file others may open; then the connection is
    // refused with that message.
    try {
        pinned = FHost ? FHost->PinnedFingerprint() : std::string();
    } catch (const Exception& e) {
        why = e.Message();
        return false;
    }
    if (!pinned.empty() && pinned != fingerprint) {
        FHost->CertificateRefused(fingerprint);
        why = "サーバーの証明書が前回と違うため、接続しませんでした。設定画面で確かめてください。";
        return false;
    }
    // With no pin kept yet, the first certificate seen becomes the pin.
    if (pinned.empty() && FHost) FHost->PinFingerprint(fingerprint);
    FSecured = true;
    return true;
}

void TLogInStep::LogInNow() {
    // Typed while the connection is away: the next one's offer takes it.
    if (!FOffer || !FHost || FSent || FClient.State() != TTCPClient::TState::Connected) return;
    const TLogInCredentials c = FHost->Credentials();
    if (c.Name.empty() || (c.Token.empty() && c.Password.empty())) {
        // With missing credentials, the host is asked only when the offer requires login or a name
        // has been typed.
        if (FOffer->Mode == TLoginMode::Required || !c.Name.empty()) FHost->LogInNeeded(FOffer->Mode == TLoginMode::Required);
        return;
    }
    // The refusal is made here and nothing is sent; it is reported as not by token.
    if (!FOffer->Secure || !MaySendSecrets()) {
        TAuthAnswer refused;
        refused.Why = "insecure";
        FHost->LogInRefused(refused, false);
        return;
    }
    TAuthRequest request;
    // A kept token is used before a password, and a token request carries no name.
    if (!c.Token.empty()) {
        request.Kind = TAuthRequest::Token;
        request.Secret = c.Token;
    } else {
        request.Kind = TAuthRequest::Password;
        request.Name = c.Name;
        request.Secret = c.Password;
    }
    FSent = request.Kind;
    std::string record = AuthRecord(request);
    FClient.SendText(record);
    // The secret is overwritten in this copy of the record once it has been sent.
    std::fill(record.begin(), record.end(), '\0');
}

// Nothing is sent or queued before HELLO or while disconnected; false tells the caller so.
bool TLogInStep::AskHistory(std::size_t count) {
    if (!FSeenHello || FClient.State() != TTCPClient::TState::Connected) return false;
    FClient.SendText(HistoryRequest(count));
    return true;
}

// Only "login" and "read-only" have texts; any other reason gives an empty string.
std::string AccountRefusalText(std::string_view why) {
    if (why == "login")
        return "予定を変更するにはログインが必要です。設定の「利用者名」と「パスワード」を入れてください。";
    if (why == "read-only") return "この利用者は閲覧のみです。予定を変更できません。";
    return {};
}
