// A client's connection to the schedule server, in the test's own process:
// each read handed to it as it would come off the socket, and its timers
// fired when the test says their time has come.
#include <gtest/gtest.h>

#include "net/SyncProtocol.h"
#include "platform/base/Files.h"
#include "server/sync/OlderConnection.h"
#include "server/sync/SyncedConnection.h"
#include "tests/server/InProcessServer.h"

namespace {

std::string Add(const std::string& who, int n) {
    return "1,,2001,2001,04," + std::to_string(10 + n) + ",,,[" + who + S(u8"年休") + "]";
}

std::string Received(const Client& c) {
    std::string all;
    for (const std::string& read : c.Reads) all += read;
    return all;
}

// Reads as the network may join or cut them: each whole message is echoed
// on its own (one echo log line each), a cut one once its rest is in, and one
// that grows too long never. A sender that leaves half a message is closed.
TEST(Connection, CutsReadsIntoMessagesAndWaitsForTheRest) {
    TServerOptions options = InProcessServer::Lifted();
    options.GapMs = 10;
    InProcessServer server(options);
    const std::string echoLog = server.Folder.File("echoes.txt");
    server.Options.EchoLog = echoLog;
    ASSERT_TRUE(server.Start());
    Client sender(server.Port()), watcher(server.Port());
    TConnection* connection = server.ConnectionOf(sender);
    ASSERT_TRUE(connection);
    ASSERT_TRUE(server.ConnectionOf(watcher));
    const std::string a = Add("A", 0), b = Add("B", 1);
    const std::string del = "2,3,2001,2001,04,10,,,[" + S(u8"表ソ") + "]";
    const std::string digit = "1,,2001,2001,04,05,,," + S(u8"高橋3");
    const std::string tooLong = "1,,2001,2001,04,05,,,[" + std::string(1100, 'x') + "]";
    std::vector<std::string> bytes;
    for (char c : a) bytes.emplace_back(1, c);
    struct Case { const char* name; std::vector<std::string> reads; std::vector<std::string> echoed; };
    const Case cases[] = {
        {"two in one read", {a + b}, {a, b}},
        {"add and delete in one read", {a + del}, {a, del}},
        {"one over two reads", {a.substr(0, 9), a.substr(9)}, {a}},
        {"one byte a read", bytes, {a}},
        {"a name ending in a digit, then another", {digit + a}, {digit, a}},
        {"a name without a bracket, alone", {digit}, {digit}},
        {"not a change", {"hello"}, {}},
        {"too long, in two reads", {tooLong.substr(0, 600), tooLong.substr(600)}, {}},
    };
    std::string expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& read : c.reads) connection->Feed(read);
        for (const std::string& m : c.echoed) expected += "1," + m + "\n";
        // Past the quiet time, so that nothing of this case is still held.
        ASSERT_TRUE(Fire(TimerOf(connection, "quiet")));
        ASSERT_TRUE(Await([&] { return FileExists(echoLog) && ReadWholeFile(echoLog) == expected; }))
            << (FileExists(echoLog) ? ReadWholeFile(echoLog) : "");
    }
    EXPECT_NE(server.Log.find("not an add (1,,entry)"), std::string::npos) << server.Log;
    EXPECT_NE(server.Log.find("longer than 1022 bytes"), std::string::npos) << server.Log;
    // The other client got the same echoes, in the same order, one a read.
    std::vector<std::string> echoes;
    for (const Case& c : cases)
        for (const std::string& m : c.echoed) echoes.push_back("1," + m);
    ASSERT_TRUE(watcher.WaitForReads(echoes.size()));
    EXPECT_EQ(watcher.Reads, echoes);

    // Half a message and nothing more: dropped, and the connection closed.
    connection->Feed("1,,2001,20");
    ASSERT_TRUE(Fire(TimerOf(connection, "quiet")));
    EXPECT_TRUE(sender.WaitForClose());
    EXPECT_NE(server.Log.find("dropped an incomplete message from"), std::string::npos) << server.Log;
    EXPECT_NE(server.Log.find(": it sent the start of a message and nothing more for"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(echoLog), expected);
}

