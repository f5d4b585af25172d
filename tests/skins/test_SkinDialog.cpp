// The skin dialog: loading and applying skins, moving the title buttons,
// colours, keys and closing.
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QCheckBox>
#include <cstdio>
#include <sys/stat.h>

#include "platform/widgets/BuiltinImages.h"

#include "app/MainWindow.h"
#include "app/JumpDialog.h"
#include "platform/widgets/Clock.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/MDIWallpaper.h"
#include "platform/widgets/RgnBtn.h"
#include "schedule/EntryDialog.h"
#include "settings/SettingsDialog.h"
#include "skins/SkinManager.h"
#include "tests/FindControl.h"
#include "tests/skins/SkinFixture.h"

namespace {

using SkinDialog = SkinFixture;

// Keeps the UTF-8 bytes of a u8 literal as a std::string, for a folder name that is UTF-8 in the
// file system.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Samples one pixel, (10, 5) unless told otherwise, and forces alpha to opaque so that an image
// and a skin colour compare by RGB alone; one pixel stands for the whole picture in the checks
// below.
QRgb At(const QImage& image, int x = 10, int y = 5) { return image.pixel(x, y) | 0xFF000000; }

// Only the close button's place and the two colours vary; the shade and toolbar buttons always sit
// at (100, 2) and (200, 3) as left, top.
TSkinDat Dat(const char* name, int top1, int left1, TColor title, TColor caption) {
    TSkinDat d;
    d.Name = name;
    d.Button1Top = top1;
    d.Button1Left = left1;
    d.Button2Top = 2;
    d.Button2Left = 100;
    d.Button3Top = 3;
    d.Button3Left = 200;
    d.TitleColor = static_cast<int32_t>(title);
    d.CaptionColor = static_cast<int32_t>(caption);
    return d;
}

// The lines of skin.dat in file order are: 0 the name, 1 and 2 close top and left, 3 and 4 shade,
// 5 and 6 toolbar, 7 the title colour, 8 the caption colour.
std::vector<std::string> DatLines(const std::string& path) { return SplitLines(ReadWholeFile(path)); }

// The name box, and the previews of the main window's close, shade and
// toolbar buttons (1 … 3), named as those buttons are.
QComboBox* NameBox(const TSkinDialog& f) { return Control<QComboBox>(f, "SkinNameBox"); }
// Builds the object name from n, so Preview(f, 2) looks up RgnBtn2, the shade preview.
TRgnBtn* Preview(const TSkinDialog& f, int n) { return Control<TRgnBtn>(f, ("RgnBtn" + std::to_string(n)).c_str()); }

}  // namespace

