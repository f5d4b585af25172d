#pragma once
// The server's TLS: its certificate and key, read once at the start, and a
// listening socket whose connections can speak it.
//
// The schedule port serves programs of the older kind (which know no TLS)
// and programs of this version on one port: its sockets start in clear text
// and a program of this version starts TLS after its hello (STARTTLS). The
// feed's port speaks TLS from the first byte (https).
#include <QSslConfiguration>
#include <QTcpServer>
#include <optional>
#include <string>
#include <vector>

class QTcpSocket;

class TServerTls {
public:
    // Reads the certificate and its key (PEM). Nothing, and why in error
    // (for the operator), when either does not read, they do not belong
    // together, or the key may be read by every user of the machine.
    static std::optional<TServerTls> Load(const std::string& certFile, const std::string& keyFile,
                                          std::string& error);
    const QSslConfiguration& Configuration() const { return FConfiguration; }
    // SHA-256 of the certificate, "AB:CD:...", as the programs show it.
    const std::string& Fingerprint() const { return FFingerprint; }
    // The host names and addresses the certificate is for, in lower case.
    const std::vector<std::string>& Names() const { return FNames; }

private:
    QSslConfiguration FConfiguration;
    std::string FFingerprint;
    std::vector<std::string> FNames;
};

class TSocketListener : public QTcpServer {
    Q_OBJECT
public:
    // tls: nothing for plain TCP. encryptAtOnce: every connection starts TLS
    // at once and is handed on once the handshake is done (within
    // kHandshakeMs); else its socket is a QSslSocket in clear text, for the
    // connection to start TLS when it is told.
    TSocketListener(const TServerTls* tls, bool encryptAtOnce, QObject* parent = nullptr);

    static constexpr int kHandshakeMs = 10000;

protected:
    void incomingConnection(qintptr descriptor) override;
    // A new socket, before anything of it is read: false closes it.
    virtual bool Admit(QTcpSocket*) { return true; }

private:
    const TServerTls* FTls;
    bool FEncryptAtOnce;
};

// The connection's socket speaks TLS now.
bool Encrypted(const QTcpSocket* socket);
