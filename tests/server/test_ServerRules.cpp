#include "server/sync/ServerRules.h"

#include <gtest/gtest.h>

#include "net/Messages.h"
#include "tests/TestUtil.h"

namespace {

TEST(ServerRules, ParseIPv4IsStrict) {
    EXPECT_EQ(ParseIPv4("127.0.0.1"), 0x7F000001u);
    EXPECT_EQ(ParseIPv4("0.0.0.0"), 0u);
    EXPECT_EQ(ParseIPv4("255.255.255.255"), 0xFFFFFFFFu);
    EXPECT_EQ(FormatIPv4(0xC0A8010Au), "192.168.1.10");
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.-4", "1..2.3", "01.2.3.4", " 1.2.3.4",
                            "1.2.3.4 ", "localhost", "1.2.3.4/8"})
        EXPECT_FALSE(ParseIPv4(bad)) << bad;
}

TEST(ServerRules, NetworksAdmitTheirAddressesOnly) {
    struct Case { const char* network; const char* address; bool inside; };
    const Case cases[] = {
        {"192.168.1.0/24", "192.168.1.0", true},   {"192.168.1.0/24", "192.168.1.255", true},
        {"192.168.1.0/24", "192.168.2.1", false},  {"10.0.0.0/8", "10.255.0.1", true},
        {"10.0.0.0/8", "11.0.0.1", false},         {"192.168.1.7", "192.168.1.7", true},
        {"192.168.1.7", "192.168.1.8", false},     {"0.0.0.0/0", "203.0.113.9", true},
        {"172.16.0.0/12", "172.31.255.255", true}, {"172.16.0.0/12", "172.32.0.0", false},
    };
    for (const Case& c : cases) {
        const auto network = ParseNetwork(c.network);
        ASSERT_TRUE(network) << c.network;
        EXPECT_EQ(network->Contains(*ParseIPv4(c.address)), c.inside) << c.network << " " << c.address;
    }
    for (const char* bad : {"192.168.1.1/24", "10.0.0.0/33", "10.0.0.0/", "10.0.0.0/x", "10.0.0/8"})
        EXPECT_FALSE(ParseNetwork(bad)) << bad;

    EXPECT_TRUE(AddressAllowed({}, 0x08080808u));
    const std::vector<TNetwork> office{*ParseNetwork("192.168.1.0/24"), *ParseNetwork("10.1.2.3")};
    EXPECT_TRUE(AddressAllowed(office, *ParseIPv4("10.1.2.3")));
    EXPECT_TRUE(AddressAllowed(office, *ParseIPv4("192.168.1.50")));
    EXPECT_FALSE(AddressAllowed(office, *ParseIPv4("127.0.0.1")));
}

TEST(ServerRules, DefaultsMatchTheClientsDefaults) {
    const TParsedArgs parsed = ParseServerArgs({});
    ASSERT_EQ(parsed.Error, "");
    EXPECT_FALSE(parsed.Help);
    EXPECT_EQ(parsed.Options.ListenAddress, 0x7F000001u);
    EXPECT_EQ(parsed.Options.Port, 901);
    EXPECT_TRUE(parsed.Options.Allow.empty());
    EXPECT_EQ(parsed.Options.WriteTimeoutMs, 10000);
    EXPECT_TRUE(parsed.Options.EchoLog.empty());
    EXPECT_EQ(parsed.Options.RecordTimeoutMs, 10000);
    EXPECT_EQ(parsed.Options.IdleTimeoutMs, 600000);
    EXPECT_EQ(parsed.Options.MismatchedJournal, TJournalMismatch::Refuse);
    // A few addresses cannot take every place; a person never reaches the rates.
    EXPECT_EQ(parsed.Options.MaxClientsPerAddress, 8);
    EXPECT_EQ(parsed.Options.SenderBurst, 10);
    EXPECT_EQ(parsed.Options.SenderPerMinute, 60);
    EXPECT_EQ(parsed.Options.AddressBurst, 20);
    EXPECT_EQ(parsed.Options.AddressPerMinute, 120);
}

