// Docking, the sorted list, the tiled background and the clock.
#include <QApplication>
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>

#include "platform/widgets/Clock.h"
#include "platform/widgets/Controls.h"
#include "platform/base/DateTime.h"
#include "platform/widgets/MDIWallpaper.h"
#include "platform/widgets/ProListBox.h"
#include "tests/TestUtil.h"

TEST(Align, DocksTopBottomLeftRightThenFillAndHiddenControlsTakeNoRoom) {
    QWidget box;
    box.resize(300, 200);
    auto child = [&](int w, int h) {
        auto* c = new QWidget(&box);
        c->resize(w, h);
        return c;
    };
    QWidget* fill = child(1, 1);
    QWidget* top = child(1, 20);
    QWidget* bottom1 = child(1, 10);
    QWidget* bottom2 = child(1, 30);
    QWidget* left = child(100, 1);
    QWidget* right = child(50, 1);
    SetAlign(fill, TAlign::alClient);  // docked first, placed last
    SetAlign(top, TAlign::alTop);
    SetAlign(bottom1, TAlign::alBottom);
    SetAlign(bottom2, TAlign::alBottom);
    SetAlign(left, TAlign::alLeft);
    SetAlign(right, TAlign::alRight);
    EXPECT_EQ(top->geometry(), QRect(0, 0, 300, 20));
    EXPECT_EQ(bottom1->geometry(), QRect(0, 190, 300, 10));
    EXPECT_EQ(bottom2->geometry(), QRect(0, 160, 300, 30));
    EXPECT_EQ(left->geometry(), QRect(0, 20, 100, 140));
    EXPECT_EQ(right->geometry(), QRect(250, 20, 50, 140));
    EXPECT_EQ(fill->geometry(), QRect(100, 20, 150, 140));

    box.show();
    right->hide();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(fill->geometry(), QRect(100, 20, 200, 140));
    box.resize(400, 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(fill->geometry(), QRect(100, 20, 300, 40));
}

TEST(ProListBox, KeepsLinesSortedCaseInsensitivelyAsBytes) {
    TProListBox list;
    for (const char8_t* s : {u8"2001年04月05日[山田年休]", u8"2000年12月01日[b]", u8"2001年04月05日[Ａ出張]",
                             u8"2001年04月05日[ａ出張]", u8"2000年12月01日[A]"})
        list.Add(S(s));
    // Full-width Ａ and ａ compare equal: the later one goes after the earlier.
    const std::vector<std::string> expected = {S(u8"2000年12月01日[A]"), S(u8"2000年12月01日[b]"),
                                               S(u8"2001年04月05日[Ａ出張]"), S(u8"2001年04月05日[ａ出張]"),
                                               S(u8"2001年04月05日[山田年休]")};
    EXPECT_EQ(list.Lines(), expected);
    EXPECT_EQ(list.model()->index(4, 0).data().toString(), QString::fromUtf8("2001年04月05日[山田年休]"));
    list.Delete(0);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Strings(0), S(u8"2000年12月01日[b]"));
    EXPECT_EQ(list.model()->rowCount(), 4);
}

// Typing selects the next line that begins with the typed text, letters of
// either case; lines of double-byte text too.
TEST(ProListBox, TypingSelectsTheNextLineBeginningWithTheText) {
    TProListBox list;
    for (const char8_t* s : {u8"2001年04月05日[x]", u8"abc", u8"ABD", u8"年5月1日メーデー", u8"ｂ"}) list.Add(S(s));
    auto selected = [&] { return list.ItemIndex() < 0 ? std::string() : list.Strings(list.ItemIndex()); };
    // Each search on its own, not run together with the one before.
    const int interval = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(1);
    list.keyboardSearch(QStringLiteral("A"));
    EXPECT_EQ(selected(), "abc");
    QTest::qWait(10);
    list.keyboardSearch(QStringLiteral("年5"));
    EXPECT_EQ(selected(), S(u8"年5月1日メーデー"));
    QTest::qWait(10);
    list.keyboardSearch(QStringLiteral("z"));
    EXPECT_EQ(selected(), S(u8"年5月1日メーデー"));
    QApplication::setKeyboardInputInterval(interval);
}

