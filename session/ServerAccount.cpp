/*
 * Keeps what the log-in step needs to know about the server's accounts. It holds the host, port
 * and user name, turned from code page 932 into UTF-8, and a typed password that lives only until
 * the server answers. It also holds two TKnownServers files in the data folder: certificate pins
 * keyed by host and port, and session tokens keyed by host, port and user. The log-in step calls
 * the TAccountHost methods, and each outcome becomes a stateChanged, problem or certificateRefused
 * signal for the windows. FToldFault and FToldRefused remember what the user has already heard, so
 * repeated reconnect attempts do not repeat the same message.
 */
#include "session/ServerAccount.h"

#include <algorithm>

#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/base/Sjis.h"

namespace {
// What stands in Refused() for a server that spoke no TLS where it did before.
constexpr const char* kNoTls = "-";
}  // namespace

TServerAccount::TServerAccount(const std::string& dataFolder, QObject* parent)
    : QObject(parent), FPins(PathJoin(dataFolder, "kuralo.pins")), FTokens(PathJoin(dataFolder, "kuralo.token")) {}

// The password's bytes are overwritten before the object goes away.
TServerAccount::~TServerAccount() { WipePassword(); }

void TServerAccount::WipePassword() {
    // The characters are zeroed in place first, because clear alone only sets the size to zero and
    // leaves the old bytes in the string's storage.
    std::fill(FPassword.begin(), FPassword.end(), '\0');
    FPassword.clear();
}

std::string TServerAccount::ServerKey() const { return TKnownServers::ServerKey(FHost, FPort); }

void TServerAccount::SetServer(const std::string& host, const std::string& port) {
    FHost = SjisToUtf8(host);
    FPort = SjisToUtf8(port);
    // A refusal belongs to the previous server; clearing it keeps AcceptRefusedCertificate from
    // pinning that certificate under the new server's key.
    FRefused.clear();
}

void TServerAccount::SetUser(const std::string& name) {
    const std::string user = SjisToUtf8(name);
    // An unchanged name emits nothing, so saving the settings unchanged does not redraw the
    // account state.
    if (user == FUser) return;
    FUser = user;
    emit stateChanged();
}

void TServerAccount::SetPassword(std::string password) {
    // The previous password is zeroed before the new one replaces it, rather than being released
    // with its bytes intact.
    WipePassword();
    FPassword = std::move(password);
}

std::string TServerAccount::Pinned() const {
    // For the settings dialog, which must open whatever the file holds.
    try {
        return FPins.Find(ServerKey());
    } catch (const Exception&) {
        return {};
    }
}

std::string TServerAccount::KeptFilesFault() {
    // Pins are checked before tokens, and the first file with a fault decides; an empty result
    // means both files can be used.
    for (const TKnownServers* kept : {&FPins, &FTokens}) {
        const std::string fault = kept->Fault();
        if (fault.empty()) continue;
        // Once for each fault: the link tries again now and then.
        if (fault != FToldFault) {
            FToldFault = fault;
            emit problem(QString::fromStdString(fault), false);
        }
        return "ファイル " + kept->File() + " を信用できないため、接続しませんでした。";
    }
    // Both files read well again, so a fault that comes back later is told again.
    FToldFault.clear();
    return {};
}

void TServerAccount::PinFingerprint(const std::string& fingerprint) {
    try {
        // A failed write is reported, but stateChanged still follows so the dialog shows the
        // current pin.
        FPins.Put(ServerKey(), fingerprint);
    } catch (const Exception& e) {
        emit problem(QString::fromStdString(e.Message()), false);
    }
    emit stateChanged();
}

void TServerAccount::CertificateRefused(const std::string& offered) {
    // An empty offer means the server spoke no TLS; storing kNoTls keeps this apart from an empty
    // FRefused, which means nothing was refused.
    FRefused = offered.empty() ? kNoTls : offered;
    emit stateChanged();
    // Once for each certificate: the link tries again now and then.
    if (FRefused == FToldRefused) return;
    // Only a refusal that differs from the last one told gets this far; stateChanged above is
    // emitted on every call.
    FToldRefused = FRefused;
    const std::string pinned = Pinned();
    const std::string text =
        offered.empty()
            ? "サーバー " + ServerKey() + " が暗号化せずに応答しました。前回は証明書 (SHA-256 " + pinned +
                  ") で暗号化していました。\n\n"
                  "だれかが間に入っているおそれがあるため、接続しません。サーバーの管理者に確かめ、"
                  "暗号化をやめたのが正しければ、設定画面で「新しい証明書を受け入れる」を選んでください。"
            : "サーバー " + ServerKey() + " の証明書が前回と違います。\n\n前回: " + pinned + "\n今回: " + offered +
                  "\n\nだれかがサーバーになりすましているおそれがあるため、接続しません。サーバーの管理者に"
                  "フィンガープリントを確かめ、正しければ設定画面で「新しい証明書を受け入れる」を選んでください。";
    emit certificateRefused(QString::fromStdString(text));
}