TEST(ServerRules, ParsesEveryOption) {
    const TParsedArgs parsed = ParseServerArgs({"--listen", "192.168.1.10:9010", "--allow", "192.168.1.0/24",
                                                "--allow=10.0.0.7", "--max-clients", "40", "--max-per-address=3",
                                                "--gap-ms", "0", "--queue-limit", "50", "--write-timeout-ms",
                                                "2500", "--journal", "/var/log/kuralo.journal", "--sender-burst",
                                                "4", "--sender-rate", "30", "--address-burst=6", "--address-rate",
                                                "90", "--record-timeout-ms", "3000", "--idle-timeout-ms=60000",
                                                "--mismatched-journal", "replay"});
    ASSERT_EQ(parsed.Error, "");
    const TServerOptions& o = parsed.Options;
    EXPECT_EQ(FormatIPv4(o.ListenAddress), "192.168.1.10");
    EXPECT_EQ(o.Port, 9010);
    ASSERT_EQ(o.Allow.size(), 2u);
    EXPECT_EQ(FormatIPv4(o.Allow[1].Address), "10.0.0.7");
    EXPECT_EQ(o.Allow[1].PrefixLength, 32);
    EXPECT_EQ(o.MaxClients, 40);
    EXPECT_EQ(o.MaxClientsPerAddress, 3);
    EXPECT_EQ(o.GapMs, 0);
    EXPECT_EQ(o.QueueLimit, 50);
    EXPECT_EQ(o.WriteTimeoutMs, 2500);
    // --journal is the echo log's older name, still accepted.
    EXPECT_EQ(o.EchoLog, "/var/log/kuralo.journal");
    EXPECT_EQ(o.RecordTimeoutMs, 3000);
    EXPECT_EQ(o.IdleTimeoutMs, 60000);
    EXPECT_EQ(o.MismatchedJournal, TJournalMismatch::Replay);
    EXPECT_EQ(ParseServerArgs({"--echo-log", "echoes.txt"}).Options.EchoLog, "echoes.txt");
    EXPECT_EQ(ParseServerArgs({"--mismatched-journal=data"}).Options.MismatchedJournal,
              TJournalMismatch::StartFromData);
    EXPECT_EQ(o.SenderBurst, 4);
    EXPECT_EQ(o.SenderPerMinute, 30);
    EXPECT_EQ(o.AddressBurst, 6);
    EXPECT_EQ(o.AddressPerMinute, 90);
    EXPECT_TRUE(ParseServerArgs({"--gap-ms", "5", "--help"}).Help);
    const TServerOptions http = ParseServerArgs({"--http-name", "Kuralo.Office.example", "--http-name=192.168.1.10",
                                                 "--session-days", "7", "--session-idle-days=2"})
                                    .Options;
    EXPECT_EQ(http.HttpNames, (std::vector<std::string>{"kuralo.office.example", "192.168.1.10"}));
    EXPECT_EQ(http.SessionDays, 7);
    EXPECT_EQ(http.SessionIdleDays, 2);
    EXPECT_EQ(TServerOptions().SessionDays, 90);
    EXPECT_EQ(TServerOptions().SessionIdleDays, 30);
}

TEST(ServerRules, BadArgumentsNameTheProblem) {
    struct Case { std::vector<std::string> args; const char* says; };
    const Case cases[] = {
        {{"--port", "901"}, "unknown option '--port'"},
        {{"--listen"}, "--listen needs a value"},
        {{"--listen", "901"}, "is not ADDRESS:PORT"},
        {{"--listen", "server:901"}, "not an IPv4 address"},
        {{"--listen", "0.0.0.0:65536"}, "port is not a number"},
        {{"--allow", "192.168.1.0/33"}, "--allow '192.168.1.0/33' is not a network"},
        {{"--max-clients", "0"}, "--max-clients '0' is not a whole number from 1"},
        {{"--gap-ms", "-5"}, "--gap-ms '-5'"},
        {{"--write-timeout-ms", "10s"}, "--write-timeout-ms '10s'"},
        {{"--journal="}, "--journal needs a file name"},
        {{"--echo-log", ""}, "--echo-log needs a file name"},
        {{"--mismatched-journal", "drop"}, "--mismatched-journal 'drop' is neither replay nor data"},
        {{"--record-timeout-ms", "0"}, "--record-timeout-ms '0' is not a whole number from 100"},
        {{"--idle-timeout-ms", "10"}, "--idle-timeout-ms '10' is not a whole number from 1000"},
        {{"--sender-rate", "0"}, "--sender-rate '0' is not a whole number from 1"},
        {{"--tls-cert", "office.pem"}, "--tls-cert and --tls-key go together"},
        {{"--tls-key", "office.key"}, "--tls-cert and --tls-key go together"},
        {{"--tls-cert="}, "--tls-cert needs a file name"},
        {{"--older-clients", "readonly"}, "--older-clients 'readonly' is none of read-write, read-only and off"},
        {{"--http-name", "http://kuralo"}, "--http-name 'http://kuralo' is not a host name"},
        {{"--session-days", "0"}, "--session-days '0' is not a whole number from 1"},
    };
    for (const Case& c : cases) {
        const std::string error = ParseServerArgs(c.args).Error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.args[0] << ": " << error;
    }
}

