// Colour values with system colours from the palette, and fonts with face
// substitution and the two meanings of a height.
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPalette>
#include <algorithm>
#include <gtest/gtest.h>

#include "platform/widgets/Colors.h"
#include "platform/widgets/Font.h"

namespace {

// Colour values hold red in the low byte and blue in the high byte: 0x00123456 is red 0x56, green
// 0x34, blue 0x12.
TEST(Colors, PlainValuesAreBGR) {
    EXPECT_EQ(ColorToRGB(clRed), 0x0000FFu);
    EXPECT_EQ(ColorToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(ColorToQColor(clNavy), QColor(0, 0, 128));
    EXPECT_EQ(ColorToQColor(0x00123456), QColor(0x56, 0x34, 0x12));
    EXPECT_EQ(QColorToColor(QColor(0x56, 0x34, 0x12)), 0x00123456u);
}

// System colours are read from the application palette at conversion time: clWindow from Base,
// clInfoBk from ToolTipBase, and clInfoText from ToolTipText. 0x090807 is (7, 8, 9) in that byte
// order.
TEST(Colors, SystemColoursFollowThePalette) {
    const QPalette saved = QGuiApplication::palette();
    QPalette p = saved;
    p.setColor(QPalette::Base, QColor(1, 2, 3));
    p.setColor(QPalette::ToolTipBase, QColor(4, 5, 6));
    p.setColor(QPalette::ToolTipText, QColor(7, 8, 9));
    QGuiApplication::setPalette(p);
    EXPECT_EQ(ColorToQColor(clWindow), QColor(1, 2, 3));
    EXPECT_EQ(ColorToQColor(clInfoBk), QColor(4, 5, 6));
    EXPECT_EQ(ColorToRGB(clInfoText), 0x090807u);
    EXPECT_EQ(ColorToRGB(clSystemColor + 99), clBlack) << "no such system colour";
    // Restores the saved palette so that later tests do not see the changed colours.
    QGuiApplication::setPalette(saved);
}

TEST(Font, HeightsAndPoints) {
    TFont f;
    EXPECT_EQ(f.Name(), QStringLiteral("ＭＳ Ｐゴシック"));
    // A new font's height is -12, which Size reports as 9; setting size 10 gives height -13.
    EXPECT_EQ(f.Height(), -12);
    EXPECT_EQ(f.Size(), 9);
    f.SetSize(10);
    EXPECT_EQ(f.Height(), -13);
    EXPECT_EQ(f.Size(), 10);
}

TEST(Font, NotifiesRealChangesOnly) {
    TFont f;
    int changes = 0;
    f.OnChange = [&] { ++changes; };
    // Setting a value the font already has is not a change, so none of these three calls notifies.
    f.SetColor(f.Color());
    f.SetHeight(-12);
    f.SetName(f.Name());
    EXPECT_EQ(changes, 0);
    f.SetColor(clRed);
    f.SetStyle(fsBold);
    f.SetCharset(SHIFTJIS_CHARSET);
    EXPECT_EQ(changes, 3);

    TFont other;
    other.SetHeight(-30);
    other.SetName(QStringLiteral("IPAMincho"));
    f.Assign(other);
    // Assign changes height and name, yet notifies only once.
    EXPECT_EQ(changes, 4) << "one notification for a whole assignment";
    EXPECT_EQ(f, other);

    const TFont copy = f;  // the copy does not inherit the notification
    // Copying a font leaves the copy's OnChange empty.
    EXPECT_FALSE(copy.OnChange);
}

TEST(Font, MissingFacesBecomeIpaGothic) {
    EXPECT_EQ(SubstituteFontFace(QStringLiteral("ＭＳ Ｐゴシック")), QStringLiteral("IPAPGothic"));
    EXPECT_EQ(SubstituteFontFace(QStringLiteral("ＭＳ ゴシック")), QStringLiteral("IPAGothic"));
    // Faces the machine lacks fall back to IPAPGothic, as does the default face of a new font
    // (checked at the end of this test).
    EXPECT_EQ(SubstituteFontFace(QStringLiteral("No Such Face")), QStringLiteral("IPAPGothic"));
    // A face the machine has stays as it is.
    const QStringList families = QFontDatabase::families();
    // Picks any installed family other than IPAPGothic, to show that a face that exists is kept as
    // it is.
    const auto present = std::find_if(families.begin(), families.end(),
                                      [](const QString& f) { return f != QStringLiteral("IPAPGothic"); });
    ASSERT_NE(present, families.end()) << "bootstrap installs IPAGothic beside IPAPGothic";
    EXPECT_EQ(SubstituteFontFace(*present), *present);
    TFont f;
    EXPECT_EQ(QFontInfo(f.ToQFont()).family(), QStringLiteral("IPAPGothic"));
}

TEST(Font, NegativeHeightIsTheCharacterPositiveTheCell) {
    TFont f;
    f.SetHeight(-20);
    // A negative height becomes the Qt pixel size directly.
    EXPECT_EQ(f.ToQFont().pixelSize(), 20);
    for (int cell : {13, 70}) {
        f.SetHeight(cell);
        const QFontMetricsF m(f.ToQFont());
        // A positive height is the cell: ascent plus descent must lie above 0.9 times the cell and
        // at most half a pixel over it.
        EXPECT_LE(m.ascent() + m.descent(), cell + 0.5) << cell;
        EXPECT_GT(m.ascent() + m.descent(), cell * 0.9) << cell;
    }
    f.SetStyle(fsBold | fsUnderline);
    EXPECT_TRUE(f.ToQFont().bold());
    EXPECT_TRUE(f.ToQFont().underline());
    EXPECT_FALSE(f.ToQFont().italic());
}

}  // namespace
