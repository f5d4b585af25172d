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
#include "schedule/Form2.h"
#include "settings/Form5.h"
#include "skins/SkinManager.h"
#include "tests/skins/SkinFixture.h"

namespace {

using SkinDialog = SkinFixture;

// Reinterprets a UTF-8 literal as plain chars without changing its bytes, so the name can be used
// as a folder name in std::string paths.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Reads one pixel and forces its alpha byte to 0xFF, so it compares equal to a qRgb value whatever
// the image format keeps in alpha. The default point (10,5) lies inside every skin bitmap and
// above the key row. For example, a push image is 61×20, so its key row is y=19 and y=5 still
// reads the fill colour.
QRgb At(const QImage& image, int x = 10, int y = 5) { return image.pixel(x, y) | 0xFF000000; }

// Builds skin.dat values with the close button (Button1) where the arguments put it, the other two
// title buttons always at left 100 / top 2 and left 200 / top 3. Top comes before left here, while
// QPoint takes left first: Dat(…, -2, 600, …) is expected as QPoint(600, -2).
TSkinDat Dat(const char* name, int top1, int left1, TColor title, TColor caption) {
    TSkinDat d;
    d.Name = name;
    d.Button1Top = top1;
    d.Button1Left = left1;
    d.Button2Top = 2;
    d.Button2Left = 100;
    d.Button3Top = 3;
    d.Button3Left = 200;
    // Colours are stored in the dat as their raw TColor numbers.
    d.TitleColor = static_cast<int32_t>(title);
    d.CaptionColor = static_cast<int32_t>(caption);
    return d;
}

// Splits a skin.dat into lines. As checked further down, the order is: name, close top, close
// left, shade top, shade left, toolbar top, toolbar left, title colour, caption colour.
std::vector<std::string> DatLines(const std::string& path) { return SplitLines(ReadWholeFile(path)); }

}  // namespace

