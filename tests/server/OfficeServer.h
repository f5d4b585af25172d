#pragma once
// An office with accounts for the tests: accounts added and a certificate
// made by the real admin commands, and a client of the synced protocol that
// speaks TLS when the server says so and keeps every record line it gets.
#include <QProcess>
#include <QSslSocket>
#include <QStringList>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "net/SyncProtocol.h"
#include "tests/server/Await.h"
#include "tests/server/ServerProcess.h"

// Runs an admin command of the real server; its exit code, and what it said.
struct TAdminRun {
    int Code = -1;
    std::string Out, Err;
};
inline TAdminRun RunAdmin(const QStringList& args, const QByteArray& input = {}) {
    QProcess process;
    process.start(kServer, args);
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(30000));
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

inline bool AddAccount(const std::string& dataFile, const std::string& name, const std::string& password,
                       const QStringList& flags = {}) {
    const TAdminRun run = RunAdmin(QStringList{"--data", QString::fromStdString(dataFile), "--add-user",
                                               QString::fromStdString(name)} + flags,
                                   QByteArray::fromStdString(password + "\n"));
    EXPECT_EQ(run.Code, 0) << run.Err;
    return run.Code == 0;
}

// A self-signed certificate and its key in folder, as --make-certificate
// makes them; its fingerprint.
inline std::string MakeCertificate(const TempFolder& folder, const std::string& name) {
    const TAdminRun run = RunAdmin({"--make-certificate", "--tls-cert", QString::fromStdString(folder.File(name + ".pem")),
                                    "--tls-key", QString::fromStdString(folder.File(name + ".key")), "--cert-name",
                                    "127.0.0.1"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    const std::string mark = "SHA-256 フィンガープリント: ";
    const std::size_t at = run.Out.find(mark);
    return at == std::string::npos ? std::string() : run.Out.substr(at + mark.size(), 95);
}
inline QStringList TlsOptions(const TempFolder& folder, const std::string& name) {
    return {"--tls-cert", QString::fromStdString(folder.File(name + ".pem")), "--tls-key",
            QString::fromStdString(folder.File(name + ".key"))};
}

// A program of this version as the wire sees it: says hello, starts TLS
// when told, and keeps each record line.
class SyncedClient {
public:
    // From: another loopback address to connect from; to: the server's
    // address when it is not this machine's loopback.
    explicit SyncedClient(quint16 port, const char* from = nullptr, const QHostAddress& to = QHostAddress::LocalHost) {
        QObject::connect(&Socket, &QSslSocket::readyRead, [this] { Read(); });
        QObject::connect(&Socket, &QSslSocket::encrypted, [this] {
            Fingerprint = Socket.peerCertificate().digest(QCryptographicHash::Sha256).toHex(':').toUpper().toStdString();
        });
        if (from) Socket.bind(QHostAddress(QString::fromLatin1(from)));
        Socket.connectToHost(to, port);
        Socket.waitForConnected(2000);
    }
    // The hello; waits until the schedule (or the log-in offer, when it is
    // required first) is here.
    bool Hello(const std::string& epoch = {}, uint64_t seq = 0) {
        Send(HelloMessage(epoch, seq));
        return Await([&] { return Has("Y ") || Has("LOGIN required") || Closed(); }) && !Closed();
    }
    void Send(const std::string& bytes) {
        Socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
        Socket.flush();
    }
    // Logs in and answers the server's answer line (OK ... or NO ...).
    std::string LogIn(const TAuthRequest& request) {
        const std::size_t before = Answers();
        Send(AuthRecord(request));
        if (!Await([&] { return Answers() > before; }, 10000)) return "no answer";
        return LastAnswer();
    }
    std::string LogIn(const std::string& name, const std::string& password) {
        return LogIn({TAuthRequest::Password, name, password});
    }
    bool Has(const std::string& start) const {
        for (const std::string& line : Lines)
            if (line.starts_with(start)) return true;
        return false;
    }
    bool WaitFor(const std::string& start, int ms = 5000) { return Await([&] { return Has(start); }, ms); }
    bool Closed() const { return Socket.state() == QAbstractSocket::UnconnectedState; }
    bool WaitForClose(int ms = 5000) { return Await([&] { return Closed(); }, ms); }
    std::size_t Answers() const {
        std::size_t n = 0;
        for (const std::string& line : Lines) n += line.starts_with("OK ") || line.starts_with("NO ");
        return n;
    }
    std::string LastAnswer() const {
        for (auto it = Lines.rbegin(); it != Lines.rend(); ++it)
            if (it->starts_with("OK ") || it->starts_with("NO ")) return *it;
        return {};
    }
    // The token of the last OK after a password.
    std::string Token() const {
        const std::optional<TAuthAnswer> answer = ParseAuthAnswer(LastAnswer());
        return answer && answer->Ok ? answer->Token : std::string();
    }

    QSslSocket Socket;
    std::vector<std::string> Lines;
    std::string Fingerprint;  // of the certificate TLS went with

private:
    void Read() {
        Held += Socket.readAll().toStdString();
        for (std::size_t end; (end = Held.find('\n')) != std::string::npos;) {
            Lines.push_back(Held.substr(0, end));
            Held.erase(0, end + 1);
            if (Lines.back() == kStartTlsRecord) {
                Socket.setPeerVerifyMode(QSslSocket::VerifyNone);
                Socket.startClientEncryption();
            }
        }
    }
    std::string Held;
};