TEST(ServerRules, TheCalendarFeedIsOffUnlessAsked) {
    const TServerOptions off = ParseServerArgs({}).Options;
    EXPECT_FALSE(off.IcsListen);
    EXPECT_FALSE(off.IcsHolidays);

    struct Good { std::vector<std::string> args; const char* address; int port; bool holidays; const char* file; };
    const Good good[] = {
        {{"--ics-listen", "0.0.0.0:8080"}, "0.0.0.0", 8080, false, ""},
        {{"--ics-listen=127.0.0.1:0", "--ics-holidays"}, "127.0.0.1", 0, true, ""},
        {{"--ics-holidays", "--holidays", "/srv/Holiday.dat", "--ics-listen", "192.168.1.10:80"}, "192.168.1.10", 80,
         true, "/srv/Holiday.dat"},
        // Another address of the machine may use the schedule server's port number.
        {{"--listen", "127.0.0.1:901", "--ics-listen", "192.168.1.10:901"}, "192.168.1.10", 901, false, ""},
    };
    for (const Good& c : good) {
        const TParsedArgs parsed = ParseServerArgs(c.args);
        ASSERT_EQ(parsed.Error, "") << c.args[0];
        EXPECT_TRUE(parsed.Options.IcsListen);
        EXPECT_EQ(FormatIPv4(parsed.Options.IcsAddress), c.address);
        EXPECT_EQ(parsed.Options.IcsPort, c.port);
        EXPECT_EQ(parsed.Options.IcsHolidays, c.holidays);
        EXPECT_EQ(parsed.Options.HolidayFile, c.file);
    }

    struct Bad { std::vector<std::string> args; const char* says; };
    const Bad bad[] = {
        {{"--ics-listen"}, "--ics-listen needs a value"},
        {{"--ics-listen", "8080"}, "--ics-listen '8080' is not ADDRESS:PORT"},
        {{"--ics-listen", "calendar.local:8080"}, "the address is not an IPv4 address"},
        {{"--ics-listen", "127.0.0.1:http"}, "the port is not a number from 0 to 65535"},
        {{"--ics-listen", "127.0.0.1:70000"}, "the port is not a number from 0 to 65535"},
        {{"--ics-holidays"}, "--ics-holidays needs --ics-listen"},
        {{"--ics-listen", "127.0.0.1:8080", "--ics-holidays=yes"}, "--ics-holidays takes no value"},
        {{"--ics-listen", "127.0.0.1:8080", "--holidays", "Holiday.dat"}, "give --ics-holidays too"},
        {{"--ics-listen", "127.0.0.1:8080", "--ics-holidays", "--holidays="}, "--holidays needs a file name"},
        {{"--ics-listen", "127.0.0.1:901"}, "the schedule server's own port"},
        {{"--listen", "0.0.0.0:9000", "--ics-listen", "127.0.0.1:9000"}, "the schedule server's own port"},
    };
    for (const Bad& c : bad) {
        const std::string error = ParseServerArgs(c.args).Error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.args[0] << ": " << error;
    }
}