// The controls lie inside the dialog, each group's controls inside its frame
// below its title, and nothing covers anything else (a caption lies on its
// own button); the preview buttons are on the preview strip.
TEST_F(SkinDialog, LayoutAndStartValues) {
    TSkinDialog& f = Start();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("スキン設定"));
    const QRect client = f.rect();
    // Compares each pair once, with j running after i, so four controls make six checks; edges
    // that only touch do not count, because QRect::intersects needs a shared pixel.
    auto apart = [](const std::vector<QWidget*>& controls) {
        for (std::size_t i = 0; i < controls.size(); ++i)
            for (std::size_t j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                    << controls[i]->objectName().toStdString() << " / " << controls[j]->objectName().toStdString();
    };
    // These are the dialog's top-level parts: each must lie within the client area and stay clear
    // of the others.
    const std::vector<QWidget*> top = {Control<TImage>(f, "PreviewStrip"),     Control<QGroupBox>(f, "CloseGroup"),
                                       Control<QGroupBox>(f, "ShadeGroup"),    Control<QGroupBox>(f, "ToolbarGroup"),
                                       Control<QGroupBox>(f, "SkinPathGroup"), Control<QGroupBox>(f, "ColourGroup"),
                                       Control<TRgnBtn>(f, "ApplyButton"),     Control<TRgnBtn>(f, "CloseButton")};
    for (QWidget* w : top) EXPECT_TRUE(client.contains(w->geometry())) << w->objectName().toStdString();
    apart(top);
    // qobject_cast yields null when a group is not a TGroupBox, and the assertion below stops on
    // that before FrameRect is called.
    const std::vector<std::pair<TGroupBox*, std::vector<QWidget*>>> groups = {
        {qobject_cast<TGroupBox*>(Control<QGroupBox>(f, "CloseGroup")),
         {Control<TButton>(f, "ClosePreviewUp"), Control<TButton>(f, "ClosePreviewDown"),
          Control<TButton>(f, "ClosePreviewLeft"), Control<TButton>(f, "ClosePreviewRight")}},
        {qobject_cast<TGroupBox*>(Control<QGroupBox>(f, "ShadeGroup")),
         {Control<TButton>(f, "ShadePreviewUp"), Control<TButton>(f, "ShadePreviewDown"),
          Control<TButton>(f, "ShadePreviewLeft"), Control<TButton>(f, "ShadePreviewRight")}},
        {qobject_cast<TGroupBox*>(Control<QGroupBox>(f, "ToolbarGroup")),
         {Control<TButton>(f, "ToolbarPreviewUp"), Control<TButton>(f, "ToolbarPreviewDown"),
          Control<TButton>(f, "ToolbarPreviewLeft"), Control<TButton>(f, "ToolbarPreviewRight")}},
        {qobject_cast<TGroupBox*>(Control<QGroupBox>(f, "SkinPathGroup")),
         {NameBox(f), Control<TRgnBtn>(f, "LoadButton")}},
        {qobject_cast<TGroupBox*>(Control<QGroupBox>(f, "ColourGroup")),
         {Control<TRgnBtn>(f, "TitleColourButton"), Control<TRgnBtn>(f, "CaptionColourButton")}}};
    for (const auto& [group, controls] : groups) {
        ASSERT_NE(group, nullptr);
        for (QWidget* w : controls) {
            EXPECT_EQ(w->parentWidget(), group) << w->objectName().toStdString();
            // The frame is shrunk by one pixel on every side, so no control may sit on the frame
            // line.
            EXPECT_TRUE(group->FrameRect().adjusted(1, 1, -1, -1).contains(w->geometry()))
                << w->objectName().toStdString();
            // A child's y is relative to its group, so starting at least one font height down
            // keeps it below the group's title.
            EXPECT_GE(w->y(), group->fontMetrics().height()) << w->objectName().toStdString();
        }
        apart(controls);
    }
    // Only each caption's centre has to fall on its button, so a caption that reaches past the
    // button's edge still passes.
    for (auto [button, label] :
         {std::pair{Control<TRgnBtn>(f, "ApplyButton"), Control<TLabel>(f, "ApplyCaption")},
          std::pair{Control<TRgnBtn>(f, "CloseButton"), Control<TLabel>(f, "CloseCaption")},
          std::pair{Control<TRgnBtn>(f, "LoadButton"), Control<TLabel>(f, "LoadCaption")},
          std::pair{Control<TRgnBtn>(f, "TitleColourButton"), Control<TLabel>(f, "TitleColourCaption")},
          std::pair{Control<TRgnBtn>(f, "CaptionColourButton"), Control<TLabel>(f, "CaptionColourCaption")}})
        EXPECT_TRUE(button->geometry().contains(label->geometry().center())) << label->objectName().toStdString();
    // Previews need only touch the strip, because they may be moved partly off it, as the arrow
    // and drag tests do.
    for (TRgnBtn* preview : {Preview(f, 1), Preview(f, 2), Preview(f, 3)}) {
        EXPECT_TRUE(Control<TImage>(f, "PreviewStrip")->geometry().intersects(preview->geometry()))
            << preview->objectName().toStdString();
        // 19 × 21 is the size of a title-button image.
        EXPECT_EQ(preview->size(), QSize(19, 21));
    }
    EXPECT_EQ(Control<TLabel>(f, "CloseCaption")->text(), QStringLiteral("終了"));
    // With ClickFocus, the arrow buttons take focus from a click but not from Tab.
    EXPECT_EQ(Control<TButton>(f, "ToolbarPreviewRight")->focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(NameBox(f)->currentText(), QStringLiteral("Default"));
    // The colour group's wallpaper paints behind that group, which is named as its Client.
    EXPECT_EQ(Control<TMDIWallpaper>(f, "ColourGroupWallpaper")->Client(), Control<QGroupBox>(f, "ColourGroup"));
    // 38 × 53 is the wall tile size before any skin is loaded.
    EXPECT_EQ(Control<TMDIWallpaper>(f, "Wallpaper")->TileWidth(), 38);
    EXPECT_EQ(Control<TMDIWallpaper>(f, "Wallpaper")->TileHeight(), 53);
    // Before any load the colours are the built-in white title and black captions.
    EXPECT_EQ(f.TitleColor, clWhite);
    EXPECT_EQ(f.CaptionColor, clBlack);
}

TEST_F(SkinDialog, ActivationLoadsThePreviewAndListsTheSkins) {
    WriteSkin("Default", 0);
    WriteSkin("Spring", 1);
    // A plain file beside the skin folders must not show up among the names.
    WriteFileAtomic(tmp.File("skin/notes.txt"), "x");
    TSkinDialog& f = Start();
    // This is set before the dialog opens, to show that activation leaves the preview's place
    // alone.
    Preview(f, 1)->move(50, 3);
    // Activation takes this text as the remembered name and loads that skin's pictures.
    NameBox(f)->setEditText("Spring");
    script.Act([&](QDialog&) {
        EXPECT_EQ(f.RememberedName(), QStringLiteral("Spring"));
        EXPECT_EQ(NameBox(f)->currentText(), QStringLiteral("Spring"));
        QStringList items;
        for (int i = 0; i < NameBox(f)->count(); ++i) items << NameBox(f)->itemText(i);
        items.sort();
        EXPECT_EQ(items, (QStringList{"Default", "Spring"}));  // folders only
        // The strip, the pressed shade picture and the toolbar group's background all show Spring,
        // loaded by activation alone.
        EXPECT_EQ(At(Control<TImage>(f, "PreviewStrip")->Picture()), SkinColour(1, "caption.bmp"));
        EXPECT_EQ(At(Preview(f, 2)->Glyph2()), SkinColour(1, "button2b.bmp"));
        EXPECT_EQ(At(Control<TMDIWallpaper>(f, "ToolbarGroupWallpaper")->Picture()), SkinColour(1, "wall.bmp"));
        // Wider and taller than the pitch.
        EXPECT_EQ(Control<TMDIWallpaper>(f, "ToolbarGroupWallpaper")->TileWidth(), 40);
        EXPECT_EQ(Control<TMDIWallpaper>(f, "ToolbarGroupWallpaper")->TileHeight(), 60);
        // Positions and colours are not the activation's business.
        EXPECT_EQ(Preview(f, 1)->pos(), QPoint(50, 3));
        EXPECT_EQ(Control<TLabel>(f, "PreviewTitle")->y(), 7);
        // x = 320 − width / 2 centres the title on the 640-wide strip; an 80-wide label would
        // start at 280.
        EXPECT_EQ(Control<TLabel>(f, "PreviewTitle")->x(), 320 - Control<TLabel>(f, "PreviewTitle")->width() / 2);
    });
    ShowModal(f);
    // Nothing queued is left over, so the checks inside Act did run.
    EXPECT_EQ(script.Pending(), 0);
    // Any message box the script did not expect is collected here and joined into the failure
    // text.
    EXPECT_TRUE(script.UnscriptedTexts.isEmpty()) << script.UnscriptedTexts.join('|').toStdString();
}

TEST_F(SkinDialog, ActivationWithAnEmptyBoxShowsDefault) {
    WriteSkin("Default", 0);
    TSkinDialog& f = Start();
    NameBox(f)->setEditText("");
    script.Act([&](QDialog&) {
        EXPECT_EQ(NameBox(f)->currentText(), QStringLiteral("Default"));
        // Default fills the empty box for display only, while the remembered name stays empty.
        EXPECT_EQ(f.RememberedName(), QString());
    });
    ShowModal(f);
    EXPECT_EQ(script.Pending(), 0);
}

TEST_F(SkinDialog, LoadStepFillsThePreviewAndThePushButtonsButNotTheMainWindow) {
    WriteSkin("Default", 0);
    const std::string spring = WriteSkin("Spring", 1);
    // Spring's skin.dat puts the close button at top −2 and left 600, with a red title and blue
    // captions.
    WriteDat(spring, Dat("Spring", -2, 600, clRed, clBlue));
    TSkinDialog& f = Start();
    TMainWindow& main = program->MainWindow();
    // Captured before the load, to prove that the main window's strip keeps this bitmap.
    const QImage mainCaption = TitlePicture(main)->RgnBitmap();
    NameBox(f)->setEditText("Spring");
    // LoadSkin is called directly, with the dialog never shown.
    f.LoadSkin();

    EXPECT_EQ(At(Control<TImage>(f, "PreviewStrip")->Picture()), SkinColour(1, "caption.bmp"));
    EXPECT_EQ(At(Preview(f, 3)->Glyph1()), SkinColour(1, "button3.bmp"));
    EXPECT_EQ(At(Control<TMDIWallpaper>(f, "Wallpaper")->Picture()), SkinColour(1, "wall.bmp"));
    // The load step sends push-button pictures to every dialog, unlike backgrounds and captions.
    EXPECT_EQ(At(CancelButton(program->JumpDialog())->Glyph2()), SkinColour(1, "push1b.bmp"));
    EXPECT_EQ(At(Control<TRgnBtn>(f, "CaptionColourButton")->Glyph1()), SkinColour(1, "push1.bmp"));
    TSettingsDialog& settings = program->SettingsDialog();
    // The settings dialog's close button already shows Spring's pressed picture.
    EXPECT_EQ(At(Control<TRgnBtn>(settings, "CloseButton")->Glyph2()), SkinColour(1, "push1b.bmp"));
    EXPECT_NE(At(Control<TRgnBtn>(settings, "ChooseFolderButton")->Glyph1()), SkinColour(1, "push1.bmp"))
        << "選択 only from the apply step";
    // skin.dat: positions, colours, the preview title and the captions.
    EXPECT_EQ(Preview(f, 1)->pos(), QPoint(600, -2));
    // QPoint is (left, top), so skin.dat's top 3 and left 200 for the toolbar show as (200, 3).
    EXPECT_EQ(Preview(f, 3)->pos(), QPoint(200, 3));
    EXPECT_EQ(f.TitleColor, clRed);
    EXPECT_EQ(f.CaptionColor, clBlue);
    EXPECT_EQ(Control<TLabel>(f, "PreviewTitle")->FontColor(), QColor(Qt::red));
    EXPECT_EQ(Control<TLabel>(f, "CaptionColourCaption")->FontColor(), QColor(Qt::blue));
    // The load step leaves the main window, the other dialogs' backgrounds
    // and captions alone, and writes nothing.
    EXPECT_EQ(TitlePicture(main)->RgnBitmap(), mainCaption);
    // The strip is still transparent, because only the apply step makes it opaque.
    EXPECT_TRUE(TitlePicture(main)->Transparent());
    // (7, 1) is the close button in the default layout: left 7, top 1.
    EXPECT_EQ(CloseButton(main)->pos(), QPoint(7, 1));
    EXPECT_TRUE(Wallpaper(program->JumpDialog())->Picture().isNull());
    EXPECT_TRUE(Control<TMDIWallpaper>(settings, "Wallpaper")->Picture().isNull());
    EXPECT_NE(Control<TLabel>(settings, "ApplyCaption")->FontColor(), QColor(Qt::blue));
    EXPECT_NE(CancelCaption(program->JumpDialog())->FontColor(), QColor(Qt::blue));
    EXPECT_EQ(DatLines(spring + "skin.dat")[1], "-2");
}

TEST_F(SkinDialog, LoadStepOfAMissingFolderGoesBackToTheRememberedName) {
    WriteSkin("Default", 0);
    TSkinDialog& f = Start();
    script.Act([&](QDialog&) {
        // This is set after activation, which remembered Default.
        NameBox(f)->setEditText("Gone");
        f.LoadSkin();
        EXPECT_EQ(NameBox(f)->currentText(), QStringLiteral("Default"));
        // The whole restored name is selected, so typing replaces it.
        EXPECT_EQ(NameBox(f)->lineEdit()->selectedText(), QStringLiteral("Default"));
        EXPECT_TRUE(f.isVisible());
    });
    // Press answers the box that the missing folder raises, and its text is checked once the
    // dialog is closed.
    script.Press();
    ShowModal(f);
    EXPECT_EQ(script.Texts().last(), QStringLiteral("Goneは存在しないスキンフォルダです。"));
}

TEST_F(SkinDialog, ApplyStepCarriesTheSkinIntoEveryWindowAndWritesSkinDat) {
    WriteSkin("Default", 0);
    const std::string night = WriteSkin("Night", 2);
    TSkinDialog& f = Start();
    TMainWindow& main = program->MainWindow();
    TJumpDialog& jump = program->JumpDialog();
    NameBox(f)->setEditText("Night");
    Preview(f, 1)->move(-4, 2);  // as moved in the dialog before
    f.TitleColor = clYellow;
    f.CaptionColor = clGreen;
    f.ApplySkin();  // no skin.dat: the dialog's own values stay and are written

    // The apply step makes the main window's strip opaque.
    EXPECT_FALSE(TitlePicture(main)->Transparent());
    EXPECT_EQ(At(TitlePicture(main)->RgnBitmap()), SkinColour(2, "caption.bmp"));
    // The close button takes the preview's moved place, (−4, 2), because no skin.dat overrides it.
    EXPECT_EQ(CloseButton(main)->pos(), QPoint(-4, 2));
    EXPECT_EQ(ShadeButton(main)->pos(), QPoint(30, -2));
    EXPECT_EQ(ToolbarToggleButton(main)->pos(), QPoint(46, -2));
    EXPECT_EQ(At(ShadeButton(main)->Glyph1()), SkinColour(2, "button2.bmp"));
    EXPECT_EQ(At(ToolbarToggleButton(main)->Glyph2()), SkinColour(2, "button3b.bmp"));
    // The clock's background takes the wall image too.
    EXPECT_EQ(At(Clock(main)->Back()), SkinColour(2, "wall.bmp"));
    EXPECT_EQ(At(Wallpaper(jump)->Picture()), SkinColour(2, "wall.bmp"));
    EXPECT_EQ(At(JumpButton(jump)->Glyph1()), SkinColour(2, "push1.bmp"));
    EXPECT_EQ(TitleLabel(main)->FontColor(), QColor(Qt::yellow));
    // clGreen is (0, 128, 0); Qt::green would be (0, 255, 0).
    EXPECT_EQ(JumpCaption(jump)->FontColor(), QColor(0, 128, 0));
    TEntryDialog& entry = program->EntryDialog();
    EXPECT_EQ(At(Control<TMDIWallpaper>(entry, "Wallpaper")->Picture()), SkinColour(2, "wall.bmp"));
    EXPECT_EQ(At(Control<TRgnBtn>(entry, "CloseButton")->Glyph3()), SkinColour(2, "push1c.bmp"));
    EXPECT_EQ(At(Control<TRgnBtn>(entry, "ApplyButton")->Glyph2()), SkinColour(2, "push1b.bmp"));
    EXPECT_EQ(Control<TLabel>(entry, "CloseCaption")->FontColor(), QColor(0, 128, 0));
    EXPECT_EQ(Control<TLabel>(f, "TitleColourCaption")->FontColor(), QColor(0, 128, 0));
    TSettingsDialog& settings = program->SettingsDialog();
    EXPECT_EQ(At(Control<TMDIWallpaper>(settings, "Wallpaper")->Picture()), SkinColour(2, "wall.bmp"));
    // The settings dialog's second wallpaper takes the wall image too.
    EXPECT_EQ(At(Control<TMDIWallpaper>(settings, "ShortcutWallpaper")->Picture()), SkinColour(2, "wall.bmp"));
    EXPECT_EQ(At(Control<TRgnBtn>(settings, "ApplyButton")->Glyph1()), SkinColour(2, "push1.bmp"));
    EXPECT_EQ(At(Control<TRgnBtn>(settings, "ChooseFolderButton")->Glyph3()), SkinColour(2, "push1c.bmp"));
    EXPECT_EQ(Control<TLabel>(settings, "CloseCaption")->FontColor(), QColor(0, 128, 0));
    EXPECT_NE(Control<TLabel>(settings, "ChooseFolderCaption")->FontColor(), QColor(0, 128, 0))
        << "選択 keeps its colour";
    // clYellow is written as 65535 and clGreen as 32768, which is the colours' integer form.
    EXPECT_EQ(DatLines(night + "skin.dat"),
              (std::vector<std::string>{"Night", "2", "-4", "-2", "30", "-2", "46", "65535", "32768"}));
    EXPECT_EQ(NameBox(f)->currentText(), QStringLiteral("Night"));
}

TEST_F(SkinDialog, ApplyWithAnotherNameLoadsThatSkinsValuesFirst) {
    WriteSkin("Default", 0);
    const std::string spring = WriteSkin("Spring", 1);
    WriteDat(spring, Dat("Spring", 4, 9, clRed, clBlue));
    TSkinDialog& f = Start();
    // The preview is moved away so the check below shows Spring's values replacing it, since the
    // name differs from the remembered one.
    Preview(f, 1)->move(70, 70);
    NameBox(f)->setEditText("Spring");
    f.ApplySkin();
    // (9, 4) is Spring's left 9 and top 4, not the (70, 70) set on the preview.
    EXPECT_EQ(CloseButton(program->MainWindow())->pos(), QPoint(9, 4));
    EXPECT_EQ(TitleLabel(program->MainWindow())->FontColor(), QColor(Qt::red));
    // Index 2 is the close button's left, written back as 9.
    EXPECT_EQ(DatLines(spring + "skin.dat")[2], "9");

    // The same name again: the dialog's values as they stand now.
    Control<TButton>(f, "ClosePreviewRight")->click();
    // The right arrow put the preview at left 10, but this apply loads Spring's skin.dat again,
    // which puts it back at (9, 4).
    f.ApplySkin();
    EXPECT_EQ(CloseButton(program->MainWindow())->pos(), QPoint(9, 4)) << "remembered name is still empty: loaded again";
}

TEST_F(SkinDialog, ApplyKeepsTheDialogsValuesWhenTheNameIsTheRememberedOne) {
    const std::string def = WriteSkin("Default", 0);
    // Default's skin.dat matches the built-in layout, so the main window starts with the shade
    // button at (30, 1).
    WriteDat(def, Dat("Default", 1, 7, clWhite, clBlack));
    TSkinDialog& f = Start();
    script.Act([&](QDialog&) {
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(Control<TButton>(f, "ShadePreviewDown"), Qt::LeftButton);  // shade ↓ three times
        // Three downs add 3 to the shade preview's top, so 1 becomes 4.
        EXPECT_EQ(Preview(f, 2)->pos(), QPoint(30, 4));
        EXPECT_EQ(ShadeButton(program->MainWindow())->pos(), QPoint(30, 1)) << "the main window waits for 反映";
        // (30, 10) lies inside the push button's rounded outline, so the click applies the skin
        // and closes the dialog.
        QTest::mouseClick(Control<TRgnBtn>(f, "ApplyButton"), Qt::LeftButton, {}, QPoint(30, 10));
        EXPECT_FALSE(f.isVisible());
    });
    // Opened from the main window: on a copy of the skin worn, its title
    // buttons where the main window has them.
    program->MainWindow().OpenSkinDialog();
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_EQ(ShadeButton(program->MainWindow())->pos(), QPoint(30, 4));
    // Index 3 is the shade button's top, now 4.
    EXPECT_EQ(DatLines(def + "skin.dat")[3], "4");
}

TEST_F(SkinDialog, ASkinDatNamingAnotherSkin) {
    WriteSkin("Default", 0);
    const std::string night = WriteSkin("Night", 2);
    WriteSkin("Other", 3);
    // Night's skin.dat carries the name Other, even though it lives in Night's folder.
    WriteDat(night, Dat("Other", 5, 5, clWhite, clBlack));
    TSkinDialog& f = Start();
    NameBox(f)->setEditText("Night");
    f.ApplySkin();
    // The images come from the folder the step began with; its skin.dat now
    // carries the other name, which stays the current skin name.
    EXPECT_EQ(NameBox(f)->currentText(), QStringLiteral("Other"));
    EXPECT_EQ(At(TitlePicture(program->MainWindow())->RgnBitmap()), SkinColour(2, "caption.bmp"));
    EXPECT_EQ(DatLines(night + "skin.dat")[0], "Other");
    // Other's folder gets no skin.dat, because the write goes to the folder the step began with.
    EXPECT_FALSE(FileExists(tmp.File("skin/Other/skin.dat")));
}

// A skin is read whole before any window takes it: a missing picture names
// itself and leaves every window as it was.
TEST_F(SkinDialog, AMissingFileStopsTheStepBeforeAnyWindowChanges) {
    WriteSkin("Default", 0);
    // The list names files that WriteSkin leaves out; here the pressed push picture is missing.
    const std::string spring = WriteSkin("Spring", 1, {"push1b.bmp"});
    TSkinDialog& f = Start();
    TMainWindow& main = program->MainWindow();
    TEntryDialog& entry = program->EntryDialog();
    TJumpDialog& jump = program->JumpDialog();
    // One picture is taken from each kind of window and compared after the dialog closes, to show
    // that nothing changed.
    const QImage captionBefore = TitlePicture(main)->RgnBitmap();
    const QImage titleBefore = ToolbarToggleButton(main)->Glyph2();
    const QImage wallBefore = Wallpaper(jump)->Picture();
    const QImage pushBefore = Control<TRgnBtn>(entry, "ApplyButton")->Glyph1();
    const QImage jumpBefore = JumpButton(jump)->Glyph1();
    NameBox(f)->setEditText("Spring");
    script.Act([&](QDialog&) {  // opened with Spring: 反映 goes straight to the windows
        // The message holds the full path built by CurrentSkinFolder.
        EXPECT_EQ(ErrorOf([&] { f.ApplySkin(); }), "ﾌｧｲﾙ " + f.CurrentSkinFolder() + "push1b.bmp は開けません");
        EXPECT_TRUE(f.isVisible());
    });
    ShowModal(f);
    // Every snapshot still equals its window's picture.
    EXPECT_EQ(TitlePicture(main)->RgnBitmap(), captionBefore);
    EXPECT_EQ(ToolbarToggleButton(main)->Glyph2(), titleBefore);
    EXPECT_EQ(Wallpaper(jump)->Picture(), wallBefore);
    EXPECT_EQ(Control<TRgnBtn>(entry, "ApplyButton")->Glyph1(), pushBefore);
    EXPECT_EQ(JumpButton(jump)->Glyph1(), jumpBefore);
    EXPECT_TRUE(TitlePicture(main)->Transparent());
    // A failed apply writes no skin.dat.
    EXPECT_FALSE(FileExists(spring + "skin.dat"));
}

TEST_F(SkinDialog, AMissingDisabledImageStopsTheLoadBeforeAnyButtonChanges) {
    WriteSkin("Default", 0);
    const std::string spring = WriteSkin("Spring", 1, {"push1c.bmp"});
    TSkinDialog& f = Start();
    TRgnBtn* entryClose = Control<TRgnBtn>(program->EntryDialog(), "CloseButton");
    // The normal, pressed and disabled pictures are all kept, so a partly done load would show in
    // any of them.
    const QImage glyphsBefore[] = {entryClose->Glyph1(), entryClose->Glyph2(), entryClose->Glyph3()};
    const QImage previewBefore = Control<TImage>(f, "PreviewStrip")->Picture();
    NameBox(f)->setEditText("Spring");
    // The path as formed: the program folder's separator doubles.
    EXPECT_EQ(ErrorOf([&] { f.LoadSkin(); }), "ﾌｧｲﾙ " + tmp.Path() + "//skin/Spring/push1c.bmp は開けません");
    EXPECT_EQ(entryClose->Glyph1(), glyphsBefore[0]);
    EXPECT_EQ(entryClose->Glyph2(), glyphsBefore[1]);
    EXPECT_EQ(entryClose->Glyph3(), glyphsBefore[2]);
    EXPECT_EQ(Control<TImage>(f, "PreviewStrip")->Picture(), previewBefore);
    // The Jump dialog's button lacks Spring's normal picture, so no push button took part of the
    // skin.
    EXPECT_NE(At(JumpButton(program->JumpDialog())->Glyph1()), SkinColour(1, "push1.bmp"));
    // The apply step stops on the same file.
    EXPECT_EQ(ErrorOf([&] { f.ApplySkin(); }), "ﾌｧｲﾙ " + f.CurrentSkinFolder() + "push1c.bmp は開けません");
    EXPECT_FALSE(FileExists(spring + "skin.dat"));
}

TEST_F(SkinDialog, BadBitmapsGiveTheirMessages) {
    WriteSkin("Default", 0);
    const std::string bad = WriteSkin("Bad", 1);
    TSkinDialog& f = Start();
    NameBox(f)->setEditText("Bad");

    WriteFileAtomic(bad + "wall.bmp", "this is text");
    // Text in place of a bitmap gives the invalid-bitmap message rather than the cannot-open one.
    EXPECT_EQ(ErrorOf([&] { f.LoadSkin(); }), "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です");

    // A bitmap without pixels as a normal image: the outline cannot be made.
    WriteSkin("Bad", 1);
    const std::string emptyBmp = std::string("BM") + std::string(12, '\0') + std::string("\x28\0\0\0", 4) +
                                 std::string(4, '\0') + std::string("\x01\0\0\0", 4) + std::string("\x01\0\x18\0", 4) +
                                 std::string(24, '\0');
    // The WriteSkin call above restored wall.bmp, so only this file is broken; the error names the
    // failing control and glyph.
    WriteFileAtomic(bad + "button2.bmp", emptyBmp);
    EXPECT_EQ(ErrorOf([&] { f.LoadSkin(); }), "RgnBtn2:Glyph1 のﾋﾞｯﾄﾏｯﾌﾟが正しくありません");

    // A title image without pixels stops the apply step at the strip's outline.
    WriteSkin("Bad", 1);
    WriteFileAtomic(bad + "caption.bmp", emptyBmp);
    EXPECT_EQ(ErrorOf([&] { f.ApplySkin(); }), "Rgn1:RgnBitmap のﾋﾞｯﾄﾏｯﾌﾟが正しくありません");
    // Unlike a missing file, this failure comes after the strip has stopped being transparent, yet
    // skin.dat is still not written.
    EXPECT_FALSE(TitlePicture(program->MainWindow())->Transparent());
    EXPECT_FALSE(FileExists(bad + "skin.dat"));
}

TEST_F(SkinDialog, AnErrorFromAClickReachesTheErrorBox) {
    WriteSkin("Default", 0);
    WriteSkin("Bad", 1, {"wall.bmp"});
    TSkinDialog& f = Start();
    script.Act([&](QDialog&) {
        NameBox(f)->setEditText("Bad");
        // A click on the caption label triggers the load just as a click on the button would.
        QTest::mouseClick(Control<TLabel>(f, "LoadCaption"), Qt::LeftButton);  // the caption of 読込
        EXPECT_TRUE(f.isVisible());
    });
    script.Press();
    ShowModal(f);
    // Two boxes were logged, and the second is the error from the click.
    ASSERT_EQ(script.Log().size(), 2u);
    EXPECT_EQ(script.Log()[1].Type, TMsgDlgType::mtError);
    // Only the end is compared, because the start holds the temporary folder's path.
    EXPECT_TRUE(script.Log()[1].Text.endsWith("/skin/Bad/wall.bmp は開けません")) << script.Log()[1].Text.toStdString();
}

TEST_F(SkinDialog, TheTitleStripTakesTheOutlinePreparedOneStepBefore) {
    WriteSkin("Default", 0);
    const std::string half = WriteSkin("Half", 1);
    QImage narrow(320, 23, QImage::Format_RGB32);  // stretched twice as wide
    narrow.fill(Qt::darkCyan);
    ASSERT_TRUE(narrow.save(QString::fromStdString(half + "caption.bmp"), "BMP"));
    TSkinDialog& f = Start();
    QWidget* strip = TitleStrip(program->MainWindow());
    NameBox(f)->setEditText("Half");
    f.ApplySkin();
    // In use: the outline prepared at creation, from the 640-wide built-in image.
    EXPECT_TRUE(strip->mask().contains(QPoint(1, 22)));
    EXPECT_FALSE(strip->mask().contains(QPoint(0, 22)));
    f.ApplySkin();
    // Now the one prepared from the 320-wide image: the left end of the bottom
    // row is two pixels wide.
    EXPECT_FALSE(strip->mask().contains(QPoint(1, 22)));
    EXPECT_TRUE(strip->mask().contains(QPoint(2, 22)));
}

TEST_F(SkinDialog, TitleButtonsKeepTheirOutlineAfterASkin) {
    WriteSkin("Default", 0);
    TSkinDialog& f = Start();
    TMainWindow& main = program->MainWindow();
    f.ApplySkin();
    // The skin's image is all colour but its bottom row; the outline still
    // comes from the built-in image, so a press in its corner shows nothing.
    TRgnBtn* shade = ShadeButton(main);
    // RgnData is the list of rectangles that make up the button's pressable outline.
    const std::vector<QRect>& outline = shade->RgnData();
    ASSERT_FALSE(outline.empty());
    // (0, 20) is on the bottom row, which the built-in silhouette keys out.
    QTest::mousePress(shade, Qt::LeftButton, {}, QPoint(0, 20));
    // A press outside the outline does not press the button, and its normal picture stays shown.
    EXPECT_FALSE(shade->Pressed());
    EXPECT_EQ(At(shade->ShownGlyph()), SkinColour(0, "button2.bmp"));
    QTest::mouseRelease(shade, Qt::LeftButton, {}, QPoint(0, 20));
    EXPECT_EQ(main.height(), 23) << "the click still rolls the window up";
    // This picks a point inside the outline: the centre of its middle rectangle.
    const QPoint inside = outline[outline.size() / 2].center();
    QTest::mousePress(shade, Qt::LeftButton, {}, inside);
    // Inside the outline the button presses and shows the skin's pressed picture.
    EXPECT_TRUE(shade->Pressed());
    EXPECT_EQ(At(shade->ShownGlyph()), SkinColour(0, "button2b.bmp"));
    QTest::mouseRelease(shade, Qt::LeftButton, {}, inside);
}

TEST_F(SkinDialog, PushButtonsPressOnlyInsideTheirRoundedOutline) {
    WriteSkin("Default", 0);
    TSkinDialog& f = Start();
    TRgnBtn* close = Control<TRgnBtn>(f, "CloseButton");
    script.Act([&](QDialog&) {
        // (8, 10) lies inside the button's rounded outline.
        QTest::mousePress(close, Qt::LeftButton, {}, QPoint(8, 10));
        EXPECT_TRUE(close->Pressed());
        EXPECT_EQ(At(close->ShownGlyph()), SkinColour(0, "push1b.bmp"));  // activation loaded none: load first
        QTest::mouseRelease(close, Qt::LeftButton, {}, QPoint(70, 10));  // released outside: no click
        EXPECT_TRUE(f.isVisible());
        QTest::mousePress(close, Qt::LeftButton, {}, QPoint(1, 1));  // corner outside the outline
        EXPECT_FALSE(close->Pressed());
        QTest::mouseRelease(close, Qt::LeftButton, {}, QPoint(1, 1));
        EXPECT_FALSE(f.isVisible()) << "a click anywhere on the button acts";
    });
    NameBox(f)->setEditText("Default");
    f.LoadSkin();
    ShowModal(f);
    EXPECT_EQ(script.Pending(), 0);
}

TEST_F(SkinDialog, DraggingAPreviewButtonOntoTheStrip) {
    WriteSkin("Default", 0);
    TSkinDialog& f = Start();
    script.Act([&](QDialog&) {
        // Pressing a preview makes it the drag source until the release.
        QTest::mousePress(Preview(f, 1), Qt::LeftButton, {}, QPoint(9, 9));
        EXPECT_EQ(f.DragSource(), Preview(f, 1));
        // New place = dialog drop point − grab point + (1, 1): (3, 5) − (9, 9) + (1, 1) gives (−5,
        // −3), and the later drop at (300, 20) gives (292, 12).
        QTest::mouseRelease(Preview(f, 1), Qt::LeftButton, {}, Preview(f, 1)->mapFrom(&f, QPoint(3, 5)));
        EXPECT_EQ(Preview(f, 1)->pos(), QPoint(-5, -3));  // top −3, left −5
        EXPECT_EQ(f.DragSource(), nullptr);

        // Any mouse button drags; a drop off the strip moves nothing.
        QTest::mousePress(Preview(f, 3), Qt::RightButton, {}, QPoint(9, 9));
        // A right-button drag moves the toolbar preview just as a left-button drag would.
        QTest::mouseRelease(Preview(f, 3), Qt::RightButton, {}, Preview(f, 3)->mapFrom(&f, QPoint(300, 20)));
        EXPECT_EQ(Preview(f, 3)->pos(), QPoint(292, 12));
        QTest::mousePress(Preview(f, 3), Qt::LeftButton, {}, QPoint(9, 9));
        // A drop at y 100 is off the strip, so the place from the right-button drag stays.
        QTest::mouseRelease(Preview(f, 3), Qt::LeftButton, {}, Preview(f, 3)->mapFrom(&f, QPoint(300, 100)));
        EXPECT_EQ(Preview(f, 3)->pos(), QPoint(292, 12));

        bool accept = true;
        // A label is refused by clearing accept.
        f.DragOverPreviewStrip(Control<TLabel>(f, "CloseCaption"), 10, 10, accept);
        EXPECT_FALSE(accept) << "only a shaped image button is taken";
    });
    ShowModal(f);
    // Dragging moves only the preview; the main window's close button keeps (7, 1).
    EXPECT_EQ(CloseButton(program->MainWindow())->pos(), QPoint(7, 1));
}

TEST_F(SkinDialog, ArrowButtonsMoveTheirPreviewWithoutLimits) {
    TSkinDialog& f = Start();
    struct Case {
        TButton* Button;
        TRgnBtn* Preview;
        QPoint Step;
    };
    const Case cases[] = {
        {Control<TButton>(f, "ClosePreviewUp"), Preview(f, 1), {0, -1}},
        {Control<TButton>(f, "ClosePreviewDown"), Preview(f, 1), {0, 1}},
        {Control<TButton>(f, "ClosePreviewLeft"), Preview(f, 1), {-1, 0}},
        {Control<TButton>(f, "ClosePreviewRight"), Preview(f, 1), {1, 0}},
        {Control<TButton>(f, "ShadePreviewUp"), Preview(f, 2), {0, -1}},
        {Control<TButton>(f, "ShadePreviewDown"), Preview(f, 2), {0, 1}},
        {Control<TButton>(f, "ShadePreviewLeft"), Preview(f, 2), {-1, 0}},
        {Control<TButton>(f, "ShadePreviewRight"), Preview(f, 2), {1, 0}},
        {Control<TButton>(f, "ToolbarPreviewUp"), Preview(f, 3), {0, -1}},
        {Control<TButton>(f, "ToolbarPreviewDown"), Preview(f, 3), {0, 1}},
        {Control<TButton>(f, "ToolbarPreviewLeft"), Preview(f, 3), {-1, 0}},
        {Control<TButton>(f, "ToolbarPreviewRight"), Preview(f, 3), {1, 0}},
    };
    for (const Case& c : cases) {
        // Each case starts from (0, 0), so three clicks land on 3 × Step, negative values
        // included.
        c.Preview->move(0, 0);
        for (int i = 0; i < 3; ++i) QTest::mouseClick(c.Button, Qt::LeftButton);
        EXPECT_EQ(c.Preview->pos(), c.Step * 3) << c.Button->objectName().toStdString();
    }
}

TEST_F(SkinDialog, EscAfterLoadKeepsTheLoadedNameWhileExitRestoresTheRememberedOne) {
    WriteSkin("Default", 0);
    WriteSkin("Spring", 1);
    TSkinDialog& f = Start();
    script.Act([&](QDialog&) {
        NameBox(f)->setEditText("Spring");
        QTest::keyClick(NameBox(f), Qt::Key_Return);  // Enter loads
        EXPECT_EQ(At(Control<TImage>(f, "PreviewStrip")->Picture()), SkinColour(1, "caption.bmp"));
        QTest::keyClick(NameBox(f), Qt::Key_Escape);
        // Esc on the name box closes the dialog after the load that Enter started.
        EXPECT_FALSE(f.isVisible());
    });
    ShowModal(f);
    EXPECT_EQ(NameBox(f)->currentText(), QStringLiteral("Spring")) << "saved as the current skin at exit";
    // The remembered name is still the one the last activation took.
    EXPECT_EQ(f.RememberedName(), QStringLiteral("Default"));

    // 終了 after a load: the name goes back, the loaded push images stay.
    script.Act([&](QDialog&) {
        // The next activation remembers the box's text, which is now Spring.
        EXPECT_EQ(f.RememberedName(), QStringLiteral("Spring"));
        NameBox(f)->setEditText("Default");
        f.LoadSkin();
        QTest::mouseClick(Control<TLabel>(f, "CloseCaption"), Qt::LeftButton);
    });
    ShowModal(f);
    EXPECT_EQ(NameBox(f)->currentText(), QStringLiteral("Spring"));
    // Default's push pictures, loaded before the exit, stay on the Jump dialog.
    EXPECT_EQ(At(JumpButton(program->JumpDialog())->Glyph1()), SkinColour(0, "push1.bmp"));
    EXPECT_EQ(script.Pending(), 0);
}

TEST_F(SkinDialog, EscOnAnArrowButtonClosesAndAnEmptyBoxGetsTheNameBack) {
    WriteSkin("Default", 0);
    TSkinDialog& f = Start();
    script.Act([&](QDialog&) {
        NameBox(f)->setEditText("");
        // Esc on an arrow button closes the dialog, as it does on the name box.
        QTest::keyClick(Control<TButton>(f, "ShadePreviewRight"), Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible());
    });
    ShowModal(f);
    EXPECT_EQ(NameBox(f)->currentText(), QStringLiteral("Default"));
    // Likewise for the frame's close box, and the empty box in the steps.
    script.Act([&](QDialog&) {
        NameBox(f)->setEditText("");
        // With an empty box, neither step raises a box or closes the dialog.
        f.LoadSkin();
        f.ApplySkin();
        EXPECT_TRUE(f.isVisible());
        f.close();
    });
    ShowModal(f);
    EXPECT_EQ(NameBox(f)->currentText(), QStringLiteral("Default"));
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_TRUE(script.UnscriptedTexts.isEmpty());
}

TEST_F(SkinDialog, ColourChoosers) {
    WriteSkin("Default", 0);
    TSkinDialog& f = Start();
    // These are the answers for four colour dialogs, in order: red, cancel, blue, cancel.
    script.PickColor(QColor(255, 0, 0)).CancelColor().PickColor(QColor(0, 0, 255)).CancelColor();
    f.ChooseTitleColour();
    EXPECT_EQ(f.TitleColor, clRed);
    // The preview title takes the new colour at once, while the main window waits for the apply
    // step.
    EXPECT_EQ(Control<TLabel>(f, "PreviewTitle")->FontColor(), QColor(Qt::red));
    f.ChooseTitleColour();  // cancelled: nothing changes
    EXPECT_EQ(f.TitleColor, clRed);
    // Log entry 1 is the cancelled chooser, which opened at the red chosen before.
    EXPECT_EQ(script.Log()[1].Color, QColor(Qt::red)) << "starts from the preview title";
    QTest::mouseClick(Control<TLabel>(f, "CaptionColourCaption"), Qt::LeftButton);  // ﾎﾞﾀﾝ by its caption
    EXPECT_EQ(f.CaptionColor, clBlue);
    // The chosen caption colour reaches every push-button caption of this dialog at once.
    for (TLabel* l :
         {Control<TLabel>(f, "CloseCaption"), Control<TLabel>(f, "LoadCaption"), Control<TLabel>(f, "ApplyCaption"),
          Control<TLabel>(f, "TitleColourCaption"), Control<TLabel>(f, "CaptionColourCaption")})
        EXPECT_EQ(l->FontColor(), QColor(Qt::blue));
    // The fourth answer cancels, so blue stays.
    f.ChooseCaptionColour();
    EXPECT_EQ(f.CaptionColor, clBlue);
    EXPECT_NE(CancelCaption(program->JumpDialog())->FontColor(), QColor(Qt::blue)) << "only through 反映";
}

TEST_F(SkinDialog, AChosenTitleColourOutlivesExitAndIsAppliedLater) {
    WriteSkin("Default", 0);
    TSkinDialog& f = Start();
    // The first showing ends at once, and the colour pick then goes to the ChooseTitleColour call
    // made while the dialog is closed.
    script.Act([&](QDialog&) { f.Leave(); });
    script.PickColor(QColor(255, 0, 0));
    script.Act([&](QDialog&) {
        // The next activation repaints the preview title but leaves the chosen red in TitleColor.
        EXPECT_EQ(Control<TLabel>(f, "PreviewTitle")->FontColor(), QColor(Qt::white))
            << "the main window's title colour";
        EXPECT_EQ(f.TitleColor, clRed);
        f.ApplySkin();
    });
    ShowModal(f);
    f.ChooseTitleColour();
    ShowModal(f);
    // Applied inside the second showing, the red chosen between showings reaches the main window.
    EXPECT_EQ(TitleLabel(program->MainWindow())->FontColor(), QColor(Qt::red));
    EXPECT_EQ(script.Pending(), 0);
}

TEST_F(SkinDialog, MissingSkinFolderAtActivationAsksForTheSettingsWhileTheyChange) {
    const std::string elsewhere = tmp.Path() + "/mine";
    WriteSkin(elsewhere, "Default", 3);
    TSkinDialog& f = Start();
    TSettingsDialog& settings = program->SettingsDialog();
    // Press answers the box about the skin path, and the first Act then works on the settings
    // dialog.
    script.Press();
    script.Act([&](QDialog&) {
        Control<QCheckBox>(settings, "LocalSkinCheck")->setChecked(true);
        Control<QLineEdit>(settings, "SkinFolderEdit")->setText(QString::fromStdString(elsewhere));
        QTest::mouseClick(Control<TLabel>(settings, "ApplyCaption"), Qt::LeftButton);  // 反映
    });
    script.Act([&](QDialog&) {
        EXPECT_TRUE(f.isVisible());
        // After the settings change, the dialog loads the picture written for the skin under the
        // new root.
        EXPECT_EQ(At(Control<TImage>(f, "PreviewStrip")->Picture()), SkinColour(3, "caption.bmp"));
        // Only Default exists under the new root, so the box lists one name.
        EXPECT_EQ(NameBox(f)->count(), 1);
    });
    ShowModal(f);
    EXPECT_EQ(script.Texts().first(), QStringLiteral("スキン用のパスが正しく設定されていません。"));
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_TRUE(script.UnscriptedTexts.isEmpty());
}

TEST_F(SkinDialog, MissingSkinFolderAndNoChangeStopsAsking) {
    TSkinDialog& f = Start();
    // No skins anywhere: the dialog closes.
    script.Press().Act([](QDialog&) {});
    // With no skin anywhere, the skin dialog has already closed by the time this action runs.
    script.Act([&](QDialog&) { EXPECT_FALSE(f.isVisible()); });
    ShowModal(f);
    EXPECT_EQ(script.Pending(), 0);

    // Only the name is stale: the dialog stays open to pick another skin.
    WriteSkin("Default", 0);
    NameBox(f)->setEditText("Gone");
    script.Press().Act([](QDialog&) {});
    script.Act([&](QDialog&) {
        EXPECT_TRUE(f.isVisible());
        ASSERT_EQ(NameBox(f)->count(), 1);
        // Picks the one listed name, Default, whose apply writes its skin.dat.
        NameBox(f)->setEditText(NameBox(f)->itemText(0));
        f.ApplySkin();
    });
    ShowModal(f);
    EXPECT_TRUE(FileExists(tmp.File("skin/Default/skin.dat")));
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_TRUE(script.UnscriptedTexts.isEmpty());
}

TEST_F(SkinDialog, LocalSkinRootIsTakenFromTheSettingsAsTheyStand) {
    const std::string mine = tmp.Path() + "/mine";
    WriteSkin(mine, "Blue", 2);
    TSkinDialog& f = Start();
    // Settings changed after Start are read when the root is asked for.
    program->Settings().LocalSkin = true;
    program->Settings().SkinPath = mine;
    EXPECT_EQ(f.CurrentSkinRoot(), mine);
    NameBox(f)->setEditText("Blue");
    // There is no doubled separator here, because mine has no trailing slash.
    EXPECT_EQ(f.CurrentSkinFolder(), mine + "/skin/Blue/");
    f.ApplySkin();
    EXPECT_EQ(At(TitlePicture(program->MainWindow())->RgnBitmap()), SkinColour(2, "caption.bmp"));
    // skin.dat is written under the local root, not under the program folder.
    EXPECT_TRUE(FileExists(mine + "/skin/Blue/skin.dat"));
}

TEST_F(SkinDialog, StartUpAppliesTheSavedSkinOfTheProgramFolder) {
    // A Japanese name: code page 932 in the settings file and skin.dat,
    // UTF-8 in the file system.
    const std::string spring = WriteSkin(Utf8(u8"春"), 1);
    WriteDat(spring, Dat(S(u8"春").c_str(), 3, 600, clYellow, clRed));
    WriteFileAtomic(tmp.File("Kuralo.ini"), "[NetWork]\r\nLocal=1\r\n[Skin]\r\nPath=" + S(u8"春") + "\r\n");
    TSkinDialog& f = Start();
    TMainWindow& main = program->MainWindow();
    // Activating the main window applies the saved skin without showing the skin dialog.
    main.Activate();
    EXPECT_EQ(program->Skins().Current().Name, S(u8"春"));
    // (600, 3) comes from the saved skin.dat: left 600, top 3.
    EXPECT_EQ(CloseButton(main)->pos(), QPoint(600, 3));
    EXPECT_FALSE(TitlePicture(main)->Transparent());
    EXPECT_EQ(TitleLabel(main)->FontColor(), QColor(Qt::yellow));
    EXPECT_EQ(JumpCaption(program->JumpDialog())->FontColor(), QColor(Qt::red));
    EXPECT_EQ(DatLines(spring + "skin.dat")[0], S(u8"春"));
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.RememberedName(), QString()) << "never activated";
}

