// The real kuralo-server, started on a free loopback port, with clients of
// this process reading every echo as it arrives.
#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/SyncProtocol.h"
#include "server/office/History.h"
#include "platform/base/Files.h"
#include "net/TCPClient.h"
#include "tests/server/Await.h"
#include "tests/server/FileSizeLimit.h"
#include "tests/server/InProcessServer.h"
#include "tests/server/ServerProcess.h"
#include "tests/TestUtil.h"

namespace {

std::string ReadText(const Client& c) {
    std::string text;
    for (const std::string& r : c.Reads) text += r;
    return text;
}

bool WaitForText(const Client& c, const std::string& text) {
    return Await([&] { return ReadText(c).find(text) != std::string::npos; });
}

std::string Add(const std::string& who, int n) {
    return "1,,2001,2001,04," + std::to_string(10 + n) + ",,,[" + who + S(u8"年休") + "]";
}

TEST(ScheduleServer, EchoesToEveryClientInOrderOneReadEach) {
    TempFolder folder;
    const std::string journal = folder.File("journal.txt");
    ServerProcess server;
    ASSERT_TRUE(server.Start({"--gap-ms", "100", "--echo-log", QString::fromStdString(journal)}));
    Client a(server.Port), b(server.Port), watcher(server.Port);
    ASSERT_TRUE(server.WaitForLog("(3 clients)"));

    // a and b send at the same time, each its next message once the echo of
    // its previous one has come back.
    const int perSender = 5;
    for (auto [client, who] : {std::pair{&a, std::string("A")}, std::pair{&b, std::string("B")}}) {
        auto sent = std::make_shared<int>(1);
        client->OnRead = [client, who, sent](const std::string& read) {
            if (read == "1," + Add(who, *sent - 1) && *sent < perSender) client->Send(Add(who, (*sent)++));
        };
        client->Send(Add(who, 0));
    }
    for (Client* c : {&a, &b, &watcher}) ASSERT_TRUE(c->WaitForReads(2 * perSender)) << c->Reads.size();

    // Every read is one whole echo; all clients saw the same order; each
    // sender's messages kept theirs.
    EXPECT_EQ(a.Reads, watcher.Reads);
    EXPECT_EQ(b.Reads, watcher.Reads);
    std::vector<std::string> fromA, fromB;
    for (const std::string& read : watcher.Reads) (read.find("[A") != std::string::npos ? fromA : fromB).push_back(read);
    for (int i = 0; i < perSender; ++i) {
        EXPECT_EQ(fromA.at(i), "1," + Add("A", i));
        EXPECT_EQ(fromB.at(i), "1," + Add("B", i));
    }
    // The echo log holds the same messages, one a line, in the same order.
    std::string expected;
    for (const std::string& read : watcher.Reads) expected += read + "\n";
    EXPECT_EQ(ReadWholeFile(journal), expected);
}

TEST(ScheduleServer, RefusesMessagesItCannotPassOn) {
    ServerProcess server;
    ASSERT_TRUE(server.Start({"--gap-ms", "10"}));
    Client sender(server.Port), other(server.Port);
    ASSERT_TRUE(server.WaitForLog("(2 clients)"));
    const std::string refused[] = {std::string(1023, 'x'), "1,,2001,2001,04,05,,,[a\r\nb]"};
    for (const std::string& message : refused) {
        sender.Send(message);
        ASSERT_TRUE(Await([&] { return server.Log.count("refused a message from 127.0.0.1:") ==
                                           (&message - refused) + 1; }));
    }
    EXPECT_TRUE(server.Log.contains("longer than 1022 bytes (1023)"));
    const std::string longest = "1,,2001,2001,04,05,,,[" + std::string(1022 - 23, 'y') + "]";
    sender.Send(longest);
    ASSERT_TRUE(other.WaitForReads(1));
    ASSERT_TRUE(sender.WaitForReads(1));
    EXPECT_EQ(other.Reads, std::vector<std::string>{"1," + longest});
    EXPECT_EQ(sender.Reads, other.Reads);
}

// One client floods, reconnects and floods again: it is refused beyond its
// limits, and neither the readers nor a colleague at another machine notice.
TEST(ScheduleServer, AFloodIsRefusedAndHarmsNoOne) {
    TempFolder folder;
    const std::string journal = folder.File("journal.txt");
    ServerProcess server;
    // The limits as they are by default, and a short queue, so that a flood
    // let through would drop the readers.
    // (--journal: the echo log's older name, still accepted.)
    ASSERT_TRUE(server.Start({"--gap-ms", "20", "--queue-limit", "200", "--sender-burst", "10", "--sender-rate",
                              "60", "--address-burst", "20", "--address-rate", "120", "--journal",
                              QString::fromStdString(journal)}));
    Client r1(server.Port), r2(server.Port), r3(server.Port);
    Client colleague(server.Port, "127.0.0.2");
    ASSERT_TRUE(server.WaitForLog("(4 clients)"));
    {
        Client flooder(server.Port, "127.0.0.3");
        for (int i = 0; i < 995; ++i) flooder.Send(Add("F", i % 18));
        ASSERT_TRUE(server.WaitForLog("refused a message from 127.0.0.3:"));
    }
    Client again(server.Port, "127.0.0.3");
    for (int i = 0; i < 20; ++i) again.Send(Add("G", i));
    ASSERT_TRUE(Await([&] { return server.Log.count("refused a message from 127.0.0.3:") == 2; }));
    colleague.Send(Add(S(u8"山田"), 0));
    const std::string real = "1," + Add(S(u8"山田"), 0);
    for (Client* r : {&r1, &r2, &r3})
        ASSERT_TRUE(Await([&] {
            std::string all;
            for (const std::string& read : r->Reads) all += read;
            return all.find(real) != std::string::npos;
        }, 10000));
    EXPECT_FALSE(server.Log.contains(": it does not keep up")) << server.Log.toStdString();
    EXPECT_TRUE(server.Log.contains("messages in all from 127.0.0.3:"));
    // Of the 1,015 adds, what passed is the address's burst and what its
    // rate refilled while the test ran.
    const std::string passed = ReadWholeFile(journal);
    const auto lines = std::count(passed.begin(), passed.end(), '\n');
    EXPECT_GE(lines, 21);
    EXPECT_LE(lines, 30);
}

TEST(ScheduleServer, AdmitsAllowedNetworksWithinTheLimits) {
    struct Case { QStringList options; bool firstAdmitted, secondAdmitted; const char* refusal; };
    const Case cases[] = {
        {{"--allow", "10.0.0.0/8"}, false, false, "not in the allowed networks"},
        {{"--allow", "10.0.0.0/8", "--allow", "127.0.0.0/8"}, true, true, ""},
        {{"--max-per-address", "1"}, true, false, "clients from this address (--max-per-address)"},
        {{"--max-clients", "1"}, true, false, "(--max-clients; 127.0.0.1 holds 1 of them)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        ServerProcess server;
        ASSERT_TRUE(server.Start(c.options + QStringList{"--gap-ms", "10"}));
        Client first(server.Port);
        const QString firstName = "127.0.0.1:" + QString::number(first.Socket.localPort());
        ASSERT_TRUE(server.WaitForLog(" " + firstName));
        Client second(server.Port);
        const QString secondName = "127.0.0.1:" + QString::number(second.Socket.localPort());
        bool refusedBefore = false;
        for (auto [client, admitted, name] : {std::tuple{&first, c.firstAdmitted, firstName},
                                              std::tuple{&second, c.secondAdmitted, secondName}}) {
            if (admitted) {
                ASSERT_TRUE(server.WaitForLog("connect " + name));
                client->Send(Add("x", 0));
                EXPECT_TRUE(client->WaitForReads(1));
            } else if (!refusedBefore) {
                // The first refusal of an address names the client.
                EXPECT_TRUE(client->WaitForClose());
                EXPECT_TRUE(server.WaitForLog("refused " + name + ": ")) << server.Log.toStdString();
                EXPECT_TRUE(server.Log.contains(c.refusal));
                refusedBefore = true;
            } else {
                // Later ones are counted, and the count is logged (at the latest when the server stops).
                EXPECT_TRUE(client->WaitForClose());
                server.Process.terminate();
                EXPECT_TRUE(server.WaitForLog("refused 1 more connection from 127.0.0.1 (the last: " +
                                              QString(c.refusal)))
                    << server.Log.toStdString();
                EXPECT_FALSE(server.Log.contains("refused " + name)) << server.Log.toStdString();
            }
        }
    }
}

// Churn from one address: one line for the first refusal, then counts, so a
// machine that connects without end cannot fill the disk with the log.
TEST(ScheduleServer, RefusedChurnIsLoggedOnceThenCounted) {
    ServerProcess server;
    ASSERT_TRUE(server.Start({"--allow", "10.0.0.0/8"}));
    const int churn = 200;
    for (int i = 0; i < churn; ++i) {
        Client refused(server.Port);
        ASSERT_TRUE(refused.WaitForClose());
    }
    ASSERT_TRUE(server.WaitForLog("refused 127.0.0.1:"));
    server.Process.terminate();
    ASSERT_TRUE(server.WaitForLog("kuralo-server: stopped"));
    EXPECT_EQ(server.Log.count("refused 127.0.0.1:"), 1) << server.Log.toStdString();
    EXPECT_TRUE(server.Log.contains("refused " + QString::number(churn - 1) +
                                    " more connections from 127.0.0.1 (the last: not in the allowed networks)"))
        << server.Log.toStdString();
    EXPECT_LT(server.Log.count('\n'), 12) << server.Log.toStdString();
}

// A client that connects and never reads, with a receive buffer so small
// that it is full after a few messages.
class NonReader {
public:
    explicit NonReader(quint16 port) {
        Fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int size = 1024;
        ::setsockopt(Fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        Connected = ::connect(Fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        sockaddr_in local{};
        socklen_t length = sizeof local;
        ::getsockname(Fd, reinterpret_cast<sockaddr*>(&local), &length);
        Name = "127.0.0.1:" + QString::number(ntohs(local.sin_port));
    }
    ~NonReader() { ::close(Fd); }
    int Fd = -1;
    bool Connected = false;
    QString Name;
};

TEST(ScheduleServer, DropsAClientThatDoesNotReadWhileTheOthersGoOn) {
    struct Case { QStringList options; const char* why; };
    const Case cases[] = {
        {{"--queue-limit", "5", "--write-timeout-ms", "60000"}, "it does not keep up"},
        {{"--queue-limit", "100000", "--write-timeout-ms", "300"}, "it took nothing for"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ServerProcess server;
        ASSERT_TRUE(server.Start(c.options + QStringList{"--gap-ms", "20"}));
        Client sender(server.Port), other(server.Port);
        NonReader stuck(server.Port);
        ASSERT_TRUE(stuck.Connected);
        ASSERT_TRUE(server.WaitForLog("(3 clients)"));
        const QString dropped = "disconnect " + stuck.Name + ": " + c.why;
        // Messages one after another until the server gives up on the stuck client.
        const std::string padding(300, 'p');
        int sent = 0;
        sender.OnRead = [&](const std::string&) {
            if (!server.Log.contains(dropped) && sent < 2000) sender.Send(Add(padding, sent++));
        };
        sender.Send(Add(padding, sent++));
        ASSERT_TRUE(server.WaitForLog(dropped, 10000)) << server.Log.toStdString();
        // The others go on receiving, everything, in order.
        sender.Send(Add("after", 0));
        std::string expected;
        for (int i = 0; i < sent; ++i) expected += "1," + Add(padding, i);
        expected += "1," + Add("after", 0);
        for (Client* c : {&sender, &other}) {
            std::string received;
            ASSERT_TRUE(Await([&] {
                received.clear();
                for (const std::string& read : c->Reads) received += read;
                return received.size() >= expected.size();
            }));
            EXPECT_EQ(received, expected);
        }
    }
}

TEST(ScheduleServer, DropsAClientThatSendsWithoutTakingItsEchoes) {
    ServerProcess server;
    ASSERT_TRUE(server.Start({"--gap-ms", "10", "--queue-limit", "3"}));
    NonReader flooder(server.Port);
    Client other(server.Port);
    ASSERT_TRUE(server.WaitForLog("(2 clients)"));
    const QString dropped = "disconnect " + flooder.Name + ": it sends faster than it takes its echoes";
    const std::string message = Add(std::string(300, 'f'), 0);
    int sent = 0;
    while (!server.Log.contains(dropped) && sent < 200) {
        ASSERT_EQ(::send(flooder.Fd, message.data(), message.size(), MSG_NOSIGNAL), ssize_t(message.size()));
        ++sent;
        // Apart, so that each is a read of its own: the next goes once the
        // other client has this one's echo, or the flooder is gone.
        Await([&] { return other.Reads.size() >= std::size_t(sent) || server.Log.contains(dropped); });
    }
    ASSERT_TRUE(server.Log.contains(dropped)) << server.Log.toStdString();
    // The other client was not dropped with it and still receives.
    EXPECT_FALSE(server.Log.contains("disconnect 127.0.0.1:" + QString::number(other.Socket.localPort())));
    Client late(server.Port);
    ASSERT_TRUE(server.WaitForLog("connect 127.0.0.1:" + QString::number(late.Socket.localPort())));
    late.Send(Add("late", 0));
    EXPECT_TRUE(Await([&] { return !other.Reads.empty() && other.Reads.back().ends_with("1," + Add("late", 0)); }));
}

// The program's own client link against the real server: every echo is one
// data event, and stopping the server is a close event.
TEST(ScheduleServer, ProgramClientsGetEachEchoAsOneDataEventThenTheClose) {
    ServerProcess server;
    ASSERT_TRUE(server.Start({"--gap-ms", "50"}));
    struct Link {
        TTCPClient Client;
        std::vector<std::string> Events;
    };
    Link links[2];
    for (Link& link : links) {
        link.Client.Port = std::to_string(server.Port);
        link.Client.OnConnect = [&link](TTCPClient*) { link.Events.push_back("connect"); };
        link.Client.OnData = [&link](TTCPClient*, const std::string& data) { link.Events.push_back(data); };
        link.Client.OnClose = [&link](TTCPClient*) { link.Events.push_back("close"); };
        link.Client.OnError = [&link](TTCPClient*, int, const std::string&) { link.Events.push_back("error"); };
        link.Client.Open();
    }
    ASSERT_TRUE(Await([&] { return links[0].Events.size() == 1 && links[1].Events.size() == 1; }));
    const std::string add = S(u8"1,,2001,2001,04,05,,,[山田年休]");
    const std::string del = S(u8"2,3,2001,2001,04,05,,,[山田年休]");
    links[0].Client.SendText(add);
    ASSERT_TRUE(Await([&] { return links[0].Events.size() == 2 && links[1].Events.size() == 2; }));
    links[1].Client.SendText(del);
    ASSERT_TRUE(Await([&] { return links[0].Events.size() == 3 && links[1].Events.size() == 3; }));
    server.Process.terminate();
    ASSERT_TRUE(Await([&] { return links[0].Events.size() == 4 && links[1].Events.size() == 4; }));
    for (Link& link : links) {
        EXPECT_EQ(link.Events, links[0].Events);
        EXPECT_EQ(link.Client.State(), TTCPClient::TState::Idle);
    }
    EXPECT_EQ(links[0].Events, (std::vector<std::string>{"connect", "1," + add, "1," + del, "close"}));
}

TEST(ScheduleServer, TerminationClosesEveryClient) {
    ServerProcess server;
    ASSERT_TRUE(server.Start({}));
    Client a(server.Port), b(server.Port);
    ASSERT_TRUE(server.WaitForLog("(2 clients)"));
    server.Process.terminate();  // SIGTERM
    EXPECT_TRUE(a.WaitForClose());
    EXPECT_TRUE(b.WaitForClose());
    ASSERT_TRUE(Await([&] { return server.Process.state() == QProcess::NotRunning; }));
    EXPECT_EQ(server.Process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.Process.exitCode(), 0);
    server.Log += server.Process.readAllStandardError();
    EXPECT_TRUE(server.Log.contains("shutting down (SIGTERM)"));
    EXPECT_TRUE(server.Log.endsWith("kuralo-server: stopped\n")) << server.Log.toStdString();
}

TEST(ScheduleServer, StartFailuresExplainAndExitNonZero) {
    TempFolder folder;  // the schedule of a server that starts after all
    QTcpServer occupier;
    ASSERT_TRUE(occupier.listen(QHostAddress::LocalHost, 0));
    const QString taken = "127.0.0.1:" + QString::number(occupier.serverPort());
    struct Case { QStringList args; int exitCode; const char* says; };
    const Case cases[] = {
        {{"--listen", taken}, 1, "the port is in use"},
        {{"--listen", "192.0.2.1:0"}, 1, "192.0.2.1 is not an address of this machine"},
        {{"--listen", "127.0.0.1:0", "--journal", "/nonexistent-folder/journal"}, 1, "cannot open the echo log"},
        {{"--listen", "127.0.0.1:0", "--data", QString::fromStdString(folder.Path())}, 1,
         "is a folder, not a file: name the schedule file in it"},
        {{"--listen", "localhost:901"}, 2, "not an IPv4 address"},
        {{"--no-such-option"}, 2, "unknown option"},
        {{"--help"}, 0, "--allow NETWORK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess process;
        process.start(kServer, QStringList{"--data", QString::fromStdString(folder.File("schedule.dat"))} + c.args);
        ASSERT_TRUE(process.waitForFinished(5000));
        EXPECT_EQ(process.exitCode(), c.exitCode);
        const QString output = process.readAllStandardError() + process.readAllStandardOutput();
        EXPECT_TRUE(output.contains(c.says)) << output.toStdString();
    }
}

// The server keeps the office's schedule: an add and a delete (by the entry
// it carries, whatever the position) reach its data file, and a kill -9
// loses nothing that was passed on.
TEST(ScheduleServer, KeepsTheScheduleThroughAKill) {
    TempFolder folder;
    const std::string data = folder.File("office.dat");
    WriteFileAtomic(folder.File("yotei.dat"), Add("Old", 0).substr(3) + "\r\n");
    const QStringList keep = {"--data", QString::fromStdString(data), "--gap-ms", "10"};
    {
        ServerProcess server;
        ASSERT_TRUE(server.Start(keep + QStringList{"--import", QString::fromStdString(folder.File("yotei.dat"))}));
        EXPECT_TRUE(server.Log.contains("imported 1 lines")) << server.Log.toStdString();
        Client a(server.Port), watcher(server.Port);
        ASSERT_TRUE(server.WaitForLog("(2 clients)"));
        for (int i = 1; i <= 3; ++i) a.Send(Add("A", i));
        ASSERT_TRUE(watcher.WaitForReads(3));
        a.Send("2,99," + Add("A", 2).substr(3));  // a delete: the position is the sender's own
        ASSERT_TRUE(Await([&] {
            std::string all;
            for (const std::string& r : watcher.Reads) all += r;
            return all.find("1,2,99,") != std::string::npos;
        }));
        server.Process.kill();  // SIGKILL: no fold at the end
        server.Process.waitForFinished(3000);
    }
    const std::string expected = Add("Old", 0).substr(3) + "\r\n" + Add("A", 1).substr(3) + "\r\n" +
                                 Add("A", 3).substr(3) + "\r\n";
    {
        ServerProcess server;
        ASSERT_TRUE(server.Start(keep));
        EXPECT_TRUE(server.Log.contains("office.dat: 3 lines")) << server.Log.toStdString();
        // A second server on the same schedule is refused while this one keeps it.
        QProcess second;
        second.start(kServer, keep + QStringList{"--listen", "127.0.0.1:0"});
        ASSERT_TRUE(second.waitForFinished(5000));
        EXPECT_EQ(second.exitCode(), 1);
        EXPECT_TRUE(second.readAllStandardError().contains("another kuralo-server keeps the schedule"));
        server.Process.terminate();
        ASSERT_TRUE(server.Process.waitForFinished(5000));
    }
    EXPECT_EQ(ReadWholeFile(data), expected);
    // Seeding a schedule that holds lines is refused.
    QProcess again;
    again.start(kServer, keep + QStringList{"--listen", "127.0.0.1:0", "--import",
                                            QString::fromStdString(folder.File("yotei.dat"))});
    ASSERT_TRUE(again.waitForFinished(5000));
    EXPECT_EQ(again.exitCode(), 2);
    EXPECT_TRUE(again.readAllStandardError().contains("already holds 3 lines"));
    EXPECT_EQ(ReadWholeFile(data), expected);
}

// A journal that does not belong to the data file (an older copy of the
// data put back): the server does not start, loses nothing, and says what to
// run; run so, it keeps the journal aside and goes on.
TEST(ScheduleServer, AJournalOfAnotherDataFileStopsTheStartAndSaysWhatToRun) {
    TempFolder folder;
    const std::string data = folder.File("office.dat");
    const std::string kept = Add("Kept", 0).substr(3), older = Add("Older", 0).substr(3);
    WriteFileAtomic(data, older + "\r\n");
    WriteFileAtomic(data + ".journal", "BASE 1 0123456789abcdef\nA " + kept + "\n");
    const std::string journal = ReadWholeFile(data + ".journal");
    const QStringList options = {"--listen", "127.0.0.1:0", "--data", QString::fromStdString(data)};
    QProcess refused;
    refused.start(kServer, options);
    ASSERT_TRUE(refused.waitForFinished(5000));
    EXPECT_EQ(refused.exitCode(), 3);
    const QString said = refused.readAllStandardError();
    EXPECT_TRUE(said.contains("NOT STARTED: the journal " + QString::fromStdString(data) +
                              ".journal does not belong to the data file"))
        << said.toStdString();
    EXPECT_TRUE(said.contains(kServer + QString(" ") + options.join(' ') + " --mismatched-journal replay"))
        << said.toStdString();
    EXPECT_TRUE(said.contains(" --mismatched-journal data")) << said.toStdString();
    EXPECT_EQ(ReadWholeFile(data + ".journal"), journal);
    EXPECT_EQ(ReadWholeFile(data), older + "\r\n");

    ServerProcess server;
    ASSERT_TRUE(server.Start({"--data", QString::fromStdString(data), "--mismatched-journal", "replay"}));
    EXPECT_TRUE(server.Log.contains("NOTE: the journal " + QString::fromStdString(data) +
                                    ".journal did not belong to the data file"))
        << server.Log.toStdString();
    EXPECT_EQ(ReadWholeFile(data), older + "\r\n" + kept + "\r\n");
    const QStringList aside = QDir(QString::fromStdString(folder.Path())).entryList({"office.dat.journal.unmatched-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(ReadWholeFile(folder.File(aside[0].toStdString())), journal);
}

// A full disk when the journal is folded into the data file: the changes are
// in the journal, so they are kept and announced all the same, and the fold
// is tried again later. While the journal itself cannot grow, a change is
// refused and not kept. Nothing told made is lost, nothing told refused is kept.
TEST(ScheduleServer, AFullDiskAtTheFoldLosesNothingAndRefusesOnlyWhatItDoesNotKeep) {
    InProcessServer server;
    std::string seed;
    for (int i = 0; i < 1000; ++i) seed += "2026,2026,01,01,,,[seed " + std::to_string(10000 + i) + "]\r\n";
    ASSERT_TRUE(server.Start(seed));
    Client program(server.Port());
    program.Send(HelloMessage("", 0));
    ASSERT_TRUE(Await([&] { return ReadText(program).find("Y 0\n") != std::string::npos; }));
    auto batch = [](int from) {
        std::vector<std::string> lines;
        for (int i = from; i < from + 500; ++i) lines.push_back("2026,2026,12,24,,,[n" + std::to_string(10000 + i) + "]");
        return lines;
    };
    const std::string one = "2026,2026,12,25,,,[one]";
    {
        // The journal's thousand changes fit; the data file with them does not.
        FileSizeLimit full(seed.size() + 4096);
        program.Send(BatchRecord(batch(0)) + BatchRecord(batch(500)));
        ASSERT_TRUE(server.WaitForLog("cannot fold the journal into " + server.DataFile())) << server.Log;
        ASSERT_TRUE(Await([&] { return ReadText(program).find("A 1000 ") != std::string::npos; }));
        EXPECT_EQ(ReadText(program).find("X "), std::string::npos) << "kept, and told so";
        EXPECT_NE(server.Log.find("its 1000 changes are safe in the journal"), std::string::npos) << server.Log;
        // Now the journal cannot take the next batch: refused, and not kept.
        program.Send(BatchRecord(batch(1000)));
        ASSERT_TRUE(Await([&] { return ReadText(program).find("X disk\n") != std::string::npos; }));
        // A single change still fits: kept and announced.
        program.Send(RequestRecord({TSyncChange::Add, one, {}}));
        ASSERT_TRUE(Await([&] { return ReadText(program).find("A 1001 " + one + "\n") != std::string::npos; }));
    }
    // Room again: the fold, tried again when its time comes, is done.
    ASSERT_TRUE(Fire(TimerOf(server.Server.get(), "fold retry")));
    EXPECT_TRUE(server.WaitForLog("folded the journal into " + server.DataFile() + " after all")) << server.Log;
    std::string expected = seed;
    for (int from : {0, 500})
        for (const std::string& line : batch(from)) expected += line + "\r\n";
    expected += one + "\r\n";
    EXPECT_EQ(ReadWholeFile(server.DataFile()), expected);
    // And after a crash the schedule is what the clients were told.
    server.Kill();
    TOfficeSchedule office(server.DataFile());
    office.Open();
    EXPECT_EQ(office.Store().Text(), expected);
}

// A full disk where the history of changes is kept: a change the history
// cannot record is refused as a disk failure and not kept, as when the
// journal cannot keep it. Every change a client is told of is in the history.
TEST(ScheduleServer, AChangeTheHistoryCannotRecordIsRefusedAndNotKept) {
    InProcessServer server;
    THistory history(THistory::FileFor(server.DataFile()));
    history.Open();
    std::vector<THistoryRecord> earlier;
    for (int i = 0; i < 50; ++i)
        earlier.push_back(HistoryRecordOf({TSyncChange::Add, "2026,2026,01,01,,,[old " + std::to_string(i) + "]", {}},
                                          {TWho::Account, "yamada"}, 1'700'000'000'000));
    history.Append(earlier);
    server.Services.History = &history;
    ASSERT_TRUE(server.Start("2026,2026,01,01,,,[seed]\r\n"));
    Client program(server.Port());
    program.Send(HelloMessage("", 0));
    ASSERT_TRUE(Await([&] { return ReadText(program).find("Y 0\n") != std::string::npos; }));
    const std::string one = "2026,2026,12,24,,,[one]", two = "2026,2026,12,25,,,[two]";
    {
        // The history may not grow; the journal, far smaller, still may.
        FileSizeLimit full(ReadWholeFile(history.File()).size() + 16);
        program.Send(RequestRecord({TSyncChange::Add, one, {}}));
        ASSERT_TRUE(Await([&] { return ReadText(program).find("X disk\n") != std::string::npos; })) << server.Log;
        EXPECT_EQ(server.Office->Store().IndexOf(one), -1);
        EXPECT_NE(server.Log.find("cannot keep them"), std::string::npos) << server.Log;
    }
    program.Send(RequestRecord({TSyncChange::Add, two, {}}));
    ASSERT_TRUE(Await([&] { return ReadText(program).find("A 1 " + two + "\n") != std::string::npos; }));
    EXPECT_EQ(ReadText(program).find(one), std::string::npos) << "never announced";
    const THistory::TRead read = THistory::Read(history.File());
    ASSERT_EQ(read.Records.size(), 51u);
    EXPECT_EQ(read.Records.back().New, two);
    EXPECT_EQ(read.Records.back().Number, 51u);
    // Nor does it come back after a crash.
    server.Kill();
    TOfficeSchedule office(server.DataFile());
    office.Open();
    EXPECT_EQ(office.Store().IndexOf(one), -1);
    EXPECT_GE(office.Store().IndexOf(two), 0);
}

}  // namespace

namespace {

// Clients that say hello get the schedule, then every change numbered; one
// that reconnects gets what it missed; a wrong record closes only its sender.
TEST(ScheduleServer, SyncedClientsGetTheScheduleThenNumberedChanges) {
    const std::string e1 = "2026,2026,12,24,,," + S(u8"[山田年休]"), e2 = "2026,2026,12,25,,,[b]",
                      e3 = "2026,2026,12,26,,,[c]", e4 = "2026,2026,12,27,,,[d]";
    ServerProcess server;
    ASSERT_TRUE(server.StartWith(e1 + "\r\n"));
    Client a(server.Port);
    a.Send(HelloMessage("", 0));
    ASSERT_TRUE(WaitForText(a, "Y 0\n"));
    const std::string hello = ReadText(a).substr(0, ReadText(a).find('\n') + 1);
    ASSERT_TRUE(hello.starts_with("HELLO " + std::to_string(kSyncVersion) + " ")) << hello;
    const std::string epoch = hello.substr(8, hello.size() - 9);
    EXPECT_EQ(ReadText(a), hello + "W 0 1\nL " + e1 + "\nY 0\n");

    a.Send(RequestRecord({TSyncChange::Add, e2, {}}));
    ASSERT_TRUE(WaitForText(a, "A 1 " + e2 + "\n"));
    // Sent in one write: a modify and a delete.
    a.Send(RequestRecord({TSyncChange::Replace, e3, e2}) + RequestRecord({TSyncChange::Delete, e1, {}}));
    ASSERT_TRUE(WaitForText(a, "D 3 " + e1 + "\n"));
    EXPECT_EQ(ReadText(a), hello + "W 0 1\nL " + e1 + "\nY 0\nA 1 " + e2 + "\nR 2 " + std::to_string(e2.size()) +
                               " " + e2 + e3 + "\nD 3 " + e1 + "\n");

    // Back after the first change: only what it missed.
    Client b(server.Port);
    b.Send(HelloMessage(epoch, 1));
    ASSERT_TRUE(WaitForText(b, "Y 3\n"));
    EXPECT_EQ(ReadText(b), hello + ChangeRecord(2, {TSyncChange::Replace, e3, e2}) +
                               ChangeRecord(3, {TSyncChange::Delete, e1, {}}) + "Y 3\n");
    // Numbers of another run of the server: the whole schedule.
    Client c(server.Port);
    c.Send(HelloMessage("0123abcd", 3));
    ASSERT_TRUE(WaitForText(c, "Y 3\n"));
    EXPECT_EQ(ReadText(c), hello + "W 3 1\nL " + e3 + "\nY 3\n");

    // Wrong, unreadable or oversized records: that connection only is closed.
    const std::string bad[] = {"Z what\n", "A 2001,2001,xx,01,,,[x]\n", "A " + e4 + "\r\n", std::string(5000, 'x'),
                               "R 999 " + e4 + "\n", "B 0\n", "B 501\n",
                               "B 2\nA " + e4 + "\n" + RequestRecord({TSyncChange::Replace, e4, e3})};
    for (const std::string& record : bad) {
        Client x(server.Port);
        x.Send(HelloMessage("", 0) + record);
        EXPECT_TRUE(x.WaitForClose()) << record.substr(0, 40);
    }
    a.Send(RequestRecord({TSyncChange::Add, e4, {}}));
    for (Client* client : {&a, &b, &c}) EXPECT_TRUE(WaitForText(*client, "A 4 " + e4 + "\n"));
    EXPECT_EQ(server.Process.state(), QProcess::Running);
}

// A batch (an import) is one change of its sender's; a synced sender over
// its limit hears that its change was refused.
TEST(ScheduleServer, ABatchIsOneChangeAndASenderOverItsLimitIsToldSo) {
    ServerProcess server;
    ASSERT_TRUE(server.Start({"--sender-burst", "1", "--sender-rate", "1"}));
    Client a(server.Port);
    a.Send(HelloMessage("", 0) + BatchRecord({"2026,2026,12,24,,,[a]", "2026,2026,12,25,,,[b]", "2026,2026,12,26,,,[c]"}) +
           RequestRecord({TSyncChange::Add, "2026,2026,12,27,,,[d]", {}}));
    ASSERT_TRUE(WaitForText(a, "X rate\n"));
    EXPECT_NE(ReadText(a).find("Y 0\nA 1 2026,2026,12,24,,,[a]\nA 2 2026,2026,12,25,,,[b]\nA 3 2026,2026,12,26,,,[c]\nX rate\n"),
              std::string::npos)
        << ReadText(a);
    EXPECT_EQ(ReadText(a).find("[d]"), std::string::npos);
    // Adds and deletes in one batch (an import taken back): one change too,
    // announced as each change it made; a delete of what is not there tells nobody.
    Client d(server.Port);
    d.Send(HelloMessage("", 0) + BatchRecord(std::vector<TSyncChange>{{TSyncChange::Delete, "2026,2026,12,24,,,[a]", {}},
                                                                      {TSyncChange::Delete, "2026,2026,12,28,,,[e]", {}},
                                                                      {TSyncChange::Add, "2026,2026,12,29,,,[f]", {}},
                                                                      {TSyncChange::Delete, "2026,2026,12,25,,,[b]", {}}}));
    ASSERT_TRUE(WaitForText(d, "D 6 2026,2026,12,25,,,[b]\n"));
    EXPECT_NE(ReadText(d).find("Y 3\nD 4 2026,2026,12,24,,,[a]\nA 5 2026,2026,12,29,,,[f]\nD 6 2026,2026,12,25,,,[b]\n"),
              std::string::npos)
        << ReadText(d);
    // Kept, as one write of the journal.
    server.Process.kill();
    server.Process.waitForFinished(2000);
    const std::string journal = ReadWholeFile(server.DataFile() + ".journal");
    EXPECT_NE(journal.find("A 2026,2026,12,24,,,[a]\nA 2026,2026,12,25,,,[b]\nA 2026,2026,12,26,,,[c]\n"),
              std::string::npos);
}

}  // namespace
