// The admin commands as the real kuralo-server runs them: a password from
// a script's standard input, never repeated; the help in the user's
// language; and a users file others may read stops every command.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <sys/stat.h>

#include "platform/base/Files.h"
#include "tests/TestUtil.h"

namespace {

// The exit code and both outputs of one run, as text.
struct TRun {
    int Code = -1;
    std::string Out, Err;
};

// Runs the built server with the given arguments, then writes input to its standard input and
// closes it. Reading past the input therefore sees end of file; the default empty input gives end
// of file at once.
TRun RunServer(const QStringList& args, const QByteArray& input = {}, const char* lang = "C.UTF-8") {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL and LC_MESSAGES override LANG, so removing them lets lang alone choose the language;
    // the default C.UTF-8 gives the English help below.
    env.remove("LC_ALL");
    env.remove("LC_MESSAGES");
    env.insert("LANG", lang);
    process.setProcessEnvironment(env);
    process.start(KURALO_PROGRAM_DIR "/kuralo-server", args);
    process.write(input);
    // Without closing, a command waiting for a password would block until the 30-second timeout.
    process.closeWriteChannel();
    // A timeout or crash fails the test here, but the result is still returned and checked.
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

TEST(AdminProcess, APasswordFromStandardInputIsKeptAsAHashOnly) {
    TempFolder tmp;
    const QString data = QString::fromStdString(tmp.File("schedule.dat"));
    // Two lines are piped in; only the first is read as the password, and neither may appear in
    // the output or the users file.
    const TRun added = RunServer({"--data", data, "--add-user", "yamada", "--admin"}, "kuralo-pass-42\nignored\n");
    ASSERT_EQ(added.Code, 0) << added.Err;
    EXPECT_NE(added.Out.find("利用者 yamada を追加しました"), std::string::npos) << added.Out;
    // The users file sits next to the data file, named with a .users suffix.
    const std::string users = tmp.File("schedule.dat.users");
    const std::string text = ReadWholeFile(users);
    for (const std::string& where : {added.Out, added.Err, text}) {
        EXPECT_EQ(where.find("kuralo-pass-42"), std::string::npos);
        EXPECT_EQ(where.find("ignored"), std::string::npos);
    }
    struct stat st {};
    ASSERT_EQ(::stat(users.c_str(), &st), 0);
    // The users file is created readable and writable by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No password at all (an empty standard input): nothing changes.
    const TRun none = RunServer({"--data", data, "--password", "yamada"});
    EXPECT_EQ(none.Code, 1);
    EXPECT_NE(none.Err.find("パスワードを読めなかった"), std::string::npos) << none.Err;
    EXPECT_EQ(ReadWholeFile(users), text);

    // Opening the file to others makes every command, even a plain listing, stop and name the
    // chmod that would restore it.
    ASSERT_EQ(::chmod(users.c_str(), 0644), 0);
    const TRun open = RunServer({"--data", data, "--users"});
    EXPECT_EQ(open.Code, 1);
    EXPECT_NE(open.Err.find("chmod 600 " + users), std::string::npos) << open.Err;
}

TEST(AdminProcess, TheHelpNamesTheCommandsInTheUsersLanguage) {
    const TRun english = RunServer({"--help"});
    EXPECT_EQ(english.Code, 0);
    EXPECT_NE(english.Out.find("--listen ADDRESS:PORT"), std::string::npos) << "the server's own options stay";
    EXPECT_NE(english.Out.find("--add-user NAME [--read-only] [--admin]"), std::string::npos) << english.Out;
    EXPECT_NE(english.Out.find("never from the command line"), std::string::npos);
    // --help after --add-user shows that command's help instead of being taken as a name.
    const TRun japanese = RunServer({"--add-user", "--help"}, {}, "ja_JP.UTF-8");
    EXPECT_EQ(japanese.Code, 0);
    EXPECT_NE(japanese.Out.find("利用者を追加"), std::string::npos) << japanese.Out;
    // The server's own help speaks the user's language too.
    const TRun help = RunServer({"--help"}, {}, "ja_JP.UTF-8");
    EXPECT_EQ(help.Code, 0);
    // rfind from position 0 matches only at the start, so the usage line must come first.
    EXPECT_EQ(help.Out.rfind("使い方: kuralo-server [オプション]\n", 0), 0u) << help.Out;
    EXPECT_NE(help.Out.find("--listen アドレス:ポート"), std::string::npos);
    EXPECT_NE(help.Out.find("利用者を追加"), std::string::npos);
}

// The certificate the command makes is one Qt's TLS server can serve, and
// its fingerprint, as printed, is the one a program sees and pins.
TEST(AdminProcess, AMadeCertificateServesATlsConnection) {
    TempFolder tmp;
    const std::string cert = tmp.File("server.crt"), key = tmp.File("server.key");
    const TRun made = RunServer({"--make-certificate", "--tls-cert", QString::fromStdString(cert), "--tls-key",
                                 QString::fromStdString(key), "--cert-name", "127.0.0.1"});
    ASSERT_EQ(made.Code, 0) << made.Err;
    // Both files are read as PEM, and the key is read as an elliptic-curve key; a null object
    // means Qt could not parse it.
    const QSslCertificate certificate(QByteArray::fromStdString(ReadWholeFile(cert)), QSsl::Pem);
    const QSslKey privateKey(QByteArray::fromStdString(ReadWholeFile(key)), QSsl::Ec, QSsl::Pem);
    ASSERT_FALSE(certificate.isNull());
    ASSERT_FALSE(privateKey.isNull());
    // Colon-separated upper-case hex is the same form the command prints.
    const QString fingerprint = certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper();
    EXPECT_NE(made.Out.find("SHA-256 フィンガープリント: " + fingerprint.toStdString()), std::string::npos) << made.Out;

    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certificate);
    config.setPrivateKey(privateKey);
    QSslServer server;
    server.setSslConfiguration(config);
    // Port 0 lets the system pick a free port, read back later with serverPort().
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    // The handler below ignores errors only when the peer presents the exact certificate made
    // above; any other certificate leaves the handshake failing.
    QSslSocket client;
    // Self-signed: the program trusts it by its pinned fingerprint alone.
    QObject::connect(&client, &QSslSocket::sslErrors, [&](const QList<QSslError>&) {
        if (client.peerCertificate() == certificate) client.ignoreSslErrors();
    });
    QSignalSpy encrypted(&client, &QSslSocket::encrypted);
    client.connectToHostEncrypted("127.0.0.1", server.serverPort());
    // The spy runs the event loop for up to ten seconds, which both server and client need to
    // finish the handshake.
    ASSERT_TRUE(encrypted.wait(10000)) << client.errorString().toStdString();
    // The fingerprint seen over the live connection must match the printed one.
    EXPECT_EQ(client.peerCertificate().digest(QCryptographicHash::Sha256).toHex(':').toUpper(), fingerprint);
}

}  // namespace