// The filter shows the lines that hold the text anywhere, letters folded as
// CompareText folds them, matched only at character starts: the second byte
// of ア (0x83 0x41) is no "a". Positions stay positions among all lines.
TEST(ProListBox, FiltersToTheLinesHoldingTheTextByCharacter) {
    TProListBox list;
    for (const char8_t* s : {u8"[アイ]", u8"[Ａ出張]", u8"[ａbc]", u8"[xAy]", u8"[山田]", u8"[表]"}) list.Add(S(s));
    const struct {
        const char8_t* Filter;
        std::vector<std::string> Shown;
    } cases[] = {
        {u8"a", {S(u8"[xAy]")}},
        {u8"ａ", {S(u8"[ａbc]"), S(u8"[Ａ出張]")}},
        {u8"BC", {S(u8"[ａbc]")}},
        {u8"\\", {}},  // the second byte of 表 is a backslash
        {u8"田]", {S(u8"[山田]")}},
        {u8"〠", {}},  // not in code page 932: no line holds it, not even a "?"
        {u8"", list.Lines()},
    };
    for (const auto& c : cases) {
        list.SetFilter(QString::fromUtf8(reinterpret_cast<const char*>(c.Filter)));
        EXPECT_EQ(list.ShownLines(), c.Shown) << reinterpret_cast<const char*>(c.Filter);
        EXPECT_EQ(list.Count(), 6);
    }

    // Selection and changes on a filtered list, in line positions. The
    // lines: [xAy] [ａbc] [Ａ出張] [アイ] [山田] [表].
    list.SetFilter(QStringLiteral("a"));
    list.SetItemIndex(3);  // [アイ], hidden: nothing selected
    EXPECT_EQ(list.ItemIndex(), -1);
    list.SetItemIndex(0);
    list.Add(S(u8"[0a]"));  // first of all lines, shown first
    list.Add(S(u8"[0b]"));  // not shown
    EXPECT_EQ(list.ShownLines(), (std::vector<std::string>{S(u8"[0a]"), S(u8"[xAy]")}));
    EXPECT_EQ(list.ItemIndex(), 2);  // still [xAy], two lines further down
    EXPECT_EQ(list.currentIndex().row(), 1);
    list.Delete(1);  // [0b], hidden
    EXPECT_EQ(list.ItemIndex(), 1);
    EXPECT_EQ(list.Strings(list.ItemIndex()), S(u8"[xAy]"));
    list.Delete(1);  // the selected line
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_EQ(list.ShownLines(), std::vector<std::string>{S(u8"[0a]")});
    // A filter change keeps the selected line while it is shown.
    list.SetFilter(QString());
    list.SetItemIndex(1);
    list.SetFilter(QStringLiteral("ａ"));
    EXPECT_EQ(list.ItemIndex(), 1);
    EXPECT_EQ(list.Strings(1), S(u8"[ａbc]"));
    EXPECT_EQ(list.currentIndex().row(), 0);
}

TEST(ProListBox, ReportsEscapeAsCharacter27) {
    TProListBox list;
    int key = 0;
    QObject::connect(&list, &TProListBox::keyPressed, [&](int k) { key = k; });
    QTest::keyClick(&list, Qt::Key_Escape);
    EXPECT_EQ(key, 27);
}

TEST(MDIWallpaper, PitchGrowsOnlyForALargerPicture) {
    QWidget client;
    TMDIWallpaper paper(&client);
    EXPECT_EQ(paper.TileWidth(), 38);
    EXPECT_EQ(paper.TileHeight(), 53);
    paper.SetPicture(QImage(20, 20, QImage::Format_RGB32));
    EXPECT_EQ(paper.TileWidth(), 38);
    paper.SetPicture(QImage(64, 30, QImage::Format_RGB32));  // wider: both values replaced
    EXPECT_EQ(paper.TileWidth(), 64);
    EXPECT_EQ(paper.TileHeight(), 30);

    TMDIWallpaper group(&client, "MDIWallpaper2", 0, 0);
    group.SetPicture(QImage(10, 12, QImage::Format_RGB32));
    EXPECT_EQ(group.TileWidth(), 10);
    EXPECT_EQ(group.TileHeight(), 12);
}

TEST(MDIWallpaper, TilesThePictureAtEveryCell) {
    QWidget client;
    client.resize(100, 100);
    TMDIWallpaper paper(&client, "MDIWallpaper1", 50, 50);
    QImage tile(10, 10, QImage::Format_RGB32);
    tile.fill(qRgb(1, 2, 3));
    paper.SetPicture(tile);
    const QImage shot = client.grab().toImage();
    EXPECT_EQ(shot.pixel(55, 55), qRgb(1, 2, 3));
    EXPECT_NE(shot.pixel(25, 25), qRgb(1, 2, 3));  // the rest of a cell stays undrawn
}