// The controls lie inside the dialog, each group's controls inside its frame
// below its title, and nothing covers anything else (a caption lies on its
// own button); the preview buttons are on the preview strip.
TEST_F(SkinDialog, LayoutAndStartValues) {
    // Nothing is written before Start here, so these are the values the dialog has right after
    // creation.
    TForm4& f = Start();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("スキン設定"));
    const QRect client = f.rect();
    // Compares every pair once (i < j), and the failure message names both controls of an
    // overlapping pair.
    auto apart = [](const std::vector<QWidget*>& controls) {
        for (std::size_t i = 0; i < controls.size(); ++i)
            for (std::size_t j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                    << controls[i]->objectName().toStdString() << " / " << controls[j]->objectName().toStdString();
    };
    // The dialog's direct children; the caption labels are left out because they lie on their
    // buttons on purpose.
    const std::vector<QWidget*> top = {f.Image1,    f.GroupBox1, f.GroupBox2, f.GroupBox3,
                                       f.GroupBox4, f.GroupBox5, f.RgnBtn4,   f.RgnBtn5};
    for (QWidget* w : top) EXPECT_TRUE(client.contains(w->geometry())) << w->objectName().toStdString();
    apart(top);
    // qobject_cast gives null if a frame is not a TGroupBox, which the ASSERT below turns into a
    // stop rather than a crash.
    const std::vector<std::pair<TGroupBox*, std::vector<QWidget*>>> groups = {
        {qobject_cast<TGroupBox*>(f.GroupBox1), {f.Button2, f.Button3, f.Button4, f.Button5}},
        {qobject_cast<TGroupBox*>(f.GroupBox2), {f.Button6, f.Button7, f.Button8, f.Button9}},
        {qobject_cast<TGroupBox*>(f.GroupBox3), {f.Button10, f.Button11, f.Button12, f.Button13}},
        {qobject_cast<TGroupBox*>(f.GroupBox4), {f.ComboBox1, f.RgnBtn6}},
        {qobject_cast<TGroupBox*>(f.GroupBox5), {f.RgnBtn7, f.RgnBtn8}}};
    for (const auto& [group, controls] : groups) {
        ASSERT_NE(group, nullptr);
        for (QWidget* w : controls) {
            EXPECT_EQ(w->parentWidget(), group) << w->objectName().toStdString();
            // The frame is shrunk by one pixel on each side, so a control that touches the frame
            // line counts as outside.
            EXPECT_TRUE(group->FrameRect().adjusted(1, 1, -1, -1).contains(w->geometry()))
                << w->objectName().toStdString();
            // One font line down from the top of the group keeps each control clear of the group's
            // title text.
            EXPECT_GE(w->y(), group->fontMetrics().height()) << w->objectName().toStdString();
        }
        apart(controls);
    }
    // Each caption only has to cover its button's centre. These pairs tie the captions to their
    // buttons: 終了 on RgnBtn5, 反映 on RgnBtn4, 読込 on RgnBtn6, and the two colour choosers on RgnBtn7
    // and RgnBtn8.
    for (auto [button, label] : {std::pair{f.RgnBtn4, f.Label3}, std::pair{f.RgnBtn5, f.Label1},
                                 std::pair{f.RgnBtn6, f.Label2}, std::pair{f.RgnBtn7, f.Label5},
                                 std::pair{f.RgnBtn8, f.Label6}})
        EXPECT_TRUE(button->geometry().contains(label->geometry().center())) << label->objectName().toStdString();
    // The three previews sit on the title-strip picture and have the title-button bitmap size,
    // 19×21, the same as SizeOf gives for button files.
    for (TRgnBtn* preview : {f.RgnBtn1, f.RgnBtn2, f.RgnBtn3}) {
        EXPECT_TRUE(f.Image1->geometry().intersects(preview->geometry())) << preview->objectName().toStdString();
        EXPECT_EQ(preview->size(), QSize(19, 21));
    }
    EXPECT_EQ(f.Label1->text(), QStringLiteral("終了"));
    EXPECT_EQ(f.Button13->focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(f.ComboBox1->currentText(), QStringLiteral("Default"));
    // Start-up values of the wallpapers, before any skin is loaded; the tile size changes once a
    // wall picture is loaded.
    EXPECT_EQ(f.MDIWallpaper6->Client(), f.GroupBox5);
    EXPECT_EQ(f.MDIWallpaper1->TileWidth(), 38);
    EXPECT_EQ(f.MDIWallpaper1->TileHeight(), 53);
    // With no skin.dat read yet, the preview colours are white title text and black captions.
    EXPECT_EQ(f.TitleColor, clWhite);
    EXPECT_EQ(f.CaptionColor, clBlack);
}

// Activation (showing the dialog) reads the skin named in the box into the preview, but leaves the
// title-button positions and colours as they are.
TEST_F(SkinDialog, ActivationLoadsThePreviewAndListsTheSkins) {
    WriteSkin("Default", 0);
    WriteSkin("Spring", 1);
    // A plain file under skin/ must not be listed; only folders count as skins.
    WriteFileAtomic(tmp.File("skin/notes.txt"), "x");
    TForm4& f = Start();
    // Moved before showing, so the check inside can prove activation does not reset the previews.
    f.RgnBtn1->move(50, 3);
    // The text in the box when the dialog is shown becomes the remembered name.
    f.ComboBox1->setEditText("Spring");
    // The queued action runs while the dialog is shown modally, so it sees the state right after
    // activation.
    script.Act([&](QDialog&) {
        EXPECT_EQ(f.RememberedName(), QStringLiteral("Spring"));
        EXPECT_EQ(f.ComboBox1->currentText(), QStringLiteral("Spring"));
        QStringList items;
        // The items are sorted before comparing, so the listing order does not matter.
        for (int i = 0; i < f.ComboBox1->count(); ++i) items << f.ComboBox1->itemText(i);
        items.sort();
        EXPECT_EQ(items, (QStringList{"Default", "Spring"}));  // folders only
        EXPECT_EQ(At(f.Image1->Picture()), SkinColour(1, "caption.bmp"));
        EXPECT_EQ(At(f.RgnBtn2->Glyph2()), SkinColour(1, "button2b.bmp"));
        EXPECT_EQ(At(f.MDIWallpaper4->Picture()), SkinColour(1, "wall.bmp"));
        // The tile takes the loaded wall bitmap's size, 40×60 from SizeOf, in place of the
        // start-up 38×53.
        EXPECT_EQ(f.MDIWallpaper4->TileWidth(), 40);  // wider and taller than the pitch
        EXPECT_EQ(f.MDIWallpaper4->TileHeight(), 60);
        // Positions and colours are not the activation's business.
        EXPECT_EQ(f.RgnBtn1->pos(), QPoint(50, 3));
        // The title label is centred on the 640-wide strip: with a 100-pixel-wide label, x = 320 −
        // 50 = 270.
        EXPECT_EQ(f.Label4->y(), 7);
        EXPECT_EQ(f.Label4->x(), 320 - f.Label4->width() / 2);
    });
    ShowModal(f);
    // Pending 0 means every queued action was used; UnscriptedTexts being empty means no message
    // box appeared that the script did not expect.
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_TRUE(script.UnscriptedTexts.isEmpty()) << script.UnscriptedTexts.join('|').toStdString();
}

// An empty box shows Default after activation, but the remembered name stays empty, which later
// decides whether apply reloads skin.dat.
TEST_F(SkinDialog, ActivationWithAnEmptyBoxShowsDefault) {
    WriteSkin("Default", 0);
    TForm4& f = Start();
    f.ComboBox1->setEditText("");
    script.Act([&](QDialog&) {
        EXPECT_EQ(f.ComboBox1->currentText(), QStringLiteral("Default"));
        EXPECT_EQ(f.RememberedName(), QString());
    });
    ShowModal(f);
    EXPECT_EQ(script.Pending(), 0);
}

// RgnBtn6 is 読込 (load). It fills the dialog's preview and the push buttons of the other dialogs,
// reads skin.dat into the previews and colours, and does not touch the main window.
TEST_F(SkinDialog, LoadStepFillsThePreviewAndThePushButtonsButNotTheMainWindow) {
    WriteSkin("Default", 0);
    const std::string spring = WriteSkin("Spring", 1);
    // The close button is put at top −2, left 600, with a red title and blue captions.
    WriteDat(spring, Dat("Spring", -2, 600, clRed, clBlue));
    TForm4& f = Start();
    TMainWindow& main = program->MainWindow();
    // A copy of the main window's caption bitmap, taken before the load, for comparison
    // afterwards.
    const QImage mainCaption = TitlePicture(main)->RgnBitmap();
    f.ComboBox1->setEditText("Spring");
    f.RgnBtn6Click();

    EXPECT_EQ(At(f.Image1->Picture()), SkinColour(1, "caption.bmp"));
    EXPECT_EQ(At(f.RgnBtn3->Glyph1()), SkinColour(1, "button3.bmp"));
    EXPECT_EQ(At(f.MDIWallpaper1->Picture()), SkinColour(1, "wall.bmp"));
    // The push images reach other dialogs already at the load step: the jump dialog's cancel
    // button gets push1b.
    EXPECT_EQ(At(CancelButton(program->JumpDialog())->Glyph2()), SkinColour(1, "push1b.bmp"));
    EXPECT_EQ(At(f.RgnBtn8->Glyph1()), SkinColour(1, "push1.bmp"));
    TForm5& settings = program->Form5();
    EXPECT_EQ(At(settings.RgnBtn2->Glyph2()), SkinColour(1, "push1b.bmp"));
    // Settings RgnBtn3 (選択) keeps its old image until apply.
    EXPECT_NE(At(settings.RgnBtn3->Glyph1()), SkinColour(1, "push1.bmp")) << "選択 only from the apply step";
    // skin.dat: positions, colours, the preview title and the captions.
    EXPECT_EQ(f.RgnBtn1->pos(), QPoint(600, -2));
    EXPECT_EQ(f.RgnBtn3->pos(), QPoint(200, 3));
    EXPECT_EQ(f.TitleColor, clRed);
    EXPECT_EQ(f.CaptionColor, clBlue);
    EXPECT_EQ(f.Label4->FontColor(), QColor(Qt::red));
    EXPECT_EQ(f.Label6->FontColor(), QColor(Qt::blue));
    // The load step leaves the main window, the other dialogs' backgrounds
    // and captions alone, and writes nothing.
    EXPECT_EQ(TitlePicture(main)->RgnBitmap(), mainCaption);
    EXPECT_TRUE(TitlePicture(main)->Transparent());
    // (7,1) is where the main window's close button starts; it is unchanged because only apply
    // moves it.
    EXPECT_EQ(CloseButton(main)->pos(), QPoint(7, 1));
    EXPECT_TRUE(Wallpaper(program->JumpDialog())->Picture().isNull());
    EXPECT_TRUE(settings.MDIWallpaper1->Picture().isNull());
    EXPECT_NE(settings.Label5->FontColor(), QColor(Qt::blue));
    EXPECT_NE(CancelCaption(program->JumpDialog())->FontColor(), QColor(Qt::blue));
    // The dat still holds the top value −2 it was written with.
    EXPECT_EQ(DatLines(spring + "skin.dat")[1], "-2");
}

// Loading a folder that does not exist shows a message, puts the remembered name back into the
// box, selects it, and keeps the dialog open.
TEST_F(SkinDialog, LoadStepOfAMissingFolderGoesBackToTheRememberedName) {
    WriteSkin("Default", 0);
    TForm4& f = Start();
    script.Act([&](QDialog&) {
        f.ComboBox1->setEditText("Gone");
        f.RgnBtn6Click();
        EXPECT_EQ(f.ComboBox1->currentText(), QStringLiteral("Default"));
        EXPECT_EQ(f.ComboBox1->lineEdit()->selectedText(), QStringLiteral("Default"));
        EXPECT_TRUE(f.isVisible());
    });
    // Queues a press on the message box that the failed load shows.
    script.Press();
    ShowModal(f);
    EXPECT_EQ(script.Texts().last(), QStringLiteral("Goneは存在しないスキンフォルダです。"));
}

// RgnBtn4 is 反映 (apply). With no skin.dat in the folder, the dialog's own positions and colours
// are used everywhere and then written out as a new skin.dat.
TEST_F(SkinDialog, ApplyStepCarriesTheSkinIntoEveryWindowAndWritesSkinDat) {
    WriteSkin("Default", 0);
    const std::string night = WriteSkin("Night", 2);
    TForm4& f = Start();
    TMainWindow& main = program->MainWindow();
    TJumpDialog& jump = program->JumpDialog();
    f.ComboBox1->setEditText("Night");
    f.RgnBtn1->move(-4, 2);  // as moved in the dialog before
    f.TitleColor = clYellow;
    f.CaptionColor = clGreen;
    f.RgnBtn4Click();  // no skin.dat: the dialog's own values stay and are written

    EXPECT_FALSE(TitlePicture(main)->Transparent());
    EXPECT_EQ(At(TitlePicture(main)->RgnBitmap()), SkinColour(2, "caption.bmp"));
    EXPECT_EQ(CloseButton(main)->pos(), QPoint(-4, 2));
    EXPECT_EQ(ShadeButton(main)->pos(), QPoint(30, -2));
    EXPECT_EQ(ToolbarToggleButton(main)->pos(), QPoint(46, -2));
    EXPECT_EQ(At(ShadeButton(main)->Glyph1()), SkinColour(2, "button2.bmp"));
    EXPECT_EQ(At(ToolbarToggleButton(main)->Glyph2()), SkinColour(2, "button3b.bmp"));
    EXPECT_EQ(At(Clock(main)->Back()), SkinColour(2, "wall.bmp"));
    EXPECT_EQ(At(Wallpaper(jump)->Picture()), SkinColour(2, "wall.bmp"));
    EXPECT_EQ(At(JumpButton(jump)->Glyph1()), SkinColour(2, "push1.bmp"));
    EXPECT_EQ(TitleLabel(main)->FontColor(), QColor(Qt::yellow));
    // clGreen becomes QColor(0,128,0), not Qt::green, and is written as 32768 (0x008000). clYellow
    // is written as 65535.
    EXPECT_EQ(JumpCaption(jump)->FontColor(), QColor(0, 128, 0));
    TForm2& entry = program->Form2();
    EXPECT_EQ(At(entry.MDIWallpaper1->Picture()), SkinColour(2, "wall.bmp"));
    EXPECT_EQ(At(entry.Button2->Glyph3()), SkinColour(2, "push1c.bmp"));
    EXPECT_EQ(At(entry.Button1->Glyph2()), SkinColour(2, "push1b.bmp"));
    EXPECT_EQ(entry.Label4->FontColor(), QColor(0, 128, 0));
    EXPECT_EQ(f.Label5->FontColor(), QColor(0, 128, 0));
    TForm5& settings = program->Form5();
    EXPECT_EQ(At(settings.MDIWallpaper1->Picture()), SkinColour(2, "wall.bmp"));
    EXPECT_EQ(At(settings.MDIWallpaper2->Picture()), SkinColour(2, "wall.bmp"));
    EXPECT_EQ(At(settings.RgnBtn1->Glyph1()), SkinColour(2, "push1.bmp"));
    EXPECT_EQ(At(settings.RgnBtn3->Glyph3()), SkinColour(2, "push1c.bmp"));
    EXPECT_EQ(settings.Label6->FontColor(), QColor(0, 128, 0));
    // The 選択 caption in the settings dialog keeps its own colour.
    EXPECT_NE(settings.Label9->FontColor(), QColor(0, 128, 0)) << "選択 keeps its colour";
    // The whole dat in order. Name Night; close preview at left −4, top 2, so lines "2","-4";
    // shade "-2","30"; toolbar "-2","46"; then the title and caption colours.
    EXPECT_EQ(DatLines(night + "skin.dat"),
              (std::vector<std::string>{"Night", "2", "-4", "-2", "30", "-2", "46", "65535", "32768"}));
    EXPECT_EQ(f.ComboBox1->currentText(), QStringLiteral("Night"));
}

// The dialog was never activated, so its remembered name is empty. A box name different from it
// makes apply read that skin's dat first, overriding the previews.
TEST_F(SkinDialog, ApplyWithAnotherNameLoadsThatSkinsValuesFirst) {
    WriteSkin("Default", 0);
    const std::string spring = WriteSkin("Spring", 1);
    WriteDat(spring, Dat("Spring", 4, 9, clRed, clBlue));
    TForm4& f = Start();
    // Overridden by Spring's dat, which puts the close button at left 9, top 4.
    f.RgnBtn1->move(70, 70);
    f.ComboBox1->setEditText("Spring");
    f.RgnBtn4Click();
    EXPECT_EQ(CloseButton(program->MainWindow())->pos(), QPoint(9, 4));
    EXPECT_EQ(TitleLabel(program->MainWindow())->FontColor(), QColor(Qt::red));
    EXPECT_EQ(DatLines(spring + "skin.dat")[2], "9");

    // The same name again: the dialog's values as they stand now.
    f.Button5Click();
    f.RgnBtn4Click();
    // The remembered name is still empty, so the dat is read again and the preview returns to
    // (9,4); the one-pixel move is lost.
    EXPECT_EQ(CloseButton(program->MainWindow())->pos(), QPoint(9, 4)) << "remembered name is still empty: loaded again";
}

// When the box name equals the remembered name, apply uses the dialog's current previews and does
// not reread skin.dat.
TEST_F(SkinDialog, ApplyKeepsTheDialogsValuesWhenTheNameIsTheRememberedOne) {
    const std::string def = WriteSkin("Default", 0);
    WriteDat(def, Dat("Default", 1, 7, clWhite, clBlack));
    TForm4& f = Start();
    script.Act([&](QDialog&) {
        // Button7 moves the shade preview down one pixel per click: (30,1) becomes (30,4).
        for (int i = 0; i < 3; ++i) QTest::mouseClick(f.Button7, Qt::LeftButton);  // shade ↓ three times
        EXPECT_EQ(f.RgnBtn2->pos(), QPoint(30, 4));
        EXPECT_EQ(ShadeButton(program->MainWindow())->pos(), QPoint(30, 1)) << "the main window waits for 反映";
        // (30,10) lies inside the 61×20 push outline. A successful apply made by a click also
        // closes the dialog.
        QTest::mouseClick(f.RgnBtn4, Qt::LeftButton, {}, QPoint(30, 10));
        EXPECT_FALSE(f.isVisible());
    });
    // Opened from the main window: on a copy of the skin worn, its title
    // buttons where the main window has them.
    program->MainWindow().OpenSkinDialog();
    // Opening from the main window runs the queued action.
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_EQ(ShadeButton(program->MainWindow())->pos(), QPoint(30, 4));
    EXPECT_EQ(DatLines(def + "skin.dat")[3], "4");
}

// The skin.dat in Night names Other. After apply, the images come from Night's folder, the box
// switches to Other, and Night's dat is rewritten still naming Other.
TEST_F(SkinDialog, ASkinDatNamingAnotherSkin) {
    WriteSkin("Default", 0);
    const std::string night = WriteSkin("Night", 2);
    WriteSkin("Other", 3);
    WriteDat(night, Dat("Other", 5, 5, clWhite, clBlack));
    TForm4& f = Start();
    f.ComboBox1->setEditText("Night");
    f.RgnBtn4Click();
    // The images come from the folder the step began with; its skin.dat now
    // carries the other name, which stays the current skin name.
    EXPECT_EQ(f.ComboBox1->currentText(), QStringLiteral("Other"));
    EXPECT_EQ(At(TitlePicture(program->MainWindow())->RgnBitmap()), SkinColour(2, "caption.bmp"));
    EXPECT_EQ(DatLines(night + "skin.dat")[0], "Other");
    // Nothing is written into the Other folder.
    EXPECT_FALSE(FileExists(tmp.File("skin/Other/skin.dat")));
}

// A skin is read whole before any window takes it: a missing picture names
// itself and leaves every window as it was.
TEST_F(SkinDialog, AMissingFileStopsTheStepBeforeAnyWindowChanges) {
    // push1b.bmp is missing from Spring.
    WriteSkin("Default", 0);
    const std::string spring = WriteSkin("Spring", 1, {"push1b.bmp"});
    TForm4& f = Start();
    TMainWindow& main = program->MainWindow();
    TForm2& entry = program->Form2();
    TJumpDialog& jump = program->JumpDialog();
    const QImage captionBefore = TitlePicture(main)->RgnBitmap();
    const QImage titleBefore = ToolbarToggleButton(main)->Glyph2();
    const QImage wallBefore = Wallpaper(jump)->Picture();
    const QImage pushBefore = entry.Button1->Glyph1();
    const QImage jumpBefore = JumpButton(jump)->Glyph1();
    f.ComboBox1->setEditText("Spring");
    script.Act([&](QDialog&) {  // opened with Spring: 反映 goes straight to the windows
        // The dialog is opened with Spring, so its name is the remembered one and apply reads no
        // dat. The error escapes the direct call and names the missing file under the current skin
        // folder.
        EXPECT_EQ(ErrorOf([&] { f.RgnBtn4Click(); }), "ﾌｧｲﾙ " + f.CurrentSkinFolder() + "push1b.bmp は開けません");
        EXPECT_TRUE(f.isVisible());
    });
    ShowModal(f);
    EXPECT_EQ(TitlePicture(main)->RgnBitmap(), captionBefore);
    EXPECT_EQ(ToolbarToggleButton(main)->Glyph2(), titleBefore);
    EXPECT_EQ(Wallpaper(jump)->Picture(), wallBefore);
    EXPECT_EQ(entry.Button1->Glyph1(), pushBefore);
    EXPECT_EQ(JumpButton(jump)->Glyph1(), jumpBefore);
    // The title picture stays transparent and no dat is written, because the failure comes before
    // any window is changed.
    EXPECT_TRUE(TitlePicture(main)->Transparent());
    EXPECT_FALSE(FileExists(spring + "skin.dat"));
}

// Three glyphs are copied, so a load that stopped halfway through the close button of the entry
// form would show.
TEST_F(SkinDialog, AMissingDisabledImageStopsTheLoadBeforeAnyButtonChanges) {
    WriteSkin("Default", 0);
    const std::string spring = WriteSkin("Spring", 1, {"push1c.bmp"});
    TForm4& f = Start();
    TRgnBtn* entryClose = program->Form2().Button2;
    const QImage glyphsBefore[] = {entryClose->Glyph1(), entryClose->Glyph2(), entryClose->Glyph3()};
    const QImage previewBefore = f.Image1->Picture();
    f.ComboBox1->setEditText("Spring");
    // The path as formed: the program folder's separator doubles.
    EXPECT_EQ(ErrorOf([&] { f.RgnBtn6Click(); }), "ﾌｧｲﾙ " + tmp.Path() + "//skin/Spring/push1c.bmp は開けません");
    EXPECT_EQ(entryClose->Glyph1(), glyphsBefore[0]);
    EXPECT_EQ(entryClose->Glyph2(), glyphsBefore[1]);
    EXPECT_EQ(entryClose->Glyph3(), glyphsBefore[2]);
    EXPECT_EQ(f.Image1->Picture(), previewBefore);
    // The jump dialog's push image also stays unskinned.
    EXPECT_NE(At(JumpButton(program->JumpDialog())->Glyph1()), SkinColour(1, "push1.bmp"));
    // Apply fails on the same missing file.
    EXPECT_EQ(ErrorOf([&] { f.RgnBtn4Click(); }), "ﾌｧｲﾙ " + f.CurrentSkinFolder() + "push1c.bmp は開けません");
    EXPECT_FALSE(FileExists(spring + "skin.dat"));
}

// Each case rewrites the whole Bad skin first, so only the one broken file differs.
TEST_F(SkinDialog, BadBitmapsGiveTheirMessages) {
    WriteSkin("Default", 0);
    const std::string bad = WriteSkin("Bad", 1);
    TForm4& f = Start();
    f.ComboBox1->setEditText("Bad");

    // A file that is not a bitmap gives the bitmap-format message.
    WriteFileAtomic(bad + "wall.bmp", "this is text");
    EXPECT_EQ(ErrorOf([&] { f.RgnBtn6Click(); }), "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です");

    // A bitmap without pixels as a normal image: the outline cannot be made.
    WriteSkin("Bad", 1);
    // The pieces are built with explicit lengths so that their zero bytes stay in the string.
    const std::string emptyBmp = std::string("BM") + std::string(12, '\0') + std::string("\x28\0\0\0", 4) +
                                 std::string(4, '\0') + std::string("\x01\0\0\0", 4) + std::string("\x01\0\x18\0", 4) +
                                 std::string(24, '\0');
    WriteFileAtomic(bad + "button2.bmp", emptyBmp);
    // This failure is reported by the preview button's name and glyph slot, RgnBtn2:Glyph1.
    EXPECT_EQ(ErrorOf([&] { f.RgnBtn6Click(); }), "RgnBtn2:Glyph1 のﾋﾞｯﾄﾏｯﾌﾟが正しくありません");

    // A title image without pixels stops the apply step at the strip's outline.
    WriteSkin("Bad", 1);
    WriteFileAtomic(bad + "caption.bmp", emptyBmp);
    // Apply stops at the strip's outline; the message names Rgn1:RgnBitmap.
    EXPECT_EQ(ErrorOf([&] { f.RgnBtn4Click(); }), "Rgn1:RgnBitmap のﾋﾞｯﾄﾏｯﾌﾟが正しくありません");
    // After this failure the title picture is already no longer transparent, while skin.dat is
    // still not written.
    EXPECT_FALSE(TitlePicture(program->MainWindow())->Transparent());
    EXPECT_FALSE(FileExists(bad + "skin.dat"));
}

// A direct call throws, but a click goes through the dialog's event handling. There the exception
// ends in an error box, and the dialog stays open.
TEST_F(SkinDialog, AnErrorFromAClickReachesTheErrorBox) {
    WriteSkin("Default", 0);
    WriteSkin("Bad", 1, {"wall.bmp"});
    TForm4& f = Start();
    script.Act([&](QDialog&) {
        f.ComboBox1->setEditText("Bad");
        // Clicking the caption label acts as a click on its button, 読込.
        QTest::mouseClick(f.Label2, Qt::LeftButton);  // the caption of 読込
        EXPECT_TRUE(f.isVisible());
    });
    script.Press();
    ShowModal(f);
    // Two entries are logged; the second is the error box, of type mtError, naming the missing
    // wall.bmp.
    ASSERT_EQ(script.Log().size(), 2u);
    EXPECT_EQ(script.Log()[1].Type, TMsgDlgType::mtError);
    EXPECT_TRUE(script.Log()[1].Text.endsWith("/skin/Bad/wall.bmp は開けません")) << script.Log()[1].Text.toStdString();
}

// The title strip's mask used at each apply is the one prepared at the step before. So a changed
// caption image reaches the outline only at the second apply.
TEST_F(SkinDialog, TheTitleStripTakesTheOutlinePreparedOneStepBefore) {
    WriteSkin("Default", 0);
    const std::string half = WriteSkin("Half", 1);
    // Half as wide as the 640-pixel strip, so each source pixel covers two strip pixels.
    QImage narrow(320, 23, QImage::Format_RGB32);  // stretched twice as wide
    narrow.fill(Qt::darkCyan);
    ASSERT_TRUE(narrow.save(QString::fromStdString(half + "caption.bmp"), "BMP"));
    TForm4& f = Start();
    QWidget* strip = TitleStrip(program->MainWindow());
    f.ComboBox1->setEditText("Half");
    f.RgnBtn4Click();
    // In use: the outline prepared at creation, from the 640-wide built-in image.
    EXPECT_TRUE(strip->mask().contains(QPoint(1, 22)));
    EXPECT_FALSE(strip->mask().contains(QPoint(0, 22)));
    f.RgnBtn4Click();
    // Now the one prepared from the 320-wide image: the left end of the bottom
    // row is two pixels wide.
    EXPECT_FALSE(strip->mask().contains(QPoint(1, 22)));
    // After the second apply the 320-wide image is used, and its one-pixel corner step doubles:
    // the bottom row starts at x=2.
    EXPECT_TRUE(strip->mask().contains(QPoint(2, 22)));
}

// Applying a skin changes the title buttons' pictures but not their outline, which stays the one
// from the built-in image.
TEST_F(SkinDialog, TitleButtonsKeepTheirOutlineAfterASkin) {
    WriteSkin("Default", 0);
    TForm4& f = Start();
    TMainWindow& main = program->MainWindow();
    f.RgnBtn4Click();
    // The skin's image is all colour but its bottom row; the outline still
    // comes from the built-in image, so a press in its corner shows nothing.
    TRgnBtn* shade = ShadeButton(main);
    const std::vector<QRect>& outline = shade->RgnData();
    ASSERT_FALSE(outline.empty());
    // (0,20) is the bottom-left corner, outside the built-in outline. The button does not look
    // pressed and keeps its normal glyph.
    QTest::mousePress(shade, Qt::LeftButton, {}, QPoint(0, 20));
    EXPECT_FALSE(shade->Pressed());
    EXPECT_EQ(At(shade->ShownGlyph()), SkinColour(0, "button2.bmp"));
    QTest::mouseRelease(shade, Qt::LeftButton, {}, QPoint(0, 20));
    // Even so, the release counts as a click: the window rolls up to the 23-pixel strip height.
    EXPECT_EQ(main.height(), 23) << "the click still rolls the window up";
    // The centre of the middle rectangle of the outline data is a point surely inside the outline.
    const QPoint inside = outline[outline.size() / 2].center();
    QTest::mousePress(shade, Qt::LeftButton, {}, inside);
    EXPECT_TRUE(shade->Pressed());
    EXPECT_EQ(At(shade->ShownGlyph()), SkinColour(0, "button2b.bmp"));
    QTest::mouseRelease(shade, Qt::LeftButton, {}, inside);
}

// Activation loads no push images, so the test calls the load step before showing the dialog. That
// is why the pressed glyph is Default's push1b.
TEST_F(SkinDialog, PushButtonsPressOnlyInsideTheirRoundedOutline) {
    WriteSkin("Default", 0);
    TForm4& f = Start();
    script.Act([&](QDialog&) {
        QTest::mousePress(f.RgnBtn5, Qt::LeftButton, {}, QPoint(8, 10));
        EXPECT_TRUE(f.RgnBtn5->Pressed());
        EXPECT_EQ(At(f.RgnBtn5->ShownGlyph()), SkinColour(0, "push1b.bmp"));  // activation loaded none: load first
        // x=70 is past the 61-pixel width, so the release is outside the button and makes no
        // click.
        QTest::mouseRelease(f.RgnBtn5, Qt::LeftButton, {}, QPoint(70, 10));  // released outside: no click
        EXPECT_TRUE(f.isVisible());
        // Outside the rounded outline the button does not show as pressed. The release there still
        // closes the dialog, because the outline governs only the pressed look.
        QTest::mousePress(f.RgnBtn5, Qt::LeftButton, {}, QPoint(1, 1));  // corner outside the outline
        EXPECT_FALSE(f.RgnBtn5->Pressed());
        QTest::mouseRelease(f.RgnBtn5, Qt::LeftButton, {}, QPoint(1, 1));
        EXPECT_FALSE(f.isVisible()) << "a click anywhere on the button acts";
    });
    f.ComboBox1->setEditText("Default");
    f.RgnBtn6Click();
    ShowModal(f);
    EXPECT_EQ(script.Pending(), 0);
}

// A press on a preview starts a drag from it. A drop on the strip moves the preview to the drop
// point less 8 on each axis; for example (300,20) gives (292,12).
TEST_F(SkinDialog, DraggingAPreviewButtonOntoTheStrip) {
    WriteSkin("Default", 0);
    TForm4& f = Start();
    script.Act([&](QDialog&) {
        QTest::mousePress(f.RgnBtn1, Qt::LeftButton, {}, QPoint(9, 9));
        EXPECT_EQ(f.DragSource(), f.RgnBtn1);
        // The drop point is given in dialog coordinates and mapped into the button's own.
        QTest::mouseRelease(f.RgnBtn1, Qt::LeftButton, {}, f.RgnBtn1->mapFrom(&f, QPoint(3, 5)));
        EXPECT_EQ(f.RgnBtn1->pos(), QPoint(-5, -3));  // top −3, left −5
        EXPECT_EQ(f.DragSource(), nullptr);

        // Any mouse button drags; a drop off the strip moves nothing.
        QTest::mousePress(f.RgnBtn3, Qt::RightButton, {}, QPoint(9, 9));
        // A right-button drag works the same as a left one.
        QTest::mouseRelease(f.RgnBtn3, Qt::RightButton, {}, f.RgnBtn3->mapFrom(&f, QPoint(300, 20)));
        EXPECT_EQ(f.RgnBtn3->pos(), QPoint(292, 12));
        QTest::mousePress(f.RgnBtn3, Qt::LeftButton, {}, QPoint(9, 9));
        // y=100 is below the 23-pixel strip, so the drop is refused and the preview stays at
        // (292,12).
        QTest::mouseRelease(f.RgnBtn3, Qt::LeftButton, {}, f.RgnBtn3->mapFrom(&f, QPoint(300, 100)));
        EXPECT_EQ(f.RgnBtn3->pos(), QPoint(292, 12));

        bool accept = true;
        // A drag from a plain label is refused.
        f.Image1DragOver(f.Label1, 10, 10, accept);
        EXPECT_FALSE(accept) << "only a shaped image button is taken";
    });
    ShowModal(f);
    // Dragging changes only the preview; the main window waits for apply.
    EXPECT_EQ(CloseButton(program->MainWindow())->pos(), QPoint(7, 1));
}

// Each arrow button moves its preview one pixel per click. Starting from (0,0), three clicks reach
// negative coordinates too, so nothing clamps the position.
TEST_F(SkinDialog, ArrowButtonsMoveTheirPreviewWithoutLimits) {
    TForm4& f = Start();
    struct Case {
        TButton* Button;
        TRgnBtn* Preview;
        QPoint Step;
    };
    // Per preview, the buttons go up, down, left, right: Button2–5 for close, 6–9 for shade, 10–13
    // for toolbar.
    const Case cases[] = {
        {f.Button2, f.RgnBtn1, {0, -1}},  {f.Button3, f.RgnBtn1, {0, 1}},   {f.Button4, f.RgnBtn1, {-1, 0}},
        {f.Button5, f.RgnBtn1, {1, 0}},   {f.Button6, f.RgnBtn2, {0, -1}},  {f.Button7, f.RgnBtn2, {0, 1}},
        {f.Button8, f.RgnBtn2, {-1, 0}},  {f.Button9, f.RgnBtn2, {1, 0}},   {f.Button10, f.RgnBtn3, {0, -1}},
        {f.Button11, f.RgnBtn3, {0, 1}},  {f.Button12, f.RgnBtn3, {-1, 0}}, {f.Button13, f.RgnBtn3, {1, 0}},
    };
    for (const Case& c : cases) {
        c.Preview->move(0, 0);
        for (int i = 0; i < 3; ++i) QTest::mouseClick(c.Button, Qt::LeftButton);
        EXPECT_EQ(c.Preview->pos(), c.Step * 3) << c.Button->objectName().toStdString();
    }
}

// Enter in the box loads. Escape closes the dialog and keeps the loaded name in the box. The
// remembered name still holds the one from activation.
TEST_F(SkinDialog, EscAfterLoadKeepsTheLoadedNameWhileExitRestoresTheRememberedOne) {
    WriteSkin("Default", 0);
    WriteSkin("Spring", 1);
    TForm4& f = Start();
    script.Act([&](QDialog&) {
        f.ComboBox1->setEditText("Spring");
        QTest::keyClick(f.ComboBox1, Qt::Key_Return);  // Enter loads
        EXPECT_EQ(At(f.Image1->Picture()), SkinColour(1, "caption.bmp"));
        QTest::keyClick(f.ComboBox1, Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible());
    });
    ShowModal(f);
    EXPECT_EQ(f.ComboBox1->currentText(), QStringLiteral("Spring")) << "saved as the current skin at exit";
    EXPECT_EQ(f.RememberedName(), QStringLiteral("Default"));

    // 終了 after a load: the name goes back, the loaded push images stay.
    script.Act([&](QDialog&) {
        // The second activation remembers Spring, the name left in the box at the last close.
        EXPECT_EQ(f.RememberedName(), QStringLiteral("Spring"));
        f.ComboBox1->setEditText("Default");
        f.RgnBtn6Click();
        // 終了 puts the remembered name, Spring, back into the box. The Default push images that the
        // load gave the jump dialog stay.
        QTest::mouseClick(f.Label1, Qt::LeftButton);
    });
    ShowModal(f);
    EXPECT_EQ(f.ComboBox1->currentText(), QStringLiteral("Spring"));
    EXPECT_EQ(At(JumpButton(program->JumpDialog())->Glyph1()), SkinColour(0, "push1.bmp"));
    EXPECT_EQ(script.Pending(), 0);
}

// Closing by Escape, even with an arrow button focused, refills an empty box with the remembered
// name.
TEST_F(SkinDialog, EscOnAnArrowButtonClosesAndAnEmptyBoxGetsTheNameBack) {
    WriteSkin("Default", 0);
    TForm4& f = Start();
    script.Act([&](QDialog&) {
        f.ComboBox1->setEditText("");
        QTest::keyClick(f.Button9, Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible());
    });
    ShowModal(f);
    EXPECT_EQ(f.ComboBox1->currentText(), QStringLiteral("Default"));
    // Likewise for the frame's close box, and the empty box in the steps.
    script.Act([&](QDialog&) {
        f.ComboBox1->setEditText("");
        // With an empty box, load and apply do nothing and show no message (UnscriptedTexts stays
        // empty).
        f.RgnBtn6Click();
        f.RgnBtn4Click();
        EXPECT_TRUE(f.isVisible());
        // The frame's close box puts the name back just like Escape.
        f.close();
    });
    ShowModal(f);
    EXPECT_EQ(f.ComboBox1->currentText(), QStringLiteral("Default"));
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_TRUE(script.UnscriptedTexts.isEmpty());
}

// The colour dialogs are answered in order: red, cancel, blue, cancel.
TEST_F(SkinDialog, ColourChoosers) {
    WriteSkin("Default", 0);
    TForm4& f = Start();
    script.PickColor(QColor(255, 0, 0)).CancelColor().PickColor(QColor(0, 0, 255)).CancelColor();
    f.RgnBtn7Click();
    EXPECT_EQ(f.TitleColor, clRed);
    EXPECT_EQ(f.Label4->FontColor(), QColor(Qt::red));
    f.RgnBtn7Click();  // cancelled: nothing changes
    EXPECT_EQ(f.TitleColor, clRed);
    // The second colour dialog opens on red, the colour chosen in the first.
    EXPECT_EQ(script.Log()[1].Color, QColor(Qt::red)) << "starts from the preview title";
    // The click on the caption label opens the caption-colour chooser and takes the blue.
    QTest::mouseClick(f.Label6, Qt::LeftButton);  // ﾎﾞﾀﾝ by its caption
    EXPECT_EQ(f.CaptionColor, clBlue);
    // Every push caption in this dialog takes the caption colour at once.
    for (TLabel* l : {f.Label1, f.Label2, f.Label3, f.Label5, f.Label6}) EXPECT_EQ(l->FontColor(), QColor(Qt::blue));
    f.RgnBtn8Click();
    EXPECT_EQ(f.CaptionColor, clBlue);
    EXPECT_NE(CancelCaption(program->JumpDialog())->FontColor(), QColor(Qt::blue)) << "only through 反映";
}

// Queued in order: the first show closes by 終了, the colour pick serves the RgnBtn7Click between
// the shows, and the second show applies.
TEST_F(SkinDialog, AChosenTitleColourOutlivesExitAndIsAppliedLater) {
    WriteSkin("Default", 0);
    TForm4& f = Start();
    script.Act([&](QDialog&) { f.RgnBtn5Click(); });
    script.PickColor(QColor(255, 0, 0));
    script.Act([&](QDialog&) {
        // Activation resets the preview title to the main window's colour, white, while TitleColor
        // keeps the red picked with the dialog hidden. Apply then uses the red.
        EXPECT_EQ(f.Label4->FontColor(), QColor(Qt::white)) << "the main window's title colour";
        EXPECT_EQ(f.TitleColor, clRed);
        f.RgnBtn4Click();
    });
    ShowModal(f);
    f.RgnBtn7Click();
    ShowModal(f);
    EXPECT_EQ(TitleLabel(program->MainWindow())->FontColor(), QColor(Qt::red));
    EXPECT_EQ(script.Pending(), 0);
}

// The skins lie only under elsewhere/, so activation finds no skin folder. It shows the path
// message, then the settings dialog; a change there lets activation go on from the new root.
TEST_F(SkinDialog, MissingSkinFolderAtActivationAsksForTheSettingsWhileTheyChange) {
    const std::string elsewhere = tmp.Path() + "/mine";
    WriteSkin(elsewhere, "Default", 3);
    TForm4& f = Start();
    TForm5& settings = program->Form5();
    script.Press();
    script.Act([&](QDialog&) {
        // In the settings dialog: local skins on, root set to elsewhere/, then 反映.
        settings.CheckBox4->setChecked(true);
        settings.Edit3->setText(QString::fromStdString(elsewhere));
        QTest::mouseClick(settings.Label5, Qt::LeftButton);  // 反映
    });
    script.Act([&](QDialog&) {
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(At(f.Image1->Picture()), SkinColour(3, "caption.bmp"));
        // One item, because elsewhere/ holds only Default.
        EXPECT_EQ(f.ComboBox1->count(), 1);
    });
    ShowModal(f);
    EXPECT_EQ(script.Texts().first(), QStringLiteral("スキン用のパスが正しく設定されていません。"));
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_TRUE(script.UnscriptedTexts.isEmpty());
}

// With no skin folder at all and the settings left as they are, the dialog closes after the
// settings dialog.
TEST_F(SkinDialog, MissingSkinFolderAndNoChangeStopsAsking) {
    TForm4& f = Start();
    // No skins anywhere: the dialog closes.
    script.Press().Act([](QDialog&) {});
    script.Act([&](QDialog&) { EXPECT_FALSE(f.isVisible()); });
    ShowModal(f);
    EXPECT_EQ(script.Pending(), 0);

    // Only the name is stale: the dialog stays open to pick another skin.
    WriteSkin("Default", 0);
    // A root with skins but a box naming a skin that does not exist keeps the dialog open with the
    // list filled.
    f.ComboBox1->setEditText("Gone");
    script.Press().Act([](QDialog&) {});
    script.Act([&](QDialog&) {
        EXPECT_TRUE(f.isVisible());
        ASSERT_EQ(f.ComboBox1->count(), 1);
        f.ComboBox1->setEditText(f.ComboBox1->itemText(0));
        f.RgnBtn4Click();
    });
    ShowModal(f);
    // Applying the picked skin writes its dat.
    EXPECT_TRUE(FileExists(tmp.File("skin/Default/skin.dat")));
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_TRUE(script.UnscriptedTexts.isEmpty());
}

// The root is read from the settings at the time of the call, so changes after creation count at
// once.
TEST_F(SkinDialog, LocalSkinRootIsTakenFromTheSettingsAsTheyStand) {
    const std::string mine = tmp.Path() + "/mine";
    WriteSkin(mine, "Blue", 2);
    TForm4& f = Start();
    program->Settings().LocalSkin = true;
    program->Settings().SkinPath = mine;
    EXPECT_EQ(f.CurrentSkinRoot(), mine);
    f.ComboBox1->setEditText("Blue");
    EXPECT_EQ(f.CurrentSkinFolder(), mine + "/skin/Blue/");
    f.RgnBtn4Click();
    EXPECT_EQ(At(TitlePicture(program->MainWindow())->RgnBitmap()), SkinColour(2, "caption.bmp"));
    EXPECT_TRUE(FileExists(mine + "/skin/Blue/skin.dat"));
}

// Activating the main window applies the skin saved in the settings file. It moves the close
// button to the dat's (600,3), turns the caption opaque, and sets both colours.
TEST_F(SkinDialog, StartUpAppliesTheSavedSkinOfTheProgramFolder) {
    // A Japanese name: code page 932 in the settings file and skin.dat,
    // UTF-8 in the file system.
    const std::string spring = WriteSkin(Utf8(u8"春"), 1);
    WriteDat(spring, Dat(S(u8"春").c_str(), 3, 600, clYellow, clRed));
    // Local=1 under [NetWork] and Path under [Skin] name the saved skin.
    WriteFileAtomic(tmp.File("Kuralo.ini"), "[NetWork]\r\nLocal=1\r\n[Skin]\r\nPath=" + S(u8"春") + "\r\n");
    TForm4& f = Start();
    TMainWindow& main = program->MainWindow();
    main.Activate();
    EXPECT_EQ(program->Skins().Current().Name, S(u8"春"));
    EXPECT_EQ(CloseButton(main)->pos(), QPoint(600, 3));
    EXPECT_FALSE(TitlePicture(main)->Transparent());
    EXPECT_EQ(TitleLabel(main)->FontColor(), QColor(Qt::yellow));
    EXPECT_EQ(JumpCaption(program->JumpDialog())->FontColor(), QColor(Qt::red));
    EXPECT_EQ(DatLines(spring + "skin.dat")[0], S(u8"春"));
    EXPECT_FALSE(f.isVisible());
    // The dialog itself was never shown, so it remembered nothing.
    EXPECT_EQ(f.RememberedName(), QString()) << "never activated";
}

// A saved skin that fails in part at start-up: every part that can be had is
// applied, the rest is reported in one box, and the main window keeps its
// close, shade and toolbar buttons (built-in pictures where the skin's fail).
TEST_F(SkinDialog, StartUpAppliesWhatItCanOfABrokenSkinAndReportsTheRest) {
    // Each fault gets its own program and folder, and the loop body ends by releasing both.
    enum Fault { BadLine, NoDisabledPicture, ReadOnlyDat };
    for (Fault fault : {BadLine, NoDisabledPicture, ReadOnlyDat}) {
        SCOPED_TRACE(fault);
        TempFolder folder;
        const std::string spring =
            WriteSkin(folder.Path(), "Spring", 1, fault == NoDisabledPicture ? std::vector<std::string>{"push1c.bmp"}
                                                                             : std::vector<std::string>{});
        WriteDat(spring, Dat("Spring", 3, 600, clYellow, clRed));
        std::string datBefore = ReadWholeFile(spring + "skin.dat");
        if (fault == BadLine) {
            std::vector<std::string> lines = SplitLines(datBefore);
            lines[2] = "xx";  // the close button's left
            datBefore.clear();
            for (const std::string& l : lines) datBefore += l + "\r\n";
            WriteFileAtomic(spring + "skin.dat", datBefore);
        }
        if (fault == ReadOnlyDat) {
            // A read-only dat is read but cannot be rewritten.
            ASSERT_EQ(::chmod((spring + "skin.dat").c_str(), 0444), 0);
        }
        WriteFileAtomic(folder.File("Kuralo.ini"), "[NetWork]\r\nLocal=1\r\n[Skin]\r\nPath=Spring\r\n");
        Create(&folder);
        TMainWindow& main = program->MainWindow();
        // The close button's left before the saved skin is applied, expected back in the BadLine
        // case.
        const int leftBefore = CloseButton(main)->x();
        script.Press();
        const qsizetype shownBefore = script.Texts().size();
        main.Activate();

        // Exactly one message box for all the failures together.
        ASSERT_EQ(script.Texts().size(), shownBefore + 1);
        const QString shown = script.Texts().back();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("スキン「Spring」の一部を読み込めませんでした。\n"))) << shown.toStdString();
        // Indexed by the Fault value, so its order must match the enum.
        const char* const problem[] = {"'xx' は整数ではありません", "push1c.bmp は開けません",
                                       "ﾌｧｲﾙへのｱｸｾｽが拒否されました"};
        EXPECT_TRUE(shown.contains(QString::fromUtf8(problem[fault]))) << shown.toStdString();

        for (TRgnBtn* b : {CloseButton(main), ShadeButton(main), ToolbarToggleButton(main)}) {
            EXPECT_TRUE(b->isVisibleTo(&main)) << b->objectName().toStdString();
            EXPECT_FALSE(b->Glyph1().isNull());
        }
        EXPECT_EQ(At(TitlePicture(main)->RgnBitmap()), SkinColour(1, "caption.bmp"));
        EXPECT_EQ(At(ShadeButton(main)->Glyph1(), 5, 5), SkinColour(1, "button2.bmp"));
        EXPECT_EQ(CloseButton(main)->y(), 3);
        EXPECT_EQ(CloseButton(main)->x(), fault == BadLine ? leftBefore : 600);  // the line that does not read: where it was
        // Under BadLine the title colour stays white, since the colour lines come after the bad
        // one.
        EXPECT_EQ(TitleLabel(main)->FontColor(), fault == BadLine ? QColor(Qt::white) : QColor(Qt::yellow));
        TRgnBtn* entryClose = program->Form2().Button2;
        EXPECT_EQ(At(entryClose->Glyph1()), SkinColour(1, "push1.bmp"));
        if (fault == NoDisabledPicture) {
            // The missing disabled picture is replaced by the built-in push1c.png, while the
            // skin's other pictures are used.
            EXPECT_EQ(entryClose->Glyph3(), BuiltinImage(QStringLiteral("push1c.png")));
        } else {
            EXPECT_EQ(At(entryClose->Glyph3()), SkinColour(1, "push1c.bmp"));
        }
        // A skin.dat that did not read whole is left for the user to mend.
        if (fault != NoDisabledPicture) {
            // The file is byte for byte as it was before start-up.
            EXPECT_EQ(ReadWholeFile(spring + "skin.dat"), datBefore);
        }
        EXPECT_FALSE(FortunePanel(main)->Caption().isEmpty());
        ::chmod((spring + "skin.dat").c_str(), 0644);
        // The program goes while its folder still exists; the folder's destructor runs at the end
        // of the iteration.
        program.reset();
    }
}

