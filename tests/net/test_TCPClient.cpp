// TTCPClient against an in-process server on a free loopback port.
#include "net/TCPClient.h"

#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "tests/NetTestUtil.h"
#include "tests/TestUtil.h"

namespace {

// Upper bound, in milliseconds, for every wait in these tests before the wait counts as failed.
constexpr int kWaitMs = 5000;

// Records every event of a client as text, e.g. "connect", "data:abc", "close".
class TCPClientTest : public ::testing::Test {
protected:
    // The server listens before the client is set up, so the client can be pointed at the port the
    // server actually got. Each handler appends one entry to Events, so a test can check the full
    // order of what happened.
    void SetUp() override {
        // Port 0 lets the system pick a free loopback port, so parallel runs do not collide.
        ASSERT_TRUE(Server.listen(QHostAddress::LocalHost, 0));
        Client.Host = "127.0.0.1";
        // The client takes its port as text (decimal or a service name, see ResolvePort), so the
        // number is passed as its decimal string.
        Client.Port = std::to_string(Server.serverPort());
        Client.OnConnect = [this](TTCPClient* sender) {
            EXPECT_EQ(sender, &Client);
            Events.push_back("connect");
        };
        Client.OnData = [this](TTCPClient*, const std::string& data) {
            // Every data event must be a non-empty piece no longer than kMaxReceive; each handler
            // call checks this.
            EXPECT_LE(data.size(), std::size_t(TTCPClient::kMaxReceive));
            EXPECT_FALSE(data.empty());
            Received += data;
            Events.push_back("data:" + data);
        };
        Client.OnClose = [this](TTCPClient*) { Events.push_back("close"); };
        Client.OnError = [this](TTCPClient*, int error, const std::string& msg) {
            // Every error must carry a message; only the code is kept, in Errors, for comparison.
            EXPECT_FALSE(msg.empty());
            Errors.push_back(error);
            Events.push_back("error");
        };
    }

    // Opens the client and answers the server's side of the connection.
    QTcpSocket* Connect() {
        // Open only starts the connection, so two waits follow: first until the server has the
        // connection, then until the client has reported "connect". Returns nullptr if the server
        // never sees the connection, which is why callers assert on the result.
        Client.Open();
        if (!WaitUntil([&] { return Server.hasPendingConnections(); }, kWaitMs)) return nullptr;
        QTcpSocket* peer = Server.nextPendingConnection();
        // The server can accept before the client's connect event has been delivered, so this
        // waits separately for "connect".
        EXPECT_TRUE(WaitUntil([&] { return Has("connect"); }, kWaitMs));
        return peer;
    }
    bool Has(const std::string& event) const {
        return std::find(Events.begin(), Events.end(), event) != Events.end();
    }
    bool WaitFor(const std::string& event) {
        return WaitUntil([&] { return Has(event); }, kWaitMs);
    }

