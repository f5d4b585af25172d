// kuralo-server: the schedule server the Kuralo clients connect to.
#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/base/Exception.h"
#include "server/office/AdminCommands.h"
#include "server/office/History.h"
#include "server/office/OfficeAccess.h"
#include "server/office/Tls.h"
#include "server/sync/OfficeSchedule.h"
#include "server/sync/ScheduleServer.h"
#include "server/web/HttpListener.h"

namespace {

// OnSignal writes to end 1 and the event loop reads end 0. A signal handler may only use
// async-signal-safe calls such as write, so the shutdown itself runs later in ordinary code. Both
// ends stay -1 until socketpair succeeds.
int SignalPipe[2] = {-1, -1};

// Passes the signal's number as one byte. The result of write is ignored, since a handler can do
// nothing about a failure.
void OnSignal(int signal) {
    const char c = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(SignalPipe[1], &c, 1);
}

// Each line gets a local-time stamp and is flushed at once, so it shows even when stderr is
// buffered, as it is for a pipe.
void Log(const std::string& line) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // 32 bytes hold the 19-character stamp and its terminator.
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::fprintf(stderr, "%s kuralo-server: %s\n", stamp, line.c_str());
    std::fflush(stderr);
}

// A start the operator has to decide on: the service manager does not retry it.
constexpr int kExitNeedsOperator = 3;

// The command that started the server, for advice to run it again.
std::string CommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        // An argument made only of these characters is copied as it is. An empty argument, or one
        // with any other character such as a space, is quoted.
        const bool plain = !arg.empty() && arg.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                                 "0123456789-_./:=,@+") == std::string::npos;
        std::string quoted = "'";
        // Shell single-quoting: each ' inside becomes '\'' (close the quote, add an escaped quote,
        // reopen the quote). For example, it's becomes 'it'\''s'.
        for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += (i ? " " : "") + (plain ? arg : quoted + "'");
    }
    return line;
}

