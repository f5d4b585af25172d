// The status line's words from the facts the session reports: where the
// connection stands, what the user's edit did, why a first connection failed.
#include <QAbstractSocket>
#include <gtest/gtest.h>

#include "schedule/EntryLine.h"
#include "session/StatusPresenter.h"
#include "tests/TestUtil.h"

namespace {

TEST(StatusWords, TheModesLineFollowsWhereTheConnectionStands) {
    // Each case's seconds field is 3 where this suffix is expected, so the countdown in the
    // expected text is that field's value; the same suffix follows either the plain lost sentence
    // or a reason the link gave.
    const QString down = QStringLiteral("再接続まで 3 秒（それまで予定の入力・修正・削除はできません）");
    // From the cases, the first flag false gives an empty line whatever else is set, and the
    // second flag true gives the local line and ignores the state, seconds and reason.
    const struct {
        const char* Name;
        TModeFacts Facts;
        QString Line;
    } cases[] = {
        {"no mode yet", {false, false, TSyncState::Connected, "h:1", -1, {}}, QString()},
        {"local", {true, true, TSyncState::Failed, "h:1", 3, "x"}, QStringLiteral("ローカルで利用します。")},
        {"connecting", {true, false, TSyncState::Connecting, "h:1", -1, {}}, QStringLiteral("サーバー h:1 に接続中…")},
        {"connected", {true, false, TSyncState::Connected, "h:1", -1, {}}, QStringLiteral("サーバー h:1 に接続済み")},
        {"first connection failed",
         {true, false, TSyncState::Failed, "h:1", -1, {}},
         QStringLiteral("サーバー h:1 に接続できません。ツールバーの「設定」でサーバーの場所とポート番号を確かめてください。")},
        {"lost", {true, false, TSyncState::Down, "h:1", 3, {}}, QStringLiteral("サーバー h:1 との接続が切れました。") + down},
        {"down for a reason of the link's own",
         {true, false, TSyncState::Down, "h:1", 3, QStringLiteral("サーバーの証明書が前回と違うため、接続しませんでした。")},
         QStringLiteral("サーバーの証明書が前回と違うため、接続しませんでした。") + down},
        {"down, the reconnect already on its way", {true, false, TSyncState::Down, "h:1", -1, QStringLiteral("x")},
         QStringLiteral("サーバー h:1 に接続中…")},
        {"the last second", {true, false, TSyncState::Down, "h:1", 0, {}},
         QStringLiteral("サーバー h:1 との接続が切れました。再接続まで 0 秒（それまで予定の入力・修正・削除はできません）")},
    };
    // SCOPED_TRACE puts the case name on any failure inside the loop, because the expected strings
    // alone do not show which row broke.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ModeLineText(c.Facts), c.Line);
    }
}

// Each expected text writes the date zero-padded, for example (2001, 4, 5) as 2001年04月05日,
// followed by the entry text in brackets.
TEST(StatusWords, TheUsersEditSaysWhatItDidAndHowToTakeItBack) {
    const std::string x = MakeEntryLine(2001, 4, 5, S(u8"山田年休"));
    const std::string y = MakeEntryLine(2001, 4, 6, S(u8"佐藤出張"));
    const struct {
        TEditReport Report;
        QString Text;
    } cases[] = {
        {{TEditReport::Done, TScheduleEdit::Add(x)},
         QStringLiteral("2001年04月05日[山田年休] を追加しました。Ctrl+Z で元に戻せます。")},
        {{TEditReport::Done, TScheduleEdit::Replace(x, y)},
         QStringLiteral("2001年04月05日[山田年休] を 2001年04月06日[佐藤出張] に修正しました。Ctrl+Z で元に戻せます。")},
        // An undo names the step as the user made it, not the change that takes it back.
        {{TEditReport::Undone, TScheduleEdit::Remove(x)},
         QStringLiteral("元に戻しました（2001年04月05日[山田年休] の削除）。Ctrl+Y でやり直せます。")},
        {{TEditReport::Redone, TScheduleEdit::AddAll({x, y})},
         QStringLiteral("やり直しました（2 件の取り込み）。Ctrl+Z で元に戻せます。")},
    };
    // Done and Redone end with the Ctrl+Z hint and Undone with Ctrl+Y; an AddAll of two lines is
    // told as a count, 2 件の取り込み, not entry by entry.
    for (const auto& c : cases) EXPECT_EQ(EditReportText(c.Report), c.Text);
}

TEST(StatusWords, AFirstConnectionThatFailedSaysWhyInWordsAUserCanActOn) {
    const struct {
        int Error;
        QString Why;
    } cases[] = {
        {QAbstractSocket::ConnectionRefusedError, QStringLiteral("接続を拒否されました")},
        {QAbstractSocket::HostNotFoundError, QStringLiteral("サーバーの場所またはポート番号が見つかりません")},
        {QAbstractSocket::SocketTimeoutError, QStringLiteral("サーバーから応答がありません")},
        {QAbstractSocket::NetworkError, QStringLiteral("ネットワークに接続できません")},
        // Anything else in the socket's own words.
        {QAbstractSocket::SslHandshakeFailedError, QStringLiteral("the socket's message")},
    };
    // Every case is given the same socket message, so only the error with no wording of its own,
    // the handshake failure here, is expected to show it.
    for (const auto& c : cases) EXPECT_EQ(ConnectFailureText(c.Error, QStringLiteral("the socket's message")), c.Why);
}

}  // namespace