TEST(Clock, ShowsTheProgramsClock) {
    using namespace std::chrono;
    const auto at = sys_days(year(2001) / 4 / 11) + hours(3) + minutes(25) + seconds(7);
    SetClock([at] { return system_clock::time_point(at); });
    TClock clock;
    const QTime expected = QDateTime::fromSecsSinceEpoch(duration_cast<seconds>(at.time_since_epoch()).count()).time();
    EXPECT_EQ(clock.Time(), expected);
    SetClock({});
}

namespace {

// The darkest grey level among a widget's drawn pixels in `area` (255 =
// all white or nothing drawn).
int Darkest(const QImage& drawn, const QRect& area) {
    const QImage image = drawn.convertToFormat(QImage::Format_ARGB32);  // not premultiplied
    int darkest = 255;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qAlpha(image.pixel(x, y)) >= 128) darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

}  // namespace

// At 12 x 12 the box is drawn whole: a border in every state, the mark only
// when ticked, everything paler when disabled; a click anywhere toggles.
TEST(CheckBox, ASmallBoxHasItsBorderAndItsMarkInEveryState) {
    QWidget parent;
    parent.resize(40, 40);
    auto* box = new TCheckBox(&parent, QStringLiteral("CheckBox1"));
    box->setGeometry(8, 8, 12, 12);
    auto look = [&] { return box->grab().toImage(); };
    const QRect border(0, 0, 12, 1), inside(3, 3, 6, 6);

    const QImage off = look();
    EXPECT_LT(Darkest(off, border), 100);
    EXPECT_LT(Darkest(off, QRect(0, 0, 1, 12)), 100);
    EXPECT_EQ(Darkest(off, inside), 255);  // white and empty

    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(1, 10));
    ASSERT_TRUE(box->isChecked());
    const QImage on = look();
    EXPECT_LT(Darkest(on, border), 100);
    EXPECT_LT(Darkest(on, inside), 80);  // the mark

    box->setEnabled(false);
    const QImage disabled = look();
    EXPECT_GT(Darkest(disabled, border), 120);
    EXPECT_GT(Darkest(disabled, inside), 100);
    EXPECT_LT(Darkest(disabled, inside), 220);  // the mark is still there, greyed
}

// A caption given its own colour still greys when its control is disabled.
TEST(Label, ADisabledCaptionIsGreyWhateverItsColour) {
    TLabel label(nullptr, QStringLiteral("Label4"), QStringLiteral("終了"));
    label.SetFontColor(Qt::black);
    EXPECT_EQ(label.FontColor(), QColor(Qt::black));
    const int enabled = Darkest(label.grab().toImage(), label.rect());
    label.setEnabled(false);
    EXPECT_EQ(label.FontColor(), QColor(Qt::black));  // the colour it was given
    const int disabled = Darkest(label.grab().toImage(), label.rect());
    EXPECT_LT(enabled, 60);
    EXPECT_GT(disabled, 120);
}

// A restored window keeps where it was while its title strip can be taken
// hold of; otherwise it comes the least way back onto the nearest screen.
TEST(ReachablePosition, KeepsTheTitleStripWithinReach) {
    const QList<QRect> one = {QRect(0, 0, 1920, 1040)};
    const QList<QRect> two = {QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 984)};
    const QSize window(640, 423);
    struct Case { const char* name; QPoint wanted; QList<QRect> screens; QPoint expected; };
    const Case cases[] = {
        {"on the screen", {100, 200}, one, {100, 200}},
        {"partly left of it, enough shown", {-400, 33}, one, {-400, 33}},
        {"far right", {2000000000, 100}, one, {1820, 100}},
        {"far left", {-2000000000, 100}, one, {-540, 100}},
        {"below", {100, 5000}, one, {100, 1020}},
        {"above", {100, -30}, one, {100, 0}},
        {"on the second screen", {2500, 300}, two, {2500, 300}},
        {"the second screen is gone", {2500, 300}, one, {1820, 300}},
        {"beyond the second screen", {9000, 2000}, two, {3100, 964}},
        {"no screens known", {2000000000, 5}, {}, {2000000000, 5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReachablePosition(c.wanted, window, 20, 100, c.screens), c.expected) << c.name;
}