// A saved skin that fails in part at start-up: every part that can be had is
// applied, the rest is reported in one box, and the main window keeps its
// close, shade and toolbar buttons (built-in pictures where the skin's fail).
TEST_F(SkinDialog, StartUpAppliesWhatItCanOfABrokenSkinAndReportsTheRest) {
    // Each fault breaks one thing, and its value indexes problem[] below.
    enum Fault { BadLine, NoDisabledPicture, ReadOnlyDat };
    for (Fault fault : {BadLine, NoDisabledPicture, ReadOnlyDat}) {
        SCOPED_TRACE(fault);
        // A fresh folder and program are made for each fault, so no broken skin carries into the
        // next run.
        TempFolder folder;
        const std::string spring =
            WriteSkin(folder.Path(), "Spring", 1, fault == NoDisabledPicture ? std::vector<std::string>{"push1c.bmp"}
                                                                             : std::vector<std::string>{});
        WriteDat(spring, Dat("Spring", 3, 600, clYellow, clRed));
        std::string datBefore = ReadWholeFile(spring + "skin.dat");
        // The bad value replaces the close button's left, and the file is rebuilt with CRLF
        // endings.
        if (fault == BadLine) {
            std::vector<std::string> lines = SplitLines(datBefore);
            lines[2] = "xx";  // the close button's left
            datBefore.clear();
            for (const std::string& l : lines) datBefore += l + "\r\n";
            WriteFileAtomic(spring + "skin.dat", datBefore);
        }
        if (fault == ReadOnlyDat) {
            // With a read-only skin.dat, reading still works and only writing it back fails.
            ASSERT_EQ(::chmod((spring + "skin.dat").c_str(), 0444), 0);
        }
        WriteFileAtomic(folder.File("Kuralo.ini"), "[NetWork]\r\nLocal=1\r\n[Skin]\r\nPath=Spring\r\n");
        Create(&folder);
        TMainWindow& main = program->MainWindow();
        // The built-in left is kept for the bad-line case, where the left is never read.
        const int leftBefore = CloseButton(main)->x();
        script.Press();
        const qsizetype shownBefore = script.Texts().size();
        main.Activate();

        // All the problems of one fault go into exactly one box.
        ASSERT_EQ(script.Texts().size(), shownBefore + 1);
        const QString shown = script.Texts().back();
        // The box opens with a line naming the skin, followed by what failed.
        EXPECT_TRUE(shown.startsWith(QStringLiteral("スキン「Spring」の一部を読み込めませんでした。\n"))) << shown.toStdString();
        const char* const problem[] = {"'xx' は整数ではありません", "push1c.bmp は開けません",
                                       "ﾌｧｲﾙへのｱｸｾｽが拒否されました"};
        EXPECT_TRUE(shown.contains(QString::fromUtf8(problem[fault]))) << shown.toStdString();

        for (TRgnBtn* b : {CloseButton(main), ShadeButton(main), ToolbarToggleButton(main)}) {
            // All three title buttons stay visible with a picture, whatever failed.
            EXPECT_TRUE(b->isVisibleTo(&main)) << b->objectName().toStdString();
            EXPECT_FALSE(b->Glyph1().isNull());
        }
        EXPECT_EQ(At(TitlePicture(main)->RgnBitmap()), SkinColour(1, "caption.bmp"));
        EXPECT_EQ(At(ShadeButton(main)->Glyph1(), 5, 5), SkinColour(1, "button2.bmp"));
        EXPECT_EQ(CloseButton(main)->y(), 3);
        EXPECT_EQ(CloseButton(main)->x(), fault == BadLine ? leftBefore : 600);  // the line that does not read: where it was
        // The reader stops at the bad left, so the title colour after it stays as it was; the top
        // before it was read, hence y 3.
        EXPECT_EQ(TitleLabel(main)->FontColor(), fault == BadLine ? QColor(Qt::white) : QColor(Qt::yellow));
        TRgnBtn* entryClose = Control<TRgnBtn>(program->EntryDialog(), "CloseButton");
        EXPECT_EQ(At(entryClose->Glyph1()), SkinColour(1, "push1.bmp"));
        if (fault == NoDisabledPicture) {
            // The built-in disabled picture stands in for the missing file.
            EXPECT_EQ(entryClose->Glyph3(), BuiltinImage(QStringLiteral("push1c.png")));
        } else {
            EXPECT_EQ(At(entryClose->Glyph3()), SkinColour(1, "push1c.bmp"));
        }
        // A skin.dat that did not read whole is left for the user to mend.
        if (fault != NoDisabledPicture) {
            // The file reads as it did before start-up, so it was not rewritten.
            EXPECT_EQ(ReadWholeFile(spring + "skin.dat"), datBefore);
        }
        // The fortune panel still has its caption after the partial skin.
        EXPECT_FALSE(FortunePanel(main)->Caption().isEmpty());
        ::chmod((spring + "skin.dat").c_str(), 0644);
        // Permissions are restored and the program is dropped before the folder is released at the
        // end of the loop body.
        program.reset();
    }
}

