#pragma once
// The status line's words: what the session, its document and its sync
// client report, said for the user. A notice (what an edit did, what the
// server said, a window's own) shows for a few seconds; otherwise the mode's
// line says how the program works: locally, or where the connection stands,
// with the seconds to a reconnect counted down.
#include <QObject>
#include <QString>

#include "session/ScheduleDocument.h"
#include "session/SyncClient.h"

class QTimer;
class TScheduleSession;

// What the mode's line is made of.
struct TModeFacts {
    bool Started = false;  // a mode of work has been chosen
    bool Local = false;
    TSyncState Sync = TSyncState::Connecting;
    QString Server;      // "host:port"
    int Seconds = -1;    // Down: to the reconnect
    QString DownReason;  // Down: the link's own reason, empty when none
};
// The mode's line; empty before a mode of work is chosen.
QString ModeLineText(const TModeFacts& facts);
// What the user's edit did, and how to take it back or make it again.
QString EditReportText(const TEditReport& report);
// Why a first connection failed (a QAbstractSocket::SocketError and the
// socket's message), in words a user can act on.
QString ConnectFailureText(int error, const QString& message);

class TStatusPresenter : public QObject {
    Q_OBJECT
public:
    // Follows `session` (which must outlive it).
    explicit TStatusPresenter(TScheduleSession& session, QObject* parent = nullptr);

    // The status line's text: a notice, else the mode's line.
    const QString& Text() const { return FText; }
    // A notice in the status line; the mode's line comes back after
    // kNoticeMs (the timer StatusReturn). Empty: the mode's line at once.
    void ShowNotice(const QString& text);
    static constexpr int kNoticeMs = 8000;

signals:
    void textChanged(const QString& text);

private:
    // The mode's line anew; a new state takes the place of a notice at once.
    void ShowModeLine();
    void Publish();

    TScheduleSession& FSession;
    QString FText;
    QString FModeLine;
    int FModeState = -1;  // what the mode's line says, without its figures
    QString FNotice;
    QTimer* FNoticeTimer;  // StatusReturn
    QTimer* FTick;         // StatusTick: the seconds to a reconnect, counted down
};
