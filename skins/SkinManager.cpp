/*
 * Reads skin folders into skin values and puts them on every window the host lists, remembering
 * what was given so that a window made later can be dressed the same way. Apply is the one step
 * that joins pictures, title-button places and colours, makes them current and writes skin.dat.
 * During ApplySavedAtStart, FStartProblems points at a local list: Load then falls back to
 * built-in pictures, and StartPart notes errors instead of raising them. The list is thrown as one
 * Exception once start-up ends.
 */
#include "skins/SkinManager.h"

#include <exception>

#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "platform/base/Sjis.h"
#include "platform/widgets/Bitmap.h"
#include "platform/widgets/BuiltinImages.h"
#include "platform/widgets/Dialogs.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

namespace {

// The same pictures for the start-up: a picture the folder lacks, or cannot
// give as a picture with pixels, is the built-in one (the wall stays empty),
// so every window keeps all its buttons. Each such picture adds its problem.
TSkin LoadSkinOrBuiltIn(const std::string& folder, QStringList& problems) {
    // An empty image counts as a problem only when a built-in picture can stand in. So an empty
    // wall.bmp adds nothing, while an open error and any other Exception are noted either way.
    auto picture = [&](const std::string& file, const QString& builtIn) {
        const std::string path = folder + file;
        QImage image;
        try {
            image = LoadBitmapFile(path);
            if (image.isNull() && !builtIn.isEmpty())
                problems << QString::fromStdString(path) + QStringLiteral(" に画像がありません");
        } catch (const EFOpenError& e) {
            problems << QString::fromStdString(e.Message());
        } catch (const Exception& e) {
            problems << QString::fromStdString(path + ": " + e.Message());
        }
        // Any empty picture that has a built-in one is replaced by it; the wall may come back
        // empty.
        return image.isNull() && !builtIn.isEmpty() ? BuiltinImage(builtIn) : image;
    };
    TSkin skin;
    skin.Caption = picture("caption.bmp", QStringLiteral("caption.png"));
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i + 1);
        skin.Title[i] = picture("button" + n + ".bmp", QStringLiteral("button%1.png").arg(i + 1));
        skin.TitleDown[i] = picture("button" + n + "b.bmp", QStringLiteral("button%1b.png").arg(i + 1));
    }
    skin.Push = picture("push1.bmp", QStringLiteral("push1.png"));
    skin.PushDown = picture("push1b.bmp", QStringLiteral("push1b.png"));
    skin.PushDisabled = picture("push1c.bmp", QStringLiteral("push1c.png"));
    skin.Wall = picture("wall.bmp", QString());
    return skin;
}

// Keeps only the low 24 bits, e.g. 0x01FF0000 becomes 0xFF0000.
TColor Rgb(int32_t value) { return static_cast<TColor>(value) & 0xFFFFFF; }

}  // namespace

bool RefusedSkinName(const QString& name) {
    const std::string why = SkinNameProblem(name.toStdString());
    // An empty reason means the name is accepted, and no message is shown.
    if (why.empty()) return false;
    ShowMessage(QStringLiteral("「%1」はスキン名に使えません（%2）。スキン名は skin フォルダの中のフォルダ名です。")
                    .arg(name, QString::fromStdString(why)));
    return true;
}

std::string TSkinManager::Root() const {
    const TSettingsValues& settings = FHost.Settings();
    // Worked out again on every call, so a change to the settings shows at the next Root or Folder
    // call.
    return SkinRoot(FHost.DataFolder(), settings.LocalSkin, SjisToUtf8(settings.SkinPath));
}

std::string TSkinManager::Folder(const std::string& name) const { return SkinFolder(Root(), name); }

TSkin TSkinManager::Load(const std::string& folder) const {
    if (FStartProblems) return LoadSkinOrBuiltIn(folder, *FStartProblems);
    // Outside start-up the first picture that fails raises its error, leaving the rest unread.
    auto picture = [&](std::string_view file) { return LoadBitmapFile(folder + std::string(file)); };
    TSkin skin;
    skin.Caption = picture("caption.bmp");
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i + 1);
        skin.Title[i] = picture("button" + n + ".bmp");
        skin.TitleDown[i] = picture("button" + n + "b.bmp");
    }
    skin.Push = picture("push1.bmp");
    skin.PushDown = picture("push1b.bmp");
    skin.PushDisabled = picture("push1c.bmp");
    skin.Wall = picture("wall.bmp");
    return skin;
}

void TSkinManager::PutPushButtons(const TSkin& skin) {
    for (TSkinnedWindow* window : FHost.SkinnedWindows()) window->PutSkinPushButtons(skin);
    // Stored only after every window has taken the skin.
    FPushButtonsWorn = skin;
}

