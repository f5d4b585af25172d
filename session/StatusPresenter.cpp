/*
 * Turns what the session and its sync client report into a single status-line text. A notice, such
 * as an edit report or the server's words, is shown for kNoticeMs by a single-shot timer, and then
 * the mode's line comes back. A change in the mode's state clears any notice at once. Publish
 * prefers the notice over the mode's line and emits textChanged only when the text really differs.
 * While the connection is Down, a one-second tick rebuilds the mode's line so the seconds to the
 * reconnect count down.
 */
#include "session/StatusPresenter.h"

#include <QAbstractSocket>
#include <QTimer>

#include "session/ScheduleSession.h"

QString ModeLineText(const TModeFacts& facts) {
    if (!facts.Started) return {};
    if (facts.Local) return QStringLiteral("ローカルで利用します。");
    const QString server = QStringLiteral("サーバー %1").arg(facts.Server);
    switch (facts.Sync) {
    case TSyncState::Failed:
        return server + QStringLiteral(" に接続できません。ツールバーの「設定」でサーバーの場所とポート番号を確かめてください。");
    case TSyncState::Connected:
        return server + QStringLiteral(" に接続済み");
    case TSyncState::Down:
        // When Down has no seconds (-1), the case falls through to the "connecting" text at the
        // end.
        if (facts.Seconds >= 0) {
            const QString wait =
                QStringLiteral("再接続まで %1 秒（それまで予定の入力・修正・削除はできません）").arg(facts.Seconds);
            // A reason of the link's own (a changed certificate, data it could
            // not use) stays in view until the next connection.
            if (!facts.DownReason.isEmpty()) return facts.DownReason + wait;
            return server + QStringLiteral(" との接続が切れました。") + wait;
        }
        break;
    case TSyncState::Connecting:
        break;
    }
    return server + QStringLiteral(" に接続中…");
}

QString EditReportText(const TEditReport& report) {
    switch (report.Kind) {
    case TEditReport::Undone:
        return QString::fromStdString("元に戻しました（" + EditSummary(report.Edit) + "）。Ctrl+Y でやり直せます。");
    case TEditReport::Redone:
        return QString::fromStdString("やり直しました（" + EditSummary(report.Edit) + "）。Ctrl+Z で元に戻せます。");
    case TEditReport::Done:
        break;
    }
    // A Done report, and any kind not listed above, is described by DoneText.
    return QString::fromStdString(DoneText(report.Edit));
}

QString ConnectFailureText(int error, const QString& message) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("接続を拒否されました");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("サーバーの場所またはポート番号が見つかりません");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("サーバーから応答がありません");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("ネットワークに接続できません");
    // Any other socket error shows the socket's own message unchanged.
    default:
        return message;
    }
}

TStatusPresenter::TStatusPresenter(TScheduleSession& session, QObject* parent)
    : QObject(parent), FSession(session), FNoticeTimer(new QTimer(this)), FTick(new QTimer(this)) {
    FNoticeTimer->setObjectName(QStringLiteral("StatusReturn"));
    FNoticeTimer->setSingleShot(true);
    // When the notice expires, it is cleared and the mode's line is published again.
    connect(FNoticeTimer, &QTimer::timeout, this, [this] {
        FNotice.clear();
        Publish();
    });
    FTick->setObjectName(QStringLiteral("StatusTick"));
    FTick->setInterval(1000);
    connect(FTick, &QTimer::timeout, this, &TStatusPresenter::ShowModeLine);
    // The same lambda serves local editMade and network editBack, so both modes report an edit in
    // the same words.
    const auto tell = [this](const TEditReport& report) { ShowNotice(EditReportText(report)); };
    connect(&session, &TScheduleSession::modeChanged, this, &TStatusPresenter::ShowModeLine);
    connect(&session, &TScheduleSession::editMade, this, tell);
    TSyncClient& sync = session.Sync();
    connect(&sync, &TSyncClient::stateChanged, this, &TStatusPresenter::ShowModeLine);
    connect(&sync, &TSyncClient::editBack, this, tell);
    connect(&sync, &TSyncClient::serverReport, this, &TStatusPresenter::ShowNotice);
    // Computed once at construction, so Text() matches the session's mode before any signal
    // arrives.
    ShowModeLine();
}

void TStatusPresenter::ShowNotice(const QString& text) {
    FNotice = text;
    // An empty notice stops the timer, so the mode's line shows at once.
    if (text.isEmpty())
        FNoticeTimer->stop();
    else
        FNoticeTimer->start(kNoticeMs);
    Publish();
}

void TStatusPresenter::Publish() {
    const QString& text = FNotice.isEmpty() ? FModeLine : FNotice;
    // Repeated identical text emits nothing.
    if (text == FText) return;
    FText = text;
    emit textChanged(FText);
}

void TStatusPresenter::ShowModeLine() {
    const TSyncClient& sync = FSession.Sync();
    TModeFacts facts;
    facts.Started = FSession.Started();
    facts.Local = FSession.Local();
    if (facts.Started && !facts.Local) {
        facts.Sync = sync.State();
        facts.Server = sync.ServerName();
        facts.Seconds = sync.SecondsToReconnect();
        facts.DownReason = QString::fromStdString(sync.DownReason());
    }
    // The code is 0 before a mode is chosen, 1 for local work, and 2 plus the TSyncState value
    // otherwise; for example, Down gives 2+2=4. The seconds are left out, so the countdown alone
    // never clears a notice.
    const int state = !facts.Started ? 0 : facts.Local ? 1 : 2 + static_cast<int>(facts.Sync);
    // A connection that changes is news: it takes the place of a notice.
    if (state != FModeState) {
        FNotice.clear();
        FNoticeTimer->stop();
    }
    FModeState = state;
    FModeLine = ModeLineText(facts);
    // The tick runs only while Down, the only state whose line holds changing seconds.
    if (facts.Started && !facts.Local && facts.Sync == TSyncState::Down)
        FTick->start();
    else
        FTick->stop();
    Publish();
}
