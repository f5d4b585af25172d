#pragma once
// The program's side of the server's accounts: the user name from the
// settings, the password while it is on its way (never written anywhere),
// the session token the server gave (kept in the data folder for the user
// alone, for this server and this name only), the server's pinned
// certificate, and what the user must hear of them. No widgets: the
// windows follow its signals.
#include <QObject>
#include <QString>
#include <string>
#include <vector>

#include "net/KnownServers.h"
#include "net/LogInStep.h"

class TServerAccount : public QObject, public TAccountHost {
    Q_OBJECT
public:
    // Its files live in dataFolder: kuralo.pins (certificates) and
    // kuralo.token (sessions), both mode 0600.
    explicit TServerAccount(const std::string& dataFolder, QObject* parent = nullptr);
    ~TServerAccount() override;

    // The server it talks to (the settings' host and port, as typed).
    void SetServer(const std::string& host, const std::string& port);
    // The account to log in as (code page 932, from the settings; empty: none).
    void SetUser(const std::string& name);
    const std::string& User() const { return FUser; }  // UTF-8
    // A password the user typed (UTF-8): kept in memory until the server
    // answers it, then wiped. Empty: none.
    void SetPassword(std::string password);
    bool PasswordWaiting() const { return !FPassword.empty(); }

    // The certificate pinned for the server, and one it showed that was
    // refused (empty: none, or the pins do not read; "-": none at all, the
    // server spoke no TLS).
    std::string Pinned() const;
    const std::string& Refused() const { return FRefused; }
    // The user accepts what was refused: it is pinned instead (or the pin
    // is dropped when the server speaks no TLS any more).
    void AcceptRefusedCertificate();

    // The account logged in now, for the settings dialog ("" when none).
    QString StateText() const;
    bool LoggedIn() const { return FLoggedIn; }
    bool Admin() const { return FAdmin; }
    bool Member() const { return FMember; }

    // ---- the log-in step's host ----
    // Tells the user once (problem) of a pin or token file it may not trust.
    std::string KeptFilesFault() override;
    std::string PinnedFingerprint() const override { return FPins.Find(ServerKey()); }
    void PinFingerprint(const std::string& fingerprint) override;
    void CertificateRefused(const std::string& offered) override;
    TLogInCredentials Credentials() const override;
    void LoggedIn(const TAuthAnswer& answer) override;
    void LogInRefused(const TAuthAnswer& answer, bool byToken) override;
    void LogInNeeded(bool required) override;
    void HistoryArrived(const std::vector<TSyncHistoryRecord>& records) override;
    // A new connection: nobody is logged in on it yet.
    void Disconnected();

signals:
    // What the user must hear (UTF-8 texts made QString); askPassword: the
    // password is needed (again), the settings dialog is where it goes.
    void problem(const QString& message, bool askPassword);
    void certificateRefused(const QString& message);
    void stateChanged();
    void historyArrived(const std::vector<TSyncHistoryRecord>& records);

private:
    void WipePassword();
    std::string ServerKey() const;

    TKnownServers FPins;
    TKnownServers FTokens;
    std::string FHost, FPort;
    std::string FUser;      // UTF-8
    std::string FPassword;  // UTF-8, until answered
    std::string FRefused;
    std::string FToldRefused;  // the refusal the user was told of already
    std::string FToldFault;    // the file fault the user was told of already
    bool FLoggedIn = false;
    bool FMember = false;
    bool FAdmin = false;
    std::string FLoggedName;
};