void TSkinManager::Apply(const std::string& folder, const TSkinDat& values) {
    TSkinDat applied = values;
    // The colours are masked before they are used or stored, so FCurrent keeps plain RGB values.
    applied.TitleColor = static_cast<int32_t>(Rgb(values.TitleColor));
    applied.CaptionColor = static_cast<int32_t>(Rgb(values.CaptionColor));
    // All pictures are read before any window changes; if Load throws, the windows, FWorn and
    // FCurrent stay as they were.
    TSkin skin = Load(folder);
    skin.TitlePlaces = {QPoint(applied.Button1Left, applied.Button1Top), QPoint(applied.Button2Left, applied.Button2Top),
                        QPoint(applied.Button3Left, applied.Button3Top)};
    for (TSkinnedWindow* window : FHost.SkinnedWindows()) window->PutSkin(skin);
    FWorn = skin;
    // A whole skin replaces an earlier push-buttons-only preview, so Dress will not lay the older
    // push buttons over it.
    FPushButtonsWorn.reset();
    FCurrent = applied;
    ApplyColours();
    // Outside start-up StartPart just runs the write, so a write error reaches the caller after
    // the windows have already changed.
    if (!FStartKeepsSkinDat) StartPart([&] { WriteSkinDat(folder + "skin.dat", applied); });
}

void TSkinManager::ApplyColours() {
    for (TSkinnedWindow* window : FHost.SkinnedWindows())
        window->PutSkinColours(Rgb(FCurrent.TitleColor), Rgb(FCurrent.CaptionColor));
    FColoursWorn = true;
}

void TSkinManager::SetColours(TColor title, TColor caption) {
    FCurrent.TitleColor = static_cast<int32_t>(ColorToRGB(title));
    FCurrent.CaptionColor = static_cast<int32_t>(ColorToRGB(caption));
    ApplyColours();
}

void TSkinManager::Dress(TSkinnedWindow& window) const {
    // Same order as Apply, so the colours come last and sit over what the skin set.
    if (FWorn) window.PutSkin(*FWorn);
    if (FPushButtonsWorn) window.PutSkinPushButtons(*FPushButtonsWorn);
    if (FColoursWorn) window.PutSkinColours(Rgb(FCurrent.TitleColor), Rgb(FCurrent.CaptionColor));
}

template <class Part>
void TSkinManager::StartPart(Part&& part) {
    // Outside start-up errors pass to the caller unchanged.
    if (!FStartProblems) return part();
    try {
        part();
    } catch (const std::exception& e) {
        *FStartProblems << QString::fromUtf8(e.what());
    }
}

void TSkinManager::ApplySavedAtStart() {
    TSettingsValues saved;
    saved.SkinName = FCurrent.Name;
    LoadSkinName(TIniGT(FHost.IniFileName()), saved);
    FCurrent.Name = saved.SkinName;
    // A name from the file is a folder's name too: never a way out of skin/.
    if (RefusedSkinName(QString::fromStdString(SjisToUtf8(FCurrent.Name)))) FCurrent.Name = "Default";
    // The skin is looked for under the data folder first, whatever the
    // local-skin settings say.
    const std::string dat =
        SkinDatPath(IncludeTrailingPathDelimiter(FHost.DataFolder()), SjisToUtf8(FCurrent.Name));
    // Without that skin.dat nothing is applied and nothing is raised.
    if (!FileExists(dat)) return;
    QStringList problems;
    FStartProblems = &problems;
    // What is read before a line that does not read is kept.
    TSkinDat values = FCurrent;
    // ReadSkinDat fills a copy that starts as FCurrent, so fields before a failing line are kept.
    StartPart([&] { ReadSkinDat(dat, values); });
    FCurrent.Name = values.Name;
    // A skin.dat that did not read whole is not written over with what was
    // read of it: the user mends it.
    FStartKeepsSkinDat = !problems.isEmpty();
    StartPart([&] {
        const QString name = QString::fromStdString(SjisToUtf8(values.Name));
        if (RefusedSkinName(name)) return;
        const std::string folder = Folder(name.toStdString());
        if (!DirectoryExists(folder)) {
            ShowMessage(name + QStringLiteral("は存在しないスキンフォルダです。"));
            return;
        }
        // A skin folder of the user's own keeps its own values.
        if (folder + "skin.dat" != dat && FileExists(folder + "skin.dat"))
            StartPart([&] { ReadSkinDat(folder + "skin.dat", values); });
        Apply(folder, values);
    });
    // The pointer to the local list is cleared before the list goes out of scope, so later Load
    // calls raise errors again.
    FStartProblems = nullptr;
    FStartKeepsSkinDat = false;
    // The same fault reported by more than one part is listed once.
    problems.removeDuplicates();
    if (!problems.isEmpty())
        throw Exception((QStringLiteral("スキン「%1」の一部を読み込めませんでした。\n")
                             .arg(QString::fromStdString(SjisToUtf8(FCurrent.Name))) +
                         problems.join(QLatin1Char('\n')))
                            .toStdString());
}