    // The accepting side; tests get the client's peer socket from it through Connect or
    // nextPendingConnection.
    QTcpServer Server;
    TTCPClient Client;
    // Every event in arrival order, as "connect", "data:<bytes>", "close" or "error".
    std::vector<std::string> Events;
    std::vector<int> Errors;
    // All data pieces joined in order, for checks that do not care how the data was split.
    std::string Received;
};

TEST_F(TCPClientTest, ConnectsAndReportsBothEnds) {
    QTcpSocket* peer = Connect();
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(Events, std::vector<std::string>{"connect"});
    EXPECT_EQ(Client.State(), TTCPClient::TState::Connected);
    EXPECT_EQ(Client.PeerAddress(), "127.0.0.1");
    // The peer's remote port equals the client's local port, which shows both ends belong to the
    // same connection.
    EXPECT_EQ(Client.LocalPort(), peer->peerPort());
}

TEST_F(TCPClientTest, OpenOnlyWhenIdle) {
    Client.Open();
    Client.Open();  // while connecting
    ASSERT_TRUE(WaitFor("connect"));
    const int port = Client.LocalPort();
    // Open while connected keeps the connection: the state and the local port stay the same.
    Client.Open();  // while connected: the same connection goes on
    EXPECT_EQ(Client.State(), TTCPClient::TState::Connected);
    EXPECT_EQ(Client.LocalPort(), port);
    ASSERT_TRUE(Server.hasPendingConnections());
    QTcpSocket* peer = Server.nextPendingConnection();
    peer->write("1,x");
    ASSERT_TRUE(WaitFor("data:1,x"));
    EXPECT_EQ(Events, (std::vector<std::string>{"connect", "data:1,x"}));
    // The extra Open calls made no second connection.
    EXPECT_FALSE(Server.hasPendingConnections());

    // Close is checked right after the call, so it has to reach Idle synchronously, without
    // waiting for the event loop.
    Client.Close();
    EXPECT_EQ(Client.State(), TTCPClient::TState::Idle);
    // From Idle, Open connects again; the server sees a new pending connection.
    Client.Open();  // idle again: a new connection
    EXPECT_TRUE(WaitUntil([&] { return Server.hasPendingConnections(); }, kWaitMs));
}

TEST_F(TCPClientTest, EachWriteOfTheServerIsOneDataEvent) {
    QTcpSocket* peer = Connect();
    ASSERT_NE(peer, nullptr);
    // Multi-byte text must arrive byte for byte as one event; the wait before the next write keeps
    // the two writes from arriving together.
    const std::string first = "1," + S(u8"1,,2001,2001,04,05,,,[山田年休]");
    peer->write(first.data(), first.size());
    ASSERT_TRUE(WaitFor("data:" + first));
    peer->write("0,sato");
    ASSERT_TRUE(WaitFor("data:0,sato"));
    EXPECT_EQ(Events, (std::vector<std::string>{"connect", "data:" + first, "data:0,sato"}));
}

TEST_F(TCPClientTest, LongDataComesInPiecesOfAtMost1024InOrder) {
    QTcpSocket* peer = Connect();
    ASSERT_NE(peer, nullptr);
    // Far more than the client keeps in memory at once, so that reading
    // must resume from the system as pieces are taken.
    std::string sent;
    // Builds "0,1,2,..." until it reaches 300000 bytes; the final length is between 300000 and
    // 300006.
    for (int i = 0; sent.size() < 300000; ++i) sent += std::to_string(i) + ",";
    peer->write(sent.data(), sent.size());
    ASSERT_TRUE(WaitUntil([&] { return Received.size() >= sent.size(); }, kWaitMs));
    EXPECT_EQ(Received, sent);
    // At least the connect event plus size / kMaxReceive pieces. With a limit of 1024, that is 1 +
    // 300000 / 1024 = 1 + 292 = 293 events.
    EXPECT_GE(Events.size(), 1 + sent.size() / TTCPClient::kMaxReceive);
}

TEST_F(TCPClientTest, SendsTextAsIs) {
    QTcpSocket* peer = Connect();
    ASSERT_NE(peer, nullptr);
    const std::string message = S(u8"1,,2001,2001,04,05,,,[山田年休]");
    Client.SendText(message);
    ASSERT_TRUE(WaitUntil([&] { return peer->bytesAvailable() >= qint64(message.size()); }, kWaitMs));
    // The peer receives exactly the bytes given to SendText, with nothing added.
    EXPECT_EQ(peer->readAll().toStdString(), message);
}

TEST_F(TCPClientTest, ServerCloseComesAfterTheLastBytes) {
    QTcpSocket* peer = Connect();
    ASSERT_NE(peer, nullptr);
    peer->write("1,last");
    // The flush sends the bytes before disconnectFromHost, so the client sees data and then end of
    // stream.
    peer->flush();
    peer->disconnectFromHost();
    ASSERT_TRUE(WaitFor("close"));
    // "close" comes only after the last data piece, and the client ends Idle.
    EXPECT_EQ(Events, (std::vector<std::string>{"connect", "data:1,last", "close"}));
    EXPECT_EQ(Client.State(), TTCPClient::TState::Idle);
}

TEST_F(TCPClientTest, FailuresReportAnErrorAndLeaveIdle) {
    struct Case { const char* name; std::function<void()> act; int error; };
    const Case cases[] = {
        {"nothing listening",
         [&] {
             const std::string port = Client.Port;
             // Closing the server leaves nothing listening on the client's port, so the connect is
             // refused.
             Server.close();
             Client.Port = port;
             Client.Open();
         },
         QAbstractSocket::ConnectionRefusedError},
        {"unknown service", [&] { Client.Port = "no-such-service"; Client.Open(); },
         QAbstractSocket::HostNotFoundError},
        {"send while idle", [&] { Client.SendText("1,,x"); }, QAbstractSocket::OperationError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty records; the client is Idle, as the case before it checked.
        Events.clear();
        Errors.clear();
        c.act();
        ASSERT_TRUE(WaitFor("error"));
        // Runs anything still queued, so the check below also catches events that arrive late
        // after the error.
        QCoreApplication::processEvents();  // whatever else is on its way
        EXPECT_EQ(Events, std::vector<std::string>{"error"});
        EXPECT_EQ(Errors, std::vector<int>{c.error});
        EXPECT_EQ(Client.State(), TTCPClient::TState::Idle);
    }
}

TEST(TCPClientPort, DecimalOrServiceName) {
    // ResolvePort accepts a decimal number from 1 to 65535 or a known service name; "http" maps to
    // 80 through the system's service database.
    EXPECT_EQ(TTCPClient::ResolvePort("901"), 901);
    EXPECT_EQ(TTCPClient::ResolvePort("65535"), 65535);
    EXPECT_EQ(TTCPClient::ResolvePort("http"), 80);
    // Everything else gives -1: empty, zero, out of range, negative, a leading space, or an
    // unknown name.
    for (const char* bad : {"", "0", "65536", "123456", "-1", " 901", "no-such-service"})
        EXPECT_EQ(TTCPClient::ResolvePort(bad), -1) << bad;
}

TEST_F(TCPClientTest, CloseStopsEveryFurtherEvent) {
    QTcpSocket* peer = Connect();
    ASSERT_NE(peer, nullptr);
    Client.OnData = [this](TTCPClient* sender, const std::string&) {
        Events.push_back("data");
        // Close is called from inside the data handler while more of the 5000 bytes may still be
        // on the way.
        sender->Close();
    };
    // The string has no NUL byte before its end, so write(const char*) sends all 5000 bytes.
    peer->write(std::string(5000, 'x').c_str());
    ASSERT_TRUE(WaitFor("data"));
    // The server sees the client leave; the client reports nothing more.
    EXPECT_TRUE(WaitUntil([&] { return peer->state() == QAbstractSocket::UnconnectedState; }, kWaitMs));
    QCoreApplication::processEvents();  // whatever else is on its way
    // After Close no further data arrives and no "close" is reported, even though the peer sees
    // the disconnect.
    EXPECT_EQ(Events, (std::vector<std::string>{"connect", "data"}));
    EXPECT_EQ(Client.State(), TTCPClient::TState::Idle);
}

// A handler that opens a modal dialog runs a nested event loop; bytes and the
// close that arrive meanwhile must wait for it, in order, never re-entering.
TEST_F(TCPClientTest, NestedEventLoopInAHandlerDoesNotReenter) {
    QTcpSocket* peer = Connect();
    ASSERT_NE(peer, nullptr);
    int depth = 0, deepest = 0;
    // depth counts the OnData calls currently running; deepest records how far they nested.
    Client.OnData = [&](TTCPClient*, const std::string& data) {
        ++depth;
        deepest = std::max(deepest, depth);
        Events.push_back("data:" + data);
        if (data == "1,a") {
            // The "dialog", a nested event loop: meanwhile the server sends
            // more, and then more and closes; the client takes it all in.
            peer->write("1,b");
            peer->flush();
            // DataWaiting becomes true while the handler runs: the bytes have arrived but are held
            // back rather than delivered in a nested call.
            EXPECT_TRUE(WaitUntil([&] { return Client.DataWaiting(); }, kWaitMs));
            peer->write("1,c");
            peer->disconnectFromHost();
            // The peer disconnecting inside the "dialog" must also wait until the handler returns.
            EXPECT_TRUE(WaitUntil([&] { return peer->state() == QAbstractSocket::UnconnectedState; }, kWaitMs));
            QCoreApplication::processEvents();
            Events.push_back("dialog closed");
        }
        --depth;
    };
    peer->write("1,a");
    ASSERT_TRUE(WaitFor("close"));
    // deepest 1 means OnData was never entered while another call was still running.
    EXPECT_EQ(deepest, 1);
    // The held data and the close come out after the handler returns, in the order they arrived.
    EXPECT_EQ(Events, (std::vector<std::string>{"connect", "data:1,a", "dialog closed", "data:1,b", "data:1,c",
                                                "close"}));
}

}  // namespace
