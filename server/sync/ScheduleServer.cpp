/*
 * Runs the network side of the schedule. It accepts TCP connections within the allowed networks
 * and the per-address and total limits, closing an idle client when that makes room. Each
 * connection starts as an older one and becomes a synced one on a hello, with TLS and log-in when
 * configured. Changes from older clients, synced clients and the page pass the rate limits and go
 * into Take. A zero-delay timer then runs Commit, so that everything taken in one event-loop turn
 * is made durable together by Keep before Announce sends records to synced clients and echoes to
 * older ones. Seq numbers the changes of this run (Epoch), and Recent lets a reconnecting client
 * get only what it missed.
 */
#include "server/sync/ScheduleServer.h"

#include <QDateTime>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

#include "net/Messages.h"
#include "platform/base/Exception.h"
#include "server/office/OfficeAccess.h"
#include "server/office/Secrets.h"
#include "server/office/Tls.h"
#include "server/sync/OlderConnection.h"
#include "server/sync/SyncedConnection.h"

namespace {

// A message is at most 1022 bytes: a client sending more only ever gets
// refusals, so hold little of it.
constexpr qint64 kReadBufferSize = 64 * 1024;
// Shutdown waits this long for connections to close on their own, then cuts off those still open.
constexpr int kShutdownWaitMs = 2000;
// Changes kept for clients that reconnect; one further back gets the whole schedule.
constexpr std::size_t kRecentChanges = 20000;
// A fold that failed (a full disk) is tried again after this, then after
// twice as long each time, up to the longest.
constexpr int kFoldRetryMs = 10000;
// A failed fold is retried after 10, 20, 40, 80, 160 and 320 s, then every 600 s until a fold
// succeeds.
constexpr int kLongestFoldRetryMs = 600000;

// A name for this run of the server: sequence numbers of another run mean
// nothing to it.
std::string NewEpoch() {
    std::random_device random;
    char text[17];
    // Two random 32-bit values printed as 8 hex digits each give 16 characters, which with the
    // terminator fill text exactly.
    std::snprintf(text, sizeof text, "%08x%08x", random(), random());
    return text;
}

QTimer* SingleShot(QObject* parent, const char* name) {
    auto* timer = new QTimer(parent);
    timer->setObjectName(name);
    timer->setSingleShot(true);
    return timer;
}

}  // namespace

TScheduleServer::TScheduleServer(TServerOptions options, TOfficeSchedule& office,
                                 std::function<void(const std::string&)> log, QObject* parent)
    : QObject(parent), Options(std::move(options)), Office(office), Log(std::move(log)),
      Context{Options, Log, Clock}, RefusalCounts(SingleShot(this, "refusal counts")),
      CommitSoon(SingleShot(this, "commit")), FoldRetry(SingleShot(this, "fold retry")), FoldDelayMs(kFoldRetryMs),
      Epoch(NewEpoch()) {
    // Clock is the time base for the token buckets, refusal counts, idleness and pacing.
    Clock.start();
    connect(RefusalCounts, &QTimer::timeout, this, [this] { LogRefusalCounts(false); });
    connect(CommitSoon, &QTimer::timeout, this, &TScheduleServer::Commit);
    connect(FoldRetry, &QTimer::timeout, this, &TScheduleServer::TryFold);
}

TScheduleServer::~TScheduleServer() {
    if (EchoLogFile) std::fclose(EchoLogFile);
}

void TScheduleServer::Use(const TServerServices& services) {
    Services = services;
    // A change in the accounts re-checks every synced connection (AccountsChanged).
    if (Services.Access) connect(Services.Access, &TOfficeAccess::Changed, this, &TScheduleServer::AccountsChanged);
    if (Services.History) {
        THistoryFilter latest;
        latest.Last = kKeptHistory;
        // The last kKeptHistory records are loaded from the file, so HistoryAsked can answer right
        // after a restart.
        const std::vector<THistoryRecord> records = THistory::Read(Services.History->File(), latest).Records;
        RecentHistory.assign(records.begin(), records.end());
    }
}

bool TScheduleServer::HasAccounts() const { return Services.Access && Services.Access->HasAccounts(); }

TOlderClients TScheduleServer::OlderNow() const { return OlderClientsNow(Options, HasAccounts()); }