// One HTTP listener serves the page and the feed: --http-listen, or its
// older name; messages name the option as it was given.
TEST(ServerRules, ThePageListensUnderEitherName) {
    for (const char* name : {"--http-listen", "--ics-listen"}) {
        const TParsedArgs parsed = ParseServerArgs({name, "192.168.1.10:8080", "--rokuyo"});
        ASSERT_EQ(parsed.Error, "") << name;
        EXPECT_TRUE(parsed.Options.IcsListen);
        EXPECT_EQ(FormatIPv4(parsed.Options.IcsAddress), "192.168.1.10");
        EXPECT_EQ(parsed.Options.IcsPort, 8080);
        EXPECT_EQ(parsed.Options.HttpListenOption, name);
        EXPECT_TRUE(parsed.Options.PageRokuyo);
        EXPECT_NE(ParseServerArgs({name, "127.0.0.1:901"}).Error.find(std::string(name) + " 127.0.0.1:901 is the "
                                                                       "schedule server's own port"),
                  std::string::npos);
    }
    EXPECT_FALSE(ParseServerArgs({"--http-listen", "127.0.0.1:8080"}).Options.PageRokuyo);
    EXPECT_EQ(ParseServerArgs({"--http-listen=127.0.0.1:0", "--ics-holidays"}).Error, "");

    struct Bad { std::vector<std::string> args; const char* says; };
    const Bad bad[] = {
        {{"--rokuyo"}, "--rokuyo needs --http-listen"},
        {{"--http-listen", "127.0.0.1:8080", "--rokuyo=yes"}, "--rokuyo takes no value"},
        {{"--http-listen", "8080"}, "--http-listen '8080' is not ADDRESS:PORT"},
        {{"--http-listen"}, "--http-listen needs a value"},
    };
    for (const Bad& c : bad) {
        const std::string error = ParseServerArgs(c.args).Error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.args[0] << ": " << error;
    }
}

// In either language every option is named, grouped under headings, and
// the text begins with what the server is for, not with its protocol.
TEST(ServerRules, UsageListsTheOptions) {
    for (const bool japanese : {false, true}) {
        SCOPED_TRACE(japanese ? "Japanese" : "English");
        const std::string usage = ServerUsage("kuralo-server", japanese);
        for (const char* option : {"--listen", "--allow", "--max-clients", "--max-per-address", "--gap-ms",
                                   "--queue-limit", "--write-timeout-ms", "--journal", "--echo-log", "--mismatched-journal",
                                   "--record-timeout-ms", "--idle-timeout-ms", "--http-listen", "--rokuyo",
                                   "--sender-burst",
                                   "--sender-rate", "--address-burst", "--address-rate", "--ics-listen",
                                   "--ics-holidays", "--holidays", "--data", "--import", "/schedule.ics", "--http-name",
                                   "--session-days", "--session-idle-days",
                                   "/holidays.ics", "--help", "127.0.0.1:901"})
            EXPECT_NE(usage.find(option), std::string::npos) << option;
        EXPECT_EQ(usage.rfind(japanese ? "使い方: kuralo-server [オプション]\n" : "Usage: kuralo-server [options]\n", 0),
                  0u);
        const std::string first = usage.substr(0, usage.find("\n\n"));
        EXPECT_EQ(first.find("\"1,\""), std::string::npos) << first;
        EXPECT_NE(first.find(japanese ? "予定" : "schedule"), std::string::npos) << first;
        const std::size_t limits = usage.find(japanese ? "\n制限" : "\nLimits");
        ASSERT_NE(limits, std::string::npos);
        EXPECT_GT(usage.find("--sender-burst"), limits);
        EXPECT_LT(usage.find("--allow"), limits);
    }
    EXPECT_NE(ServerUsage("kuralo-server", true).find("既定 256"), std::string::npos);
}