TEST_F(SkinDialog, StartUpWithoutSkinDatKeepsTheBuiltInLook) {
    WriteSkin("Night", 2);
    WriteFileAtomic(tmp.File("Kuralo.ini"), "[Skin]\r\nPath=Night\r\n");
    Start();
    TSkinManager& skins = program->Skins();
    // Night has pictures but no skin.dat: its name is taken, the built-in look stays and nothing
    // is written.
    skins.ApplySavedAtStart();
    EXPECT_EQ(skins.Current().Name, "Night");
    EXPECT_TRUE(TitlePicture(program->MainWindow())->Transparent());
    EXPECT_FALSE(FileExists(tmp.File("skin/Night/skin.dat")));
    // No settings file: the current name stays.
    std::remove(tmp.File("Kuralo.ini").c_str());
    // Without a settings file, the name from the first call stays.
    skins.ApplySavedAtStart();
    EXPECT_EQ(skins.Current().Name, "Night");
}

TEST_F(SkinDialog, StartUpWithTheSkinMissingFromTheLocalRootKeepsTheSavedName) {
    const std::string def = WriteSkin("Default", 0);
    WriteDat(def, Dat("Default", 1, 7, clWhite, clBlack));
    Start();
    program->Settings().LocalSkin = true;
    // The local root points at a folder with no skins at all.
    program->Settings().SkinPath = tmp.Path() + "/nothing";
    script.Press();
    program->Skins().ApplySavedAtStart();
    // One box names the missing skin, and the saved name is kept rather than cleared.
    EXPECT_EQ(script.Texts(), QStringList{QStringLiteral("Defaultは存在しないスキンフォルダです。")});
    EXPECT_EQ(program->Skins().Current().Name, "Default");
}