bool TScheduleServer::Start(const std::string& program) {
    if (!Options.EchoLog.empty()) {
        // The echo log is opened once in append mode, and WriteEchoLog flushes after each echo.
        EchoLogFile = std::fopen(Options.EchoLog.c_str(), "ab");
        if (!EchoLogFile) {
            Error = "cannot open the echo log " + Options.EchoLog + ": " + std::strerror(errno);
            return false;
        }
    }
    Listener = new TSocketListener(Services.Tls, false, this);
    Listener->setListenBacklogSize(256);
    if (!Listener->listen(QHostAddress(Options.ListenAddress), Options.Port)) {
        TBindFailure failure = TBindFailure::Other;
        // The listen error is mapped to a kind so that BindFailureMessage can explain it to the
        // operator.
        switch (Listener->serverError()) {
        case QAbstractSocket::SocketAccessError: failure = TBindFailure::AccessDenied; break;
        case QAbstractSocket::AddressInUseError: failure = TBindFailure::AddressInUse; break;
        case QAbstractSocket::SocketAddressNotAvailableError:
            failure = TBindFailure::AddressNotAvailable;
            break;
        default: break;
        }
        Error = BindFailureMessage(failure, Options.ListenAddress, Options.Port, program,
                                   Listener->errorString().toStdString());
        return false;
    }
    connect(Listener, &QTcpServer::newConnection, this, &TScheduleServer::Accept);
    return true;
}

uint16_t TScheduleServer::Port() const { return Listener ? Listener->serverPort() : 0; }

// ---- admission ----