TEST(ServerRules, OnlyWholeChangesArePassedOn) {
    const std::string longest = "1,,2001,2001,04,05,,,[" + std::string(kMaxClientMessage - 23, 'x') + "]";
    ASSERT_EQ(longest.size(), kMaxClientMessage);
    EXPECT_EQ(DataMessage(longest).size(), kMaxEcho);
    struct Case { std::string message; std::string reason; };
    const Case cases[] = {
        {S(u8"1,,2001,2001,04,05,,,[山田年休]"), ""},
        {longest, ""},
        {S(u8"2,3,2001,2001,04,05,,,[山田年休]"), ""},
        // A delete names an entry that may be unreadable itself: it goes on.
        {"2,0,2001,2001,04,xx,,,[bad]", ""},
        {longest + "x", "longer than 1022 bytes (1023)"},
        {"1,,a\nb", "holds a line break or a NUL byte"},
        {"1,,a\r", "holds a line break or a NUL byte"},
        {std::string("1,,a\0b", 6), "holds a line break or a NUL byte"},
        {"hello", "not an add (1,,entry) or a delete (2,position,entry)"},
        {"1,5,2001,2001,04,05,,,[x]", "not an add (1,,entry) or a delete (2,position,entry)"},
        {"2,-1,2001,2001,04,05,,,[x]", "not an add (1,,entry) or a delete (2,position,entry)"},
        {"3,,2001,2001,04,05,,,[x]", "not an add (1,,entry) or a delete (2,position,entry)"},
        {"1,,2001,2001,04,05,,[x]", "its entry has 6 fields, not 7"},
        {"1,,2001,2001,04,05,,,[x],y", "its entry has 8 fields, not 7"},
        {"1,,2001,2001,04,xx,,,[x]", "its entry does not read ('xx' は整数ではありません)"},
        {"1,,99999999999,99999999999,04,05,,,[x]", "its entry does not read"},
        {"1,,0,0,04,05,,,[x]", "its entry's year '0' is not 1 to 9999"},
        {"1,,2001,10000,04,05,,,[x]", "its entry's year '10000' is not 1 to 9999"},
    };
    for (const Case& c : cases) {
        const std::string reason = RefusalReason(c.message);
        if (c.reason.empty()) EXPECT_EQ(reason, "") << c.message;
        else EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << c.message << " -> " << reason;
    }
}

TEST(ServerRules, ATokenBucketAllowsABurstThenItsRate) {
    TTokenBucket bucket(3, 60, 1000);  // three at once, then one a second
    int sent = 0;
    while (bucket.Ready(1000) && sent < 10) {
        bucket.Take();
        ++sent;
    }
    EXPECT_EQ(sent, 3);
    EXPECT_FALSE(bucket.Ready(1999));
    EXPECT_TRUE(bucket.Ready(2000));
    bucket.Take();
    EXPECT_FALSE(bucket.Full(2000));
    EXPECT_FALSE(bucket.Ready(2500));
    // An hour of silence refills it no further than the burst.
    EXPECT_TRUE(bucket.Full(3600000));
    for (sent = 0; bucket.Ready(3600000) && sent < 10; ++sent) bucket.Take();
    EXPECT_EQ(sent, 3);
}

// Churn from one address writes one line, then a count a minute; an
// address quiet for a minute is news again; past the bound, addresses are
// counted together.
TEST(ServerRules, RefusedConnectionsAreLoggedOnceThenCounted) {
    TRefusalLog log(60000, 2);
    const uint32_t a = 0x0A000001, b = 0x0A000002, c = 0x0A000003;
    const auto first = log.Refused(a, "10.0.0.1:4000", "not in the allowed networks", 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->rfind("refused 10.0.0.1:4000: not in the allowed networks", 0), 0u) << *first;
    for (int i = 1; i <= 1000; ++i) EXPECT_FALSE(log.Refused(a, "10.0.0.1:" + std::to_string(4000 + i), "full", i));
    EXPECT_TRUE(log.Refused(b, "10.0.0.2:5000", "full", 10));
    EXPECT_FALSE(log.Refused(c, "10.0.0.3:6000", "full", 20));  // past the bound: counted with the others
    EXPECT_EQ(log.NextDue(), std::optional<int64_t>(60000));
    EXPECT_TRUE(log.Due(59999).empty());
    EXPECT_EQ(log.Due(60000), std::vector<std::string>{"refused 1000 more connections from 10.0.0.1 (the last: full)"});
    EXPECT_EQ(log.Due(60020), std::vector<std::string>{"refused 1 more connection from other addresses (the last: full)"});
    // Still churning: counted on; b fell quiet and is logged in full again.
    EXPECT_FALSE(log.Refused(a, "10.0.0.1:7000", "full", 70000));
    EXPECT_TRUE(log.Due(70010).empty());
    EXPECT_TRUE(log.Refused(b, "10.0.0.2:5001", "full", 70020));
    EXPECT_EQ(log.Due(120000), std::vector<std::string>{"refused 1 more connection from 10.0.0.1 (the last: full)"});
    // A stop tells every count at once.
    EXPECT_FALSE(log.Refused(b, "10.0.0.2:5002", "full", 120001));
    EXPECT_EQ(log.Due(120002, true), std::vector<std::string>{"refused 1 more connection from 10.0.0.2 (the last: full)"});
}