void TServerAccount::AcceptRefusedCertificate() {
    if (FRefused.empty()) return;
    try {
        // kNoTls goes back to an empty fingerprint for the store; any other refused fingerprint is
        // pinned as it was shown.
        FPins.Put(ServerKey(), FRefused == kNoTls ? std::string() : FRefused);
    } catch (const Exception& e) {
        emit problem(QString::fromStdString(e.Message()), false);
        // FRefused is kept after a failed write, so the user can accept again.
        return;
    }
    FRefused.clear();
    // Clearing what was told lets a later refusal of the same certificate be told again.
    FToldRefused.clear();
    emit stateChanged();
}

TLogInCredentials TServerAccount::Credentials() const {
    TLogInCredentials c;
    c.Name = FUser;
    // With no user name, neither a password nor a token is given.
    if (FUser.empty()) return c;
    c.Password = FPassword;
    // A password just typed goes before a token kept from before.
    // A file that went bad since the connection began: no token, not a wrong one.
    if (c.Password.empty()) {
        // A token is looked up only when no password was just typed; a file that cannot be read
        // leaves the token empty.
        try {
            c.Token = FTokens.Find(TKnownServers::AccountKey(FHost, FPort, FUser));
        } catch (const Exception&) {
        }
    }
    return c;
}

void TServerAccount::LoggedIn(const TAuthAnswer& answer) {
    // The password is wiped on success too; later log-ins use the token.
    WipePassword();
    if (!answer.Token.empty()) {
        try {
            // When the answer carries no token, nothing is written and the stored token stays as
            // it was.
            FTokens.Put(TKnownServers::AccountKey(FHost, FPort, FUser), answer.Token);
        } catch (const Exception& e) {
            emit problem(QString::fromStdString("ログインを覚えておけません（" + e.Message() +
                                                "）。次に起動したときにパスワードをもう一度入れてください。"),
                         false);
        }
    }
    FLoggedIn = true;
    FMember = answer.Member;
    FAdmin = answer.Admin;
    FLoggedName = answer.Name;
    emit stateChanged();
}

void TServerAccount::LogInRefused(const TAuthAnswer& answer, bool byToken) {
    FLoggedIn = false;
    // Only "token" and "password" answers erase the stored token, by putting an empty one; "wait",
    // "insecure" and unknown reasons keep it for the next try.
    if (answer.Why == "token" || answer.Why == "password") {
        // A session that ended holds no more: forget it.
        try {
            FTokens.Put(TKnownServers::AccountKey(FHost, FPort, FUser), {});
        } catch (const Exception&) {
        }
    }
    std::string text;
    bool ask = false;
    if (answer.Why == "password") {
        WipePassword();
        text = "利用者名かパスワードが違います。設定画面で入れ直してください。";
        ask = true;
    } else if (answer.Why == "token" || byToken) {
        text = "利用者 " + FUser +
               " のログインが終わりました（パスワードが変わったか、利用者が削除されました）。"
               "パスワードをもう一度入れてください。";
        ask = true;
    } else if (answer.Why == "wait") {
        WipePassword();
        text = "ログインの失敗が続いたため、サーバーが " + std::to_string(answer.WaitSeconds) +
               " 秒のあいだログインを受け付けません。時間をおいてからパスワードを入れ直してください。";
    } else if (answer.Why == "insecure") {
        WipePassword();
        text = "サーバーとの接続が暗号化されていないため、パスワードを送りませんでした（ログインできるのは暗号化した接続か、"
               "サーバーと同じコンピューターからだけです）。サーバーの管理者に TLS の設定（--tls-cert と --tls-key）を"
               "頼んでください。";
    } else if (answer.Why == "none") {
        WipePassword();
        // "none" returns before stateChanged and problem, so the user is told nothing; FLoggedIn
        // is already false.
        return;  // the office has no accounts: anyone may change
    } else {
        // Any reason not matched above, including an empty or unknown one, is reported as a busy
        // server.
        text = "サーバーが混み合っていてログインできませんでした。しばらくしてからもう一度お試しください。";
    }
    emit stateChanged();
    emit problem(QString::fromStdString(text), ask);
}

void TServerAccount::LogInNeeded(bool required) {
    const std::string text =
        FUser.empty()
            ? "このサーバーでは" + std::string(required ? "予定を見るにも" : "予定を変更するには") +
                  "ログインが必要です。設定画面で利用者名とパスワードを入れてください。"
            : "利用者 " + FUser + " としてログインするには、設定画面でパスワードを入れてください。";
    // Every text here asks for the password.
    emit problem(QString::fromStdString(text), true);
}

void TServerAccount::HistoryArrived(const std::vector<TSyncHistoryRecord>& records) { emit historyArrived(records); }

void TServerAccount::Disconnected() {
    // This runs on every connect, error and close of the socket, so the signal is emitted only
    // when the state really changes.
    if (!FLoggedIn) return;
    FLoggedIn = false;
    emit stateChanged();
}

QString TServerAccount::StateText() const {
    // The shown name is the one in the server's answer, not FUser.
    if (FLoggedIn)
        return QString::fromStdString("ログイン中: " + FLoggedName + "（" + (FMember ? "メンバー" : "閲覧のみ") +
                                      (FAdmin ? "・管理者" : "") + "）");
    if (FUser.empty()) return QStringLiteral("ログインしていません");
    return QString::fromStdString(FUser + " はログインしていません");
}