TEST_F(SkinDialog, ApplyColoursSetsTheTitleAndEveryCaption) {
    TSkinDialog& f = Start();
    // The title colour comes first, then the caption colour; clFuchsia is (255, 0, 255).
    program->Skins().SetColours(clLime, clFuchsia);
    EXPECT_EQ(TitleLabel(program->MainWindow())->FontColor(), QColor(0, 255, 0));
    for (TLabel* l : {Control<TLabel>(program->EntryDialog(), "ApplyCaption"),
                      Control<TLabel>(program->EntryDialog(), "CloseCaption"), CancelCaption(program->JumpDialog()),
                      JumpCaption(program->JumpDialog()), Control<TLabel>(program->SettingsDialog(), "ApplyCaption"),
                      Control<TLabel>(program->SettingsDialog(), "CloseCaption"), Control<TLabel>(f, "CloseCaption"),
                      Control<TLabel>(f, "CaptionColourCaption")})
        EXPECT_EQ(l->FontColor(), QColor(255, 0, 255));
    EXPECT_NE(PromptLabel(program->JumpDialog())->FontColor(), QColor(255, 0, 255)) << "not a push-button caption";
}

TEST_F(SkinDialog, EveryShippedSkinAppliesAndKeepsItsSkinDat) {
    const QDir shipped(QStringLiteral(KURALO_SOURCE_DIR "/resources/skins"));
    const QStringList names = shipped.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // At least one shipped skin must exist, or the loops below check nothing.
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        const std::string folder = tmp.Path() + "/skin/" + name.toStdString() + "/";
        ASSERT_TRUE(ForceDirectories(folder));
        // Copies each shipped skin into the temporary program folder, so applying writes there and
        // not into resources.
        for (const QString& file : QDir(shipped.filePath(name)).entryList(QDir::Files))
            WriteFileAtomic(folder + file.toStdString(),
                            ReadWholeFile(shipped.filePath(name + "/" + file).toStdString()));
    }
    TSkinDialog& f = Start();
    for (const QString& name : names) {
        const std::string dat = tmp.Path() + "/skin/" + name.toStdString() + "/skin.dat";
        const std::string before = ReadWholeFile(dat);
        NameBox(f)->setEditText(name);
        f.ApplySkin();
        // Re-saving changes no byte, because the shipped files are already in the writer's form.
        EXPECT_EQ(ReadWholeFile(dat), before) << name.toStdString();
        TSkinDat values;
        ReadSkinDat(dat, values);
        // The main window matches what the file says for the toolbar button's place and the title
        // colour.
        EXPECT_EQ(ToolbarToggleButton(program->MainWindow())->pos(), QPoint(values.Button3Left, values.Button3Top));
        EXPECT_EQ(QColorToColor(TitleLabel(program->MainWindow())->FontColor()), TColor(values.TitleColor));
    }
}