// A message or record must be whole within the record time of its first
// byte, however it trickles in (each read keeps the older kind's quiet time
// from passing); whole ones stop the clock.
TEST(Connection, PartOfARecordMustBeWholeInTime) {
    const std::string entry = "2026,2026,12,24,,,[a]";
    struct Case { const char* name; bool hello; std::vector<std::string> trickle; };
    const Case cases[] = {
        {"a message of the older kind", false, {"1,,2026,", "2026,12,", "24,,,[a"}},
        {"the start of a hello", false, {"3,kuralo", "-sync,1,"}},
        {"a synced record", true, {"A 2026,", "2026,12"}},
        {"a batch whose adds do not all come", true, {"B 2\n", "A " + entry + "\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InProcessServer server;
        ASSERT_TRUE(server.Start());
        Client client(server.Port());
        if (c.hello) {
            client.Send(HelloMessage("", 0));
            ASSERT_TRUE(Await([&] { return Received(client).find("Y 0\n") != std::string::npos; }));
        }
        TConnection* connection = server.ConnectionOf(client);
        ASSERT_TRUE(connection);
        QTimer* deadline = TimerOf(connection, "record deadline");
        ASSERT_TRUE(deadline);
        EXPECT_FALSE(deadline->isActive()) << "nothing is held yet";
        for (std::size_t i = 0; i < c.trickle.size(); ++i) {
            connection->Feed(c.trickle[i]);
            ASSERT_TRUE(deadline->isActive());
            // It runs from the first byte on: a later part does not start it
            // again (which would set it back to the record time).
            if (i == 0) deadline->start(123456);
            EXPECT_EQ(deadline->interval(), 123456);
        }
        ASSERT_TRUE(Fire(deadline));
        EXPECT_TRUE(client.WaitForClose());
        EXPECT_TRUE(server.WaitForLog("it sent part of a message or record and not the rest within 10000 ms"))
            << server.Log;
    }
    // Whole, it stops.
    InProcessServer server;
    ASSERT_TRUE(server.Start());
    Client client(server.Port());
    TConnection* connection = server.ConnectionOf(client);
    ASSERT_TRUE(connection);
    connection->Feed("3,kuralo-sync,");
    connection->Feed("1,,0\n");
    ASSERT_TRUE(Await([&] { return Received(client).find("Y 0\n") != std::string::npos; }));
    TConnection* synced = server.ConnectionOf(client);
    ASSERT_TRUE(synced);
    synced->Feed("A " + entry.substr(0, 5));
    EXPECT_TRUE(TimerOf(synced, "record deadline")->isActive());
    synced->Feed(entry.substr(5) + "\n");
    EXPECT_FALSE(TimerOf(synced, "record deadline")->isActive());
    EXPECT_TRUE(Await([&] { return Received(client).find("A 1 " + entry + "\n") != std::string::npos; }));
}

// When no place is free, a connection that has sent nothing whole for the
// idle time gives its place to a newcomer: one that never sent anything
// first, then the longest silent. With none idle, the newcomer is held out,
// and the log says who and why.
TEST(Connection, AnIdleConnectionGivesItsPlaceToANewcomer) {
    struct Case { const char* name; int idleMs; int perAddress, maxClients; bool admitted; const char* says; };
    const Case cases[] = {
        {"server full, one idle", 0, 256, 2, true, "needed its place"},
        {"address full, one idle", 0, 2, 256, true, "needed its place"},
        {"server full, none idle", 600000, 256, 2, false,
         "already 2 clients (--max-clients; 127.0.0.1 holds 2 of them)"},
        {"address full, none idle", 600000, 2, 256, false, "already 2 clients from this address (--max-per-address)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TServerOptions options = InProcessServer::Lifted();
        options.IdleTimeoutMs = c.idleMs;
        options.MaxClientsPerAddress = c.perAddress;
        options.MaxClients = c.maxClients;
        InProcessServer server(options);
        ASSERT_TRUE(server.Start());
        Client program(server.Port());
        program.Send(HelloMessage("", 0));
        ASSERT_TRUE(Await([&] { return Received(program).find("Y 0\n") != std::string::npos; }));
        Client holder(server.Port());  // connects and sends nothing
        ASSERT_TRUE(server.ConnectionOf(holder));
        Client newcomer(server.Port());
        const std::string name = "127.0.0.1:" + std::to_string(newcomer.Socket.localPort());
        if (c.admitted) {
            ASSERT_TRUE(holder.WaitForClose());
            EXPECT_TRUE(server.WaitForLog(name + " needed its place")) << server.Log;
            EXPECT_TRUE(server.ConnectionOf(newcomer));
            EXPECT_EQ(program.Socket.state(), QAbstractSocket::ConnectedState) << "it sent its hello: kept";
        } else {
            ASSERT_TRUE(newcomer.WaitForClose());
            EXPECT_TRUE(server.WaitForLog("refused " + name + ": " + c.says)) << server.Log;
            EXPECT_EQ(holder.Socket.state(), QAbstractSocket::ConnectedState);
        }
    }
}

}  // namespace