// Each client holds a descriptor: allow as many as the system lets us.
void RaiseDescriptorLimit() {
    rlimit limit{};
    // Only the soft limit is raised, and only up to the hard limit. If setrlimit fails, the old
    // limit stays.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Admin commands run and exit here, before Qt or the server starts. An empty result means the
    // arguments are for the server itself.
    if (const std::optional<int> status = RunAdminCommandLine(args)) return *status;
    const TParsedArgs parsed = ParseServerArgs(args);
    if (parsed.Help) {
        std::fputs((ServerUsage("kuralo-server") + AdminUsage("kuralo-server")).c_str(), stdout);
        return 0;
    }
    if (!parsed.Error.empty()) {
        std::fprintf(stderr, "kuralo-server: %s\n", parsed.Error.c_str());
        // Bad arguments exit with status 2; a start that fails later exits with 1.
        return 2;
    }
    const TServerOptions& o = parsed.Options;

    QCoreApplication app(argc, argv);
    RaiseDescriptorLimit();
    // Without this, a write to a socket whose peer has gone would kill the process with SIGPIPE.
    // With SIGPIPE ignored, the write fails with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);
    // SOCK_CLOEXEC keeps both ends out of any program the server runs. The handlers are installed
    // only after this succeeds, so OnSignal never writes to -1.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalPipe) != 0) {
        std::perror("kuralo-server: socketpair");
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    // The office's schedule first: a server that cannot keep it serves no one.
    TOfficeSchedule office(o.Data);
    try {
        // Notes from opening the data file and its journal are logged and do not stop the start.
        for (const std::string& note : office.Open(o.MismatchedJournal)) Log("NOTE: " + note);
        if (!o.Import.empty()) {
            office.Import(o.Import);
            Log("imported " + std::to_string(office.Store().Count()) + " lines from " + o.Import);
        }
    } catch (const EJournalMismatch& e) {
        // The operator decides: nothing is replayed over a data file it may
        // not belong to, and nothing of it is thrown away.
        const std::string again = CommandLine(argc, argv);
        Log("NOT STARTED: " + e.Message() + ".");
        Log("The journal holds changes that clients were told were made. To apply what of them applies to " +
            o.Data + ", start the server with");
        Log("    " + again + " --mismatched-journal replay");
        Log("or, to start from " + o.Data + " alone, with");
        Log("    " + again + " --mismatched-journal data");
        Log("Either way the journal is kept as " + e.Journal + ".unmatched-<date>-<time>.");
        return kExitNeedsOperator;
    } catch (const Exception& e) {
        Log(e.Message());
        // When an import was asked for, any failure here, opening included, exits with 2;
        // otherwise it exits with 1.
        return o.Import.empty() ? 1 : 2;
    }
    Log("schedule " + o.Data + ": " + std::to_string(office.Store().Count()) + " lines");

    // Who may change it, and the record of who did: a users file that does
    // not read, or that others may read, stops the start (the operator
    // decides; a restart would not help).
    TOfficeAccess access(o.Data, Log);
    THistory history(THistory::FileFor(o.Data));
    access.SetSessionDays(o.SessionDays, o.SessionIdleDays);
    try {
        access.Load();
        history.Open();
    } catch (const Exception& e) {
        Log("NOT STARTED: " + e.Message());
        return kExitNeedsOperator;
    }
    // Damage found in the history file is only logged; the start goes on.
    for (const std::string& damage : history.Damage()) Log("NOTE: " + damage + " (kept as it is)");
    std::optional<TServerTls> tls;
    if (!o.TlsCert.empty()) {
        std::string error;
        // On failure Load returns nothing and fills error. The start then exits with 1, not with
        // kExitNeedsOperator, which the service manager does not retry.
        tls = TServerTls::Load(o.TlsCert, o.TlsKey, error);
        if (!tls) {
            Log("NOT STARTED: " + error);
            return 1;
        }
        Log("TLS with certificate " + o.TlsCert + " (SHA-256 fingerprint " + tls->Fingerprint() +
            "; the programs show it in their settings dialog at their first connection)");
    }
    // Both listeners get a null pointer when no certificate was given.
    const TServerTls* tlsUsed = tls ? &*tls : nullptr;

    std::string allow;
    for (const TNetwork& n : o.Allow)
        allow += (allow.empty() ? "" : " ") + FormatIPv4(n.Address) + "/" + std::to_string(n.PrefixLength);
    // The feed first: a server that will not start after all has had no clients.
    std::unique_ptr<THttpListener> feed;
    if (o.IcsListen) {
        feed = std::make_unique<THttpListener>(o, office, Log);
        feed->Use(&access, tlsUsed);
        if (!feed->Start(QCoreApplication::applicationFilePath().toStdString())) {
            Log(feed->Error);
            return 1;
        }
        Log("calendar feed on " + feed->Addresses() + " (allow " + (allow.empty() ? "all" : allow) + ")");
        Log("web page on " + feed->PageAddresses());
    }

    TScheduleServer server(o, office, Log);
    try {
        // Use can throw. As with the users file, the operator decides what to do, so the exit
        // status is kExitNeedsOperator.
        server.Use({&access, &history, tlsUsed});
    } catch (const Exception& e) {
        Log("NOT STARTED: " + e.Message());
        return kExitNeedsOperator;
    }
    if (!server.Start(QCoreApplication::applicationFilePath().toStdString())) {
        Log(server.Error);
        return 1;
    }
    if (feed) feed->UseServer(&server);
    // Indexed by the value that OlderClientsNow returns, so this order must match that value's
    // order: read-write, read-only, off.
    const char* const older[] = {"read-write", "read-only", "off"};
    if (!access.HasAccounts()) {
        Log("NOTE: there is no account: anyone on the allowed networks may change the schedule. "
            "Add the office's accounts with --add-user NAME");
    } else {
        Log(std::to_string(access.Accounts().List().size()) +
            " accounts: changes need a member's log-in; programs of the older kind: " +
            older[static_cast<int>(OlderClientsNow(o, true))] + " (--older-clients)");
        if (!tls)
            Log("NOTE: connections are not encrypted, so log-ins are taken from this machine only: give "
                "--tls-cert and --tls-key (--make-certificate makes a pair) for the office's network");
    }
    // Last: tests and scripts take "listening on" for a server that is up.
    Log("listening on " + FormatIPv4(o.ListenAddress) + ":" + std::to_string(server.Port()) +
        " (allow " + (allow.empty() ? "all" : allow) + "; gap " + std::to_string(o.GapMs) +
        " ms; at most " + std::to_string(o.MaxClients) + " clients, " + std::to_string(o.MaxClientsPerAddress) +
        " per address" + (o.EchoLog.empty() ? "" : "; echo log " + o.EchoLog) + ")");

    // Wakes the event loop once OnSignal has written a byte.
    QSocketNotifier notifier(SignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        char c = 0;
        if (::read(SignalPipe[0], &c, 1) != 1) return;
        // Disabled after the first signal, so a second SIGINT or SIGTERM during shutdown does not
        // call Shutdown again.
        notifier.setEnabled(false);
        // Any byte other than SIGINT's is logged as SIGTERM, the only other signal whose handler
        // writes to the pipe.
        Log(std::string("shutting down (") + (c == SIGINT ? "SIGINT" : "SIGTERM") + ")");
        server.Shutdown([&] {
            try {
                // Runs once the schedule server has closed its clients or has stopped waiting for
                // them. If folding fails, the journal is left for the next start.
                office.Fold();
            } catch (const Exception& e) {
                Log(e.Message() + " (the journal keeps the changes for the next start)");
            }
            Log("stopped");
            // Ends app.exec, whose result main returns.
            app.quit();
        });
    });
    return app.exec();
}