// A skin without skin.dat becomes the current name, but the caption stays transparent and no dat
// is created.
TEST_F(SkinDialog, StartUpWithoutSkinDatKeepsTheBuiltInLook) {
    WriteSkin("Night", 2);
    WriteFileAtomic(tmp.File("Kuralo.ini"), "[Skin]\r\nPath=Night\r\n");
    Start();
    TSkinManager& skins = program->Skins();
    skins.ApplySavedAtStart();
    EXPECT_EQ(skins.Current().Name, "Night");
    EXPECT_TRUE(TitlePicture(program->MainWindow())->Transparent());
    EXPECT_FALSE(FileExists(tmp.File("skin/Night/skin.dat")));
    // No settings file: the current name stays.
    std::remove(tmp.File("Kuralo.ini").c_str());
    // Without a settings file the call changes nothing.
    skins.ApplySavedAtStart();
    EXPECT_EQ(skins.Current().Name, "Night");
}

// With the local root pointing to a folder that lacks the skin, one message names the skin, and
// the current name stays Default.
TEST_F(SkinDialog, StartUpWithTheSkinMissingFromTheLocalRootKeepsTheSavedName) {
    const std::string def = WriteSkin("Default", 0);
    WriteDat(def, Dat("Default", 1, 7, clWhite, clBlack));
    Start();
    program->Settings().LocalSkin = true;
    program->Settings().SkinPath = tmp.Path() + "/nothing";
    script.Press();
    program->Skins().ApplySavedAtStart();
    EXPECT_EQ(script.Texts(), QStringList{QStringLiteral("Defaultは存在しないスキンフォルダです。")});
    EXPECT_EQ(program->Skins().Current().Name, "Default");
}