void TScheduleServer::Accept() {
    while (QTcpSocket* socket = Listener->nextPendingConnection()) {
        bool ok = false;
        // A peer address that does not convert to IPv4 leaves ok false and is refused as not
        // allowed. The address then serves only as the key for the limits.
        const uint32_t address = socket->peerAddress().toIPv4Address(&ok);
        const std::string name =
            (socket->peerAddress().toString() + ":" + QString::number(socket->peerPort())).toStdString();
        const auto here = PerAddress.find(address);
        const int fromHere = here == PerAddress.end() ? 0 : here->second;
        std::string refusal;
        if (ShuttingDown) {
            refusal = "the server is shutting down";
        } else if (!ok || !AddressAllowed(Options.Allow, address)) {
            refusal = "not in the allowed networks";
        } else if (fromHere >= Options.MaxClientsPerAddress && !MakeRoom(address, name)) {
            refusal = "already " + std::to_string(fromHere) + " clients from this address (--max-per-address)";
        } else if (Open >= Options.MaxClients && !MakeRoom(std::nullopt, name)) {
            const auto most = std::max_element(PerAddress.begin(), PerAddress.end(),
                                               [](const auto& a, const auto& b) { return a.second < b.second; });
            refusal = "already " + std::to_string(Open) + " clients (--max-clients; " + FormatIPv4(most->first) +
                      " holds " + std::to_string(most->second) + " of them)";
        }
        if (!refusal.empty()) {
            LogRefusal(address, name, refusal);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        const qint64 now = Clock.elapsed();
        for (auto it = AddressBuckets.begin(); it != AddressBuckets.end();)
            it = (!PerAddress.contains(it->first) && it->second.Full(now)) ? AddressBuckets.erase(it) : std::next(it);
        Admit(socket);
    }
}

bool TScheduleServer::MakeRoom(std::optional<uint32_t> address, const std::string& newcomer) {
    // Of those silent for the idle time, one that never sent anything whole
    // goes first (it holds a place and does nothing), then the longest silent.
    const qint64 now = Clock.elapsed();
    TConnection* idle = nullptr;
    for (const auto& [id, c] : Connections) {
        // A candidate is still open, comes from the given address if one is given, and has been
        // silent for at least IdleTimeoutMs.
        if (c->Ended() || (address && c->Address() != *address) || now - c->SilentSince() < Options.IdleTimeoutMs)
            continue;
        // The pairs order false before true, then the earlier SilentSince first. So among clients
        // silent since 10 s and 40 s, one that never sent anything whole beats both, and otherwise
        // the one silent since 10 s wins.
        if (!idle || std::pair(c->SentWhole(), c->SilentSince()) < std::pair(idle->SentWhole(), idle->SilentSince()))
            idle = c;
    }
    if (!idle) return false;
    idle->Close("it sent nothing whole for " + std::to_string((now - idle->SilentSince()) / 1000) +
                " s (--idle-timeout-ms), and " + newcomer + " needed its place");
    return true;
}

void TScheduleServer::Admit(QTcpSocket* socket) {
    TuneSocket(socket);
    // The read buffer is capped so a client that sends too much cannot make Qt hold more than
    // kReadBufferSize of it.
    socket->setReadBufferSize(kReadBufferSize);
    // Every client starts as the older kind. Ids come from ++LastId, so the first is 1.
    auto* connection = new TOlderConnection(socket, ++LastId, Context, this);
    Connections.emplace(connection->Id(), connection);
    ++Open;
    // PerAddress counts open connections per address. Closed decrements the count and erases it at
    // zero.
    ++PerAddress[connection->Address()];
    Watch(connection);
    connect(connection, &TOlderConnection::MessageCame, this, &TScheduleServer::OlderMessage);
    connect(connection, &TOlderConnection::HelloCame, this, &TScheduleServer::Hello);
    Log("connect " + connection->Name() + " (" + std::to_string(Open) + " clients)");
}

void TScheduleServer::Watch(TConnection* connection) {
    connect(connection, &TConnection::Closed, this, &TScheduleServer::Closed);
}

void TScheduleServer::Closed(TConnection* connection, const std::string& why) {
    ReportRefused(*connection);
    --Open;
    if (const auto here = PerAddress.find(connection->Address()); here != PerAddress.end() && --here->second == 0)
        PerAddress.erase(here);
    Log("disconnect " + connection->Name() + (why.empty() ? "" : ": " + why) + " (" + std::to_string(Open) +
        " clients)");
    // Out of the list at a safe point: a loop over it may be running.
    QMetaObject::invokeMethod(this, [this, id = connection->Id()] { Connections.erase(id); }, Qt::QueuedConnection);
    // During shutdown, the last connection to close completes it.
    if (ShuttingDown && Open == 0) Finished();
}

void TScheduleServer::LogRefusal(uint32_t address, const std::string& who, const std::string& why) {
    // Refusals decides whether this refusal is logged now. The counts it keeps are logged when
    // due.
    if (const std::optional<std::string> line = Refusals.Refused(address, who, why, Clock.elapsed())) Log(*line);
    if (!RefusalCounts->isActive()) LogRefusalCounts(false);
}

void TScheduleServer::LogRefusalCounts(bool all) {
    const qint64 now = Clock.elapsed();
    for (const std::string& line : Refusals.Due(now, all)) Log(line);
    // The timer is armed for the next due count, never for a negative delay, and stopped when
    // nothing is due.
    if (const std::optional<int64_t> next = Refusals.NextDue())
        RefusalCounts->start(static_cast<int>(std::max<int64_t>(0, *next - now)));
    else
        RefusalCounts->stop();
}

// ---- requests ----

bool TScheduleServer::Allowed(TConnection& from) {
    if (!Allowed(from.Address(), from.Bucket, from.Refused, from.Name())) return false;
    // Passing after a run of refusals logs how many there were and resets the count.
    ReportRefused(from);
    return true;
}

bool TScheduleServer::Allowed(uint32_t sender, TTokenBucket& own, int& refused, const std::string& name) {
    const qint64 now = Clock.elapsed();
    TTokenBucket& address =
        AddressBuckets.try_emplace(sender, Options.AddressBurst, Options.AddressPerMinute, now).first->second;
    // A token is taken from neither bucket unless both are ready, so a refused message spends
    // nothing.
    if (!own.Ready(now) || !address.Ready(now)) {
        // Only the first refusal of a run is logged. Later ones are counted, and ReportRefused
        // reports them once one passes or the connection closes.
        if (refused++ == 0)
            Log("refused a message from " + name +
                ": it sends faster than a person (--sender-burst, --sender-rate, --address-burst, "
                "--address-rate); further ones are counted");
        return false;
    }
    own.Take();
    address.Take();
    return true;
}

void TScheduleServer::FromPage(TPageChange change, QObject* context, std::function<void(const TPageOutcome&)> done) {
    // The request has no connection and is marked Synced, so Commit reports it by outcome. It is
    // answered through done, not over a socket.
    TRequest request{nullptr, change.Sender, {}, {}, true, {}, change.Who, context, std::move(done)};
    if (ShuttingDown) {
        AnswerPage(request, {TPageOutcome::Stopping, 0});
        return;
    }
    const qint64 now = Clock.elapsed();
    // Senders that are full again remember nothing: forgotten, so that many
    // addresses cannot make the server hold much.
    if (PageSenders.size() > 1024)
        for (auto it = PageSenders.begin(); it != PageSenders.end();)
            it = it->second.Bucket.Full(now) ? PageSenders.erase(it) : std::next(it);
    TPageSender& sender =
        PageSenders.try_emplace(change.LimitKey, TPageSender{{Options.SenderBurst, Options.SenderPerMinute, now}, 0})
            .first->second;
    // An add over a span is one change of the sender's, as a program's batch.
    if (!Allowed(change.Address, sender.Bucket, sender.Refused, change.Sender)) {
        // A request with no changes and a Refusal is answered in Commit, after whatever was taken
        // before it.
        request.Refusal = "rate";
        Take(std::move(request));
        return;
    }
    sender.Refused = 0;
    // A program's modify of an entry gone meanwhile adds its new line all
    // the same; the page's says the entry is gone, as its user expects.
    for (const TSyncChange& c : change.Changes)
        if (c.Kind == TSyncChange::Replace && Office.Store().IndexOf(c.Old) < 0) {
            AnswerPage(request, {TPageOutcome::Gone, 0});
            return;
        }
    request.Changes = std::move(change.Changes);
    Take(std::move(request));
}

void TScheduleServer::AnswerPage(const TRequest& request, TPageOutcome outcome) {
    // Only page requests carry an Answer; requests from clients return here.
    if (!request.Answer) return;
    // Never within the caller's own call: the page's side may be in the middle of a request.
    QMetaObject::invokeMethod(
        this, [context = request.Context, answer = request.Answer, outcome] {
            if (context) answer(outcome);
        },
        Qt::QueuedConnection);
}

void TScheduleServer::ReportRefused(TConnection& from) {
    // Above one, because the first refusal of the run was logged as it happened.
    if (from.Refused > 1)
        Log("refused " + std::to_string(from.Refused) + " messages in all from " + from.Name() + " over its limits");
    from.Refused = 0;
}

void TScheduleServer::OlderMessage(TOlderConnection* from, const std::string& message) {
    if (ShuttingDown) return;
    const TOlderClients older = OlderNow();
    if (older == TOlderClients::Off) {
        from->Close("programs of the older kind are not served (--older-clients off)");
        return;
    }
    if (!Allowed(*from)) return;
    if (older == TOlderClients::ReadOnly) {
        // They cannot log in: whatever they send could come from anyone.
        Log(std::string("refused ") + (message.starts_with("1,,") ? "an add" : "a delete") + " from older client at " +
            from->Name() + ": programs of the older kind may only read (--older-clients read-only)");
        return;
    }
    // The sender's own echo queue is at the limit, so it would not keep up with the echo of this
    // message either.
    if (static_cast<int>(from->Waiting()) >= Options.QueueLimit) {
        from->Close("it sends faster than it takes its echoes (" + std::to_string(from->Waiting()) +
                    " waiting, --queue-limit)");
        return;
    }
    // An add appends its entry; a delete removes the first line equal to the
    // entry it carries (its position indexes the sender's own list).
    const bool add = message.rfind("1,,", 0) == 0;
    const TSyncChange change{add ? TSyncChange::Add : TSyncChange::Delete,
                             add ? message.substr(3) : message.substr(message.find(',', 2) + 1), {}};
    // The request is not marked Synced, and its echo is the message as it came, sent to older
    // clients after it is made.
    Take({from, from->Name(), {change}, DataMessage(message), false, {}, WhoOf(*from)});
}

void TScheduleServer::Hello(TOlderConnection* from, const THello& hello, const std::string& rest) {
    if (ShuttingDown) return;
    auto* synced = new TSyncedConnection(from->HandOver(), *from, this);
    Connections[synced->Id()] = synced;
    Watch(synced);
    connect(synced, &TSyncedConnection::ChangesCame, this, &TScheduleServer::SyncedChanges);
    connect(synced, &TSyncedConnection::LogInCame, this, &TScheduleServer::LogInCame);
    connect(synced, &TSyncedConnection::HistoryAsked, this, &TScheduleServer::HistoryAsked);
    connect(synced, &TSyncedConnection::Secured, this, &TScheduleServer::Welcome);
    synced->Hello = hello;
    // The connection speaks the lower of the client's version and the server's.
    synced->Version = std::min(hello.Version, kSyncVersion);
    const QByteArray answer = QByteArray::fromStdString(HelloRecord(Epoch, synced->Version));
    // With TLS, the hello answer and the start-TLS record go out in clear and the handshake
    // begins. Welcome runs later, on Secured.
    if (synced->Version >= 2 && Services.Tls) {
        // Nothing may come in clear text after the hello: TLS starts now.
        if (!rest.empty()) {
            synced->Close("it sent " + std::to_string(rest.size()) + " bytes after its hello, before TLS");
            return;
        }
        synced->Write(answer + QByteArray(kStartTlsRecord.data(), kStartTlsRecord.size()) + "\n");
        synced->StartTls();
        return;
    }
    synced->Write(answer);
    Welcome(synced);
    // Bytes that followed the hello are read after the welcome, so their requests come after the
    // schedule was sent.
    if (!rest.empty() && !synced->Ended()) synced->Feed(rest);
}

void TScheduleServer::Welcome(TSyncedConnection* c) {
    if (ShuttingDown || c->Ended()) return;
    if (HasAccounts()) {
        // Without a log-in it may read as the older kind may.
        const bool required = OlderNow() == TOlderClients::Off;
        if (c->Version < 2 && required) {
            c->Close("it cannot log in (a program of an earlier version) and the schedule is for those logged in "
                     "(--older-clients off)");
            return;
        }
        if (c->Version >= 2) {
            c->LoginOffered = true;
            c->Write(QByteArray::fromStdString(LoginRecord(required ? TLoginMode::Required : TLoginMode::Optional,
                                                           c->Secure())));
            // The schedule is held back until LoggedIn.
            if (required) {
                c->AwaitingLogIn = true;
                Log("hello from " + c->Name() + ": waiting for its log-in");
                return;
            }
        }
    }
    SendSchedule(c);
}

void TScheduleServer::SendSchedule(TSyncedConnection* synced) {
    const THello& hello = synced->Hello;
    QByteArray out;
    // The client is caught up when it is from this run, is not ahead, and either has everything or
    // Recent reaches back to its next change. With Recent starting at 101, a client at 100 gets
    // its missed records, while one at 99 gets the whole schedule.
    const bool caughtUp = hello.Epoch == Epoch && hello.Seq <= Seq &&
                          (hello.Seq == Seq || (!Recent.empty() && hello.Seq + 1 >= Recent.front().first));
    std::string what;
    if (caughtUp) {
        std::size_t n = 0;
        for (const auto& [seq, record] : Recent)
            if (seq > hello.Seq) out += record, ++n;
        what = std::to_string(n) + " changes it missed";
    } else {
        const TScheduleStore& store = Office.Store();
        // The whole schedule is a WholeRecord with Seq and the line count, then one L line for
        // each schedule line.
        out += QByteArray::fromStdString(WholeRecord(Seq, static_cast<std::size_t>(store.Count())));
        qsizetype size = out.size();
        // The 3 added bytes are L, the space and the newline, so the buffer is sized once.
        for (int i = 0; i < store.Count(); ++i) size += static_cast<qsizetype>(store.Strings(i).size()) + 3;
        out.reserve(size);
        for (int i = 0; i < store.Count(); ++i) {
            const std::string& line = store.Strings(i);
            out += "L ";
            out.append(line.data(), static_cast<qsizetype>(line.size()));
            out += '\n';
        }
        what = "the whole schedule (" + std::to_string(store.Count()) + " lines)";
    }
    // Both forms end with InStep at the current Seq.
    out += QByteArray::fromStdString(InStepRecord(Seq));
    Log("hello from " + synced->Name() + ": sent " + what);
    synced->Ready = true;
    synced->Write(out);
}

void TScheduleServer::LogInCame(TSyncedConnection* from, const TAuthRequest& request) {
    if (ShuttingDown || from->Ended()) return;
    auto no = [from](const std::string& why, int64_t waitMs = 0) {
        TAuthAnswer answer;
        answer.Why = why;
        // The wait rounds up to whole seconds: 1500 ms gives 2 s, and 0 gives 0.
        answer.WaitSeconds = (waitMs + 999) / 1000;
        from->Write(QByteArray::fromStdString(AuthAnswerRecord(answer)));
    };
    const std::string address = FormatIPv4(from->Address());
    if (!HasAccounts()) {
        no("none");
        return;
    }
    if (!from->Secure()) {
        Log("refused a log-in from " + from->Name() +
            ": the connection is not encrypted and not from this machine (give the server --tls-cert and --tls-key)");
        no("insecure");
        return;
    }
    // There is one password check at a time per connection, and each attempt also spends a rate
    // token.
    if (from->CheckingPassword || !Allowed(*from)) {
        no("busy");
        return;
    }
    if (request.Kind == TAuthRequest::Token) {
        const TOfficeAccess::TSessionCheck check = Services.Access->CheckToken(request.Secret, address);
        // A token is checked at once, while a password check answers later in the callback.
        if (check.Account) LoggedIn(from, *check.Account, {});
        else no(check.Ended == TSessionEnd::Expired ? "expired" : "token");
        return;
    }
    from->CheckingPassword = true;
    Services.Access->LogIn(address, request.Name, request.Secret, from,
                           [this, from, no](const TOfficeAccess::TLogIn& result) {
                               from->CheckingPassword = false;
                               // The connection may have closed while the password was being
                               // checked.
                               if (from->Ended()) return;
                               switch (result.Result) {
                               case TOfficeAccess::TLogIn::LoggedIn: LoggedIn(from, result.Account, result.Token); return;
                               case TOfficeAccess::TLogIn::Wrong: no("password"); return;
                               case TOfficeAccess::TLogIn::Wait: no("wait", result.WaitMs); return;
                               case TOfficeAccess::TLogIn::Busy:
                               case TOfficeAccess::TLogIn::Failed: no("busy"); return;
                               }
                           });
}

void TScheduleServer::LoggedIn(TSyncedConnection* from, const TAccount& account, const std::string& token) {
    from->Account = account;
    TAuthAnswer answer;
    answer.Ok = true;
    answer.Name = account.Name;
    answer.Member = account.MayChange();
    answer.Admin = account.Admin;
    answer.Token = token;
    from->Write(QByteArray::fromStdString(AuthAnswerRecord(answer)));
    Log("logged in " + from->Name() + " as '" + Printable(account.Name, 32) + "' (" + RoleText(account.Role) + ")");
    // Only a connection that was waiting gets the schedule here. One that logged in optionally
    // already has it.
    if (from->AwaitingLogIn) {
        from->AwaitingLogIn = false;
        SendSchedule(from);
    }
}

void TScheduleServer::HistoryAsked(TSyncedConnection* from, std::size_t count) {
    if (ShuttingDown || from->Ended()) return;
    if (HasAccounts() && !from->Account) {
        from->Refuse("login");
        return;
    }
    if (!Allowed(*from)) {
        from->Refuse("rate");
        return;
    }
    std::size_t n = 0;
    // The last count records are sent. For example, with 500 kept and count 20, sending starts at
    // 480.
    const std::size_t first = RecentHistory.size() > count ? RecentHistory.size() - count : 0;
    std::string lines;
    for (std::size_t i = first; i < RecentHistory.size(); ++i)
        if (const std::optional<std::string> line = HistoryLineRecord(SyncHistoryRecordOf(RecentHistory[i]))) {
            lines += *line;
            ++n;
        }
    from->Write(QByteArray::fromStdString(HistoryHeadRecord(n) + lines));
}

void TScheduleServer::AccountsChanged() {
    for (const auto& [id, connection] : Connections) {
        auto* c = qobject_cast<TSyncedConnection*>(connection);
        if (!c || c->Ended()) continue;
        // A session that no longer holds is closed. A version 2 client that was never offered a
        // log-in, because it came when there were no accounts, is closed so that it comes back and
        // gets the offer.
        if (c->Account && !Services.Access->StillHolds(*c->Account))
            c->Close("the session of account '" + Printable(c->Account->Name, 32) +
                     "' ended (a new password, or the account was removed)");
        else if (!c->Account && c->Version >= 2 && HasAccounts() && !c->LoginOffered)
            c->Close("the office has accounts now: it comes back to log in");
    }
}

TWho TScheduleServer::WhoOf(TConnection& connection) const {
    const std::string address = FormatIPv4(connection.Address());
    auto* synced = qobject_cast<TSyncedConnection*>(&connection);
    if (!synced) return {TWho::OlderClient, address};
    if (synced->Account) return {TWho::Account, synced->Account->Name};
    return {TWho::Client, address};
}

void TScheduleServer::SyncedChanges(TSyncedConnection* from, const std::vector<TSyncChange>& changes) {
    if (ShuttingDown) return;
    // A batch (an import) is one change of the sender's for its limits.
    if (!Allowed(*from)) {
        Take({from, from->Name(), {}, {}, true, "rate", {}});
        return;
    }
    if (Services.Access) Services.Access->Refresh();
    if (from->Ended()) return;  // its session ended just now
    if (HasAccounts()) {
        std::string refusal;
        if (!from->Account || !Services.Access->StillHolds(*from->Account)) refusal = "login";
        else if (!from->Account->MayChange()) refusal = "read-only";
        if (!refusal.empty()) {
            Log("refused " + std::to_string(changes.size()) + " change(s) from " + from->Name() +
                (refusal == "login" ? ": it has not logged in" : ": its account may only read"));
            Take({from, from->Name(), {}, {}, true, refusal, {}});
            return;
        }
    }
    Take({from, from->Name(), changes, {}, true, {}, WhoOf(*from)});
}

// ---- making changes, and passing them on ----

void TScheduleServer::Take(TRequest request) {
    // CommitSoon runs Commit in a later event-loop turn, so everything taken in the same turn
    // shares one sync.
    Taken.push_back(std::move(request));
    if (!CommitSoon->isActive()) CommitSoon->start(0);
}

void TScheduleServer::Commit() {
    CommitSoon->stop();
    const std::vector<TRequest> requests = std::exchange(Taken, {});
    std::vector<TSyncChange> changes;
    for (const TRequest& request : requests)
        changes.insert(changes.end(), request.Changes.begin(), request.Changes.end());
    // No changes at all counts as success without touching the journal. Otherwise Keep answers
    // nullopt when nothing could be kept.
    const std::optional<TKept> made = changes.empty() ? TKept{} : Keep(changes, requests);
    TAnnouncement out;
    std::size_t at = 0;
    for (const TRequest& request : requests) {
        // The request was refused or the disk failed. What was made before it is announced first,
        // so its sender hears things in order.
        if (request.Changes.empty() || !made) {
            // Its sender hears of it after what went before it.
            Announce(out);
            if (auto* synced = qobject_cast<TSyncedConnection*>(request.From.data()); synced && request.Synced)
                synced->Refuse(request.Changes.empty() ? request.Refusal : "disk");
            AnswerPage(request, {request.Changes.empty() ? TPageOutcome::Rate : TPageOutcome::Disk, 0});
            continue;
        }
        if (request.Synced) {
            // A delete of a line that is gone already tells nobody.
            bool any = false;
            // The results in made follow the flattened change list, and at moves past each
            // request's changes.
            for (std::size_t i = 0; i < request.Changes.size(); ++i)
                if (const auto& applied = (*made)[at + i]) {
                    AddMade(*applied, request.Sender, out);
                    any = true;
                }
            // The page hears Made with the last Seq, or Gone when none of its changes did
            // anything.
            AnswerPage(request, {any ? TPageOutcome::Made : TPageOutcome::Gone, Seq});
        } else {
            // An older client's request holds exactly one change. Its message is echoed even when
            // a delete found nothing, but only a made change gets a Seq.
            if (const auto& applied = (*made)[at]) {
                const std::string record = ChangeRecord(++Seq, applied->Change);
                out.Records.append(record.data(), static_cast<qsizetype>(record.size()));
                Recent.emplace_back(Seq, QByteArray::fromStdString(record));
                if (ChangeListener) ChangeListener(Seq, applied->Change);
            }
            out.Echoes.push_back(QByteArray::fromStdString(request.Echo));
        }
        at += request.Changes.size();
    }
    Announce(out);
    while (Recent.size() > kRecentChanges) Recent.pop_front();
    // A pending retry timer owns the next fold attempt, so the threshold does not start another
    // one.
    if (made && !FoldRetry->isActive() && Office.ChangesSinceFold() >= kFoldEvery) TryFold();
}

// Who made each change and when, as the schedule keeps them: appended to
// the history (synced to disk) before anyone hears of them. Raises Exception
// when the history cannot take them: then the schedule does not keep them.
void TScheduleServer::Record(const std::vector<TRequest>& requests, const TKept& made) {
    if (!Services.History) return;
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    std::vector<THistoryRecord> records;
    std::size_t at = 0;
    for (const TRequest& request : requests) {
        for (std::size_t i = 0; i < request.Changes.size(); ++i)
            if (const auto& applied = made[at + i]) records.push_back(HistoryRecordOf(applied->Change, request.Who, now));
        at += request.Changes.size();
    }
    if (records.empty()) return;
    // If Append raises, RecentHistory is not extended and the exception reaches Keep.
    Services.History->Append(records);
    RecentHistory.insert(RecentHistory.end(), records.begin(), records.end());
    while (RecentHistory.size() > kKeptHistory) RecentHistory.pop_front();
}

// Changes into the office's schedule, durable, before anyone hears of them;
// nothing (and no change) when they could not be made durable.
std::optional<TScheduleServer::TKept> TScheduleServer::Keep(const std::vector<TSyncChange>& changes,
                                                            const std::vector<TRequest>& requests) {
    try {
        // Record runs inside ApplyAll, so when the history cannot take the changes, the schedule
        // does not keep them either.
        return Office.ApplyAll(changes, [&](const TKept& made) { Record(requests, made); });
    } catch (const Exception& e) {
        for (const TRequest& request : requests)
            if (!request.Changes.empty())
                Log("refused " + std::to_string(request.Changes.size()) + " change(s) from " + request.Sender +
                    ": the schedule cannot keep them (" + e.Message() + ")");
        return std::nullopt;
    }
}

// A change made for a synced client: its record for the synced clients, and
// as adds and deletes for the others.
void TScheduleServer::AddMade(const TOfficeSchedule::TApplied& applied, const std::string& sender,
                              TAnnouncement& out) {
    auto echo = [&](const std::string& message) {
        const std::string bytes = DataMessage(message);
        // A change too long for an older client's read is not echoed to them. Synced clients still
        // get its record.
        if (bytes.size() <= kMaxEcho) out.Echoes.push_back(QByteArray::fromStdString(bytes));
        else Log("a change of " + sender + " is too long for clients of the older kind");
    };
    const TSyncChange& made = applied.Change;
    // A Replace becomes two echoes for older clients, a delete of Old at its old position and then
    // an add of Line, but it takes one Seq.
    if (made.Kind == TSyncChange::Delete) echo(DeleteMessage(applied.RemovedPosition, made.Line));
    if (made.Kind == TSyncChange::Replace) echo(DeleteMessage(applied.RemovedPosition, made.Old));
    if (made.Kind != TSyncChange::Delete) echo(AddMessage(made.Line));
    const std::string record = ChangeRecord(++Seq, made);
    out.Records.append(record.data(), static_cast<qsizetype>(record.size()));
    Recent.emplace_back(Seq, QByteArray::fromStdString(record));
    if (ChangeListener) ChangeListener(Seq, made);
}

void TScheduleServer::Announce(TAnnouncement& announcement) {
    if (announcement.Records.isEmpty() && announcement.Echoes.empty()) return;
    for (const QByteArray& echo : announcement.Echoes) WriteEchoLog(echo);
    // A connection that ends meanwhile stays in the list until the loop is done.
    const bool older = OlderNow() != TOlderClients::Off;
    for (const auto& [id, connection] : Connections)
        if (!connection->Ended() && (older || qobject_cast<TSyncedConnection*>(connection)))
            connection->Announce(announcement);
    // The announcement is cleared so Commit can keep filling the same one after an early Announce.
    announcement = {};
}

void TScheduleServer::TryFold() {
    try {
        Office.Fold();
        // Success after a failure is logged once and resets the retry delay.
        if (FoldFailing) Log("folded the journal into " + Office.DataFile() + " after all");
        FoldFailing = false;
        FoldDelayMs = kFoldRetryMs;
    } catch (const Exception& e) {
        Log("cannot fold the journal into " + Office.DataFile() + " (" + e.Message() + "); its " +
            std::to_string(Office.ChangesSinceFold()) +
            " changes are safe in the journal, which goes on taking new ones; trying again in " +
            std::to_string(FoldDelayMs / 1000) + " s");
        FoldFailing = true;
        FoldRetry->start(FoldDelayMs);
        // The delay doubles after each failure, capped at kLongestFoldRetryMs.
        FoldDelayMs = std::min(FoldDelayMs * 2, kLongestFoldRetryMs);
    }
}

void TScheduleServer::WriteEchoLog(const QByteArray& echo) {
    if (!EchoLogFile) return;
    // Each echo is written as a line and flushed. Failure and recovery are each logged once, when
    // the state changes.
    const bool ok = std::fwrite(echo.constData(), 1, echo.size(), EchoLogFile) == std::size_t(echo.size()) &&
                    std::fputc('\n', EchoLogFile) != EOF && std::fflush(EchoLogFile) == 0;
    if (!ok && !EchoLogFailing) Log("cannot write the echo log " + Options.EchoLog + ": " + std::strerror(errno));
    if (ok && EchoLogFailing) Log("the echo log " + Options.EchoLog + " is written again");
    EchoLogFailing = !ok;
}

// ---- stopping ----

void TScheduleServer::Shutdown(std::function<void()> done) {
    // What was taken is made and announced before the clients go.
    Commit();
    // The flag is set after the last Commit, so messages that come from now on are ignored.
    ShuttingDown = true;
    Done = std::move(done);
    if (Listener) Listener->close();
    // Every refusal count still pending is logged now.
    LogRefusalCounts(true);
    if (Open > 0) Log("closing " + std::to_string(Open) + " clients");
    // Sockets with bytes still unwritten close when those are out; they are
    // waited for a little, then cut off.
    for (const auto& [id, connection] : Connections)
        if (!connection->Ended()) connection->Finish();
    // With no clients open, shutdown completes at once.
    if (Open == 0) {
        Finished();
        return;
    }
    ShutdownWait = SingleShot(this, "shutdown wait");
    connect(ShutdownWait, &QTimer::timeout, this, [this] {
        // Connections still open after the wait are closed.
        for (const auto& [id, connection] : Connections)
            if (!connection->Ended()) connection->Close("it did not close within " + std::to_string(kShutdownWaitMs) + " ms");
        Finished();
    });
    ShutdownWait->start(kShutdownWaitMs);
}

void TScheduleServer::Finished() {
    // Finished can be reached both from Closed and from the wait timer. Only the first call runs
    // done.
    if (!Done) return;
    if (ShutdownWait) ShutdownWait->stop();
    // Queued, so done runs after the current call stack has returned.
    QMetaObject::invokeMethod(this, std::exchange(Done, {}), Qt::QueuedConnection);
}
