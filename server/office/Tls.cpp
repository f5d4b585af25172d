/*
 * Builds the server's TLS configuration from a PEM certificate and key, and a listener that puts
 * each accepted descriptor into a QSslSocket when TLS was loaded or into a plain QTcpSocket
 * otherwise. Load reports every failure as an operator message in error instead of throwing. With
 * encryptAtOnce the listener keeps a connection out of the pending queue until its handshake
 * succeeds, and closes it on timeout or handshake error. Without it, the QSslSocket is handed on
 * in clear text, already carrying the configuration, so that the connection can start TLS later.
 */
#include "server/office/Tls.h"

#include <QSslCertificate>
#include <QSslCipher>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "server/office/Certificate.h"

std::optional<TServerTls> TServerTls::Load(const std::string& certFile, const std::string& keyFile,
                                           std::string& error) {
    // Checked first, so that a missing TLS library is reported as such and not as an unreadable
    // certificate.
    if (!QSslSocket::supportsSsl()) {
        error = "TLS is not available (Qt finds no TLS library: install libssl)";
        return std::nullopt;
    }
    struct stat st {};
    // Only a key that others may read is refused here; if stat fails, the read below reports the
    // missing or unreadable file.
    if (::stat(keyFile.c_str(), &st) == 0 && (st.st_mode & S_IROTH) != 0) {
        error = "the TLS key " + keyFile + " may be read by every user of this machine: make it the server's " +
                "alone (chmod 600 " + keyFile + ") and start again";
        return std::nullopt;
    }
    std::string cert, key;
    try {
        cert = ReadWholeFile(certFile);
        key = ReadWholeFile(keyFile);
    } catch (const Exception& e) {
        error = "cannot read the TLS certificate or key: " + e.Message();
        return std::nullopt;
    }
    if (const std::string problem = CertificateKeyProblem(cert, key); !problem.empty()) {
        error = "cannot use --tls-cert " + certFile + " with --tls-key " + keyFile + ": " + problem;
        return std::nullopt;
    }
    const QSslCertificate certificate(QByteArray::fromStdString(cert), QSsl::Pem);
    QSslKey privateKey;
    // The PEM key's algorithm is not known, so it is tried as EC, then RSA, then DSA, and the
    // first that parses is kept; if none parses, the key stays null and the check below refuses
    // it.
    for (QSsl::KeyAlgorithm algorithm : {QSsl::Ec, QSsl::Rsa, QSsl::Dsa}) {
        privateKey = QSslKey(QByteArray::fromStdString(key), algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!privateKey.isNull()) break;
    }
    if (certificate.isNull() || privateKey.isNull()) {
        error = "Qt cannot read the TLS certificate " + certFile + " or its key " + keyFile;
        return std::nullopt;
    }
    TServerTls tls;
    tls.FConfiguration = QSslConfiguration::defaultConfiguration();
    tls.FConfiguration.setLocalCertificate(certificate);
    tls.FConfiguration.setPrivateKey(privateKey);
    tls.FConfiguration.setProtocol(QSsl::TlsV1_2OrLater);
    // No suite of CBC with SHA-1 (names ending "-SHA"): their MAC-then-encrypt
    // has been attacked again and again, and every client of today has AEAD.
    QList<QSslCipher> ciphers;
    // A suite is dropped when its name ends in "-SHA" or contains "CBC": for example
    // ECDHE-RSA-AES128-SHA goes, while ECDHE-RSA-AES128-GCM-SHA256 stays, because it ends in
    // "-SHA256".
    for (const QSslCipher& cipher : tls.FConfiguration.ciphers())
        if (!cipher.name().endsWith(QLatin1String("-SHA")) && !cipher.name().contains(QLatin1String("CBC")))
            ciphers.push_back(cipher);
    tls.FConfiguration.setCiphers(ciphers);
    // DNS entries come first and IP entries after them, both lowercased, so callers can compare
    // them with lowercased host names.
    for (const QString& name : certificate.subjectAlternativeNames().values(QSsl::DnsEntry))
        tls.FNames.push_back(name.toLower().toStdString());
    for (const QString& address : certificate.subjectAlternativeNames().values(QSsl::IpAddressEntry))
        tls.FNames.push_back(address.toLower().toStdString());
    // The server asks its clients for no certificate.
    tls.FConfiguration.setPeerVerifyMode(QSslSocket::VerifyNone);
    tls.FFingerprint = CertificateFingerprint(cert);
    return tls;
}

TSocketListener::TSocketListener(const TServerTls* tls, bool encryptAtOnce, QObject* parent)
    : QTcpServer(parent), FTls(tls), FEncryptAtOnce(encryptAtOnce) {}

void TSocketListener::incomingConnection(qintptr descriptor) {
    // Both kinds of socket are children of the listener, so one that is never handed on is deleted
    // with it.
    QSslSocket* ssl = FTls ? new QSslSocket(this) : nullptr;
    QTcpSocket* socket = ssl ? ssl : new QTcpSocket(this);
    // Admit sees the socket before it has any TLS configuration or handshake; a refused socket is
    // aborted and deleted at the next turn of the event loop.
    if (!socket->setSocketDescriptor(descriptor) || !Admit(socket)) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (ssl) ssl->setSslConfiguration(FTls->Configuration());
    // The plain port, or the STARTTLS port, hands the socket on at once; QTcpServer then emits
    // newConnection itself when this method returns.
    if (!ssl || !FEncryptAtOnce) {
        addPendingConnection(socket);
        return;
    }
    // Handed on once it speaks TLS; one that does not within the time, or
    // fails the handshake, is closed.
    auto* deadline = new QTimer(ssl);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, ssl, [ssl] {
        ssl->abort();
        ssl->deleteLater();
    });
    deadline->start(kHandshakeMs);
    // The pending connection is added only here, after incomingConnection has returned, so
    // newConnection has to be emitted by hand; the error handler is removed so that later errors
    // belong to whoever takes the socket.
    connect(ssl, &QSslSocket::encrypted, this, [this, ssl, deadline] {
        deadline->deleteLater();
        disconnect(ssl, &QAbstractSocket::errorOccurred, this, nullptr);
        addPendingConnection(ssl);
        emit newConnection();
    });
    connect(ssl, &QAbstractSocket::errorOccurred, this, [ssl] {
        // Only a failed handshake closes the socket here.
        if (ssl->isEncrypted()) return;
        ssl->abort();
        ssl->deleteLater();
    });
    // The timer and both handlers are connected before the handshake starts, so no outcome of it
    // is missed.
    ssl->startServerEncryption();
}

// Returns false for a plain QTcpSocket and for a QSslSocket that is still in clear text.
bool Encrypted(const QTcpSocket* socket) {
    const auto* ssl = qobject_cast<const QSslSocket*>(socket);
    return ssl && ssl->isEncrypted();
}