// SetColours gives the title colour to the main title and the caption colour to the push captions
// of every dialog.
TEST_F(SkinDialog, ApplyColoursSetsTheTitleAndEveryCaption) {
    TForm4& f = Start();
    program->Skins().SetColours(clLime, clFuchsia);
    EXPECT_EQ(TitleLabel(program->MainWindow())->FontColor(), QColor(0, 255, 0));
    for (TLabel* l : {program->Form2().Label3, program->Form2().Label4, CancelCaption(program->JumpDialog()),
                      JumpCaption(program->JumpDialog()), program->Form5().Label5,
                      program->Form5().Label6, f.Label1, f.Label6})
        EXPECT_EQ(l->FontColor(), QColor(255, 0, 255));
    // The jump dialog's prompt label is not a push caption and keeps its colour.
    EXPECT_NE(PromptLabel(program->JumpDialog())->FontColor(), QColor(255, 0, 255)) << "not a push-button caption";
}

// Every skin in the source tree is copied into the program folder and applied in turn. Each dat
// must stay byte for byte the same, and the toolbar button and title colour must match what it
// says.
TEST_F(SkinDialog, EveryShippedSkinAppliesAndKeepsItsSkinDat) {
    const QDir shipped(QStringLiteral(KURALO_SOURCE_DIR "/resources/skins"));
    const QStringList names = shipped.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        const std::string folder = tmp.Path() + "/skin/" + name.toStdString() + "/";
        ASSERT_TRUE(ForceDirectories(folder));
        // Copies every file of the skin, skin.dat included.
        for (const QString& file : QDir(shipped.filePath(name)).entryList(QDir::Files))
            WriteFileAtomic(folder + file.toStdString(),
                            ReadWholeFile(shipped.filePath(name + "/" + file).toStdString()));
    }
    TForm4& f = Start();
    for (const QString& name : names) {
        const std::string dat = tmp.Path() + "/skin/" + name.toStdString() + "/skin.dat";
        const std::string before = ReadWholeFile(dat);
        f.ComboBox1->setEditText(name);
        f.RgnBtn4Click();
        // Apply reread the dat because the name differed; writing back the same values leaves the
        // file unchanged.
        EXPECT_EQ(ReadWholeFile(dat), before) << name.toStdString();
        TSkinDat values;
        ReadSkinDat(dat, values);
        EXPECT_EQ(ToolbarToggleButton(program->MainWindow())->pos(), QPoint(values.Button3Left, values.Button3Top));
        EXPECT_EQ(QColorToColor(TitleLabel(program->MainWindow())->FontColor()), TColor(values.TitleColor));
    }
}