TEST(ServerRules, BindFailuresSayWhatToDo) {
    const uint32_t local = 0x7F000001;
    const std::string low = BindFailureMessage(TBindFailure::AccessDenied, local, 901, "/opt/k/kuralo-server", "");
    for (const char* advice : {"cannot listen on 127.0.0.1:901", "setcap cap_net_bind_service=+ep /opt/k/kuralo-server",
                               "net.ipv4.ip_unprivileged_port_start=901", "--listen 127.0.0.1:PORT"})
        EXPECT_NE(low.find(advice), std::string::npos) << advice;
    EXPECT_EQ(BindFailureMessage(TBindFailure::AccessDenied, local, 5000, "k", "").find("setcap"), std::string::npos);
    EXPECT_NE(BindFailureMessage(TBindFailure::AddressInUse, local, 901, "k", "").find("the port is in use"),
              std::string::npos);
    EXPECT_NE(BindFailureMessage(TBindFailure::AddressNotAvailable, 0xC0000201u, 901, "k", "")
                  .find("192.0.2.1 is not an address of this machine"),
              std::string::npos);
    EXPECT_EQ(BindFailureMessage(TBindFailure::Other, local, 901, "k", "boom"), "cannot listen on 127.0.0.1:901: boom");
}

}  // namespace

namespace {

// Programs of the older kind cannot log in: what they may do follows the
// option, else whether the office has accounts.
TEST(ServerRules, OlderClientsAreReadWriteUntilThereIsAnAccount) {
    const TServerOptions none = ParseServerArgs({}).Options;
    EXPECT_EQ(OlderClientsNow(none, false), TOlderClients::ReadWrite);
    EXPECT_EQ(OlderClientsNow(none, true), TOlderClients::ReadOnly);
    for (const auto& [text, mode] : {std::pair{"read-write", TOlderClients::ReadWrite},
                                     std::pair{"read-only", TOlderClients::ReadOnly}, std::pair{"off", TOlderClients::Off}}) {
        const TParsedArgs parsed = ParseServerArgs({"--older-clients", text});
        ASSERT_EQ(parsed.Error, "") << text;
        EXPECT_EQ(OlderClientsNow(parsed.Options, false), mode) << text;
        EXPECT_EQ(OlderClientsNow(parsed.Options, true), mode) << text;
    }
    const TServerOptions tls = ParseServerArgs({"--tls-cert", "office.pem", "--tls-key=office.key"}).Options;
    EXPECT_EQ(tls.TlsCert, "office.pem");
    EXPECT_EQ(tls.TlsKey, "office.key");
    EXPECT_NE(ServerUsage("kuralo-server").find("--older-clients read-write|read-only|off"), std::string::npos);
    EXPECT_NE(ServerUsage("kuralo-server").find("--tls-cert FILE, --tls-key FILE"), std::string::npos);
}

}  // namespace

// The host a Host header names, as the HTTP listener compares it with its
// own names; what is no host name is nothing.
TEST(ServerRules, TheHostOfAHostHeader) {
    const std::pair<const char*, const char*> cases[] = {
        {"127.0.0.1:8080", "127.0.0.1"},
        {"127.0.0.1", "127.0.0.1"},
        {"LocalHost:80", "localhost"},
        {"kuralo.office.example.", "kuralo.office.example"},
        {"[::1]:8080", "::1"},
        {"[::1]", "::1"},
        {"[FE80::1]:80", "fe80::1"},
        {"", nullptr},
        {"::1", nullptr},
        {"[::1", nullptr},
        {"[::1]x", nullptr},
        {"host:", nullptr},
        {"host:port", nullptr},
        {"host:99999", nullptr},
        {"a b", nullptr},
        {"evil.example@127.0.0.1", nullptr},
        {"-bad.example", nullptr},
        {"bad-.example", nullptr},
        {"two..dots", nullptr},
        {"[evil.example]:80", nullptr},
    };
    for (const auto& [header, host] : cases) {
        const std::optional<std::string> got = HostOfHeader(header);
        if (host) EXPECT_EQ(got.value_or("(none)"), host) << header;
        else EXPECT_FALSE(got) << header << " read as " << *got;
    }
    EXPECT_FALSE(IsHostName(std::string(254, 'a')));
    EXPECT_FALSE(IsHostName(std::string(64, 'a') + ".example"));
}
