#pragma once
// The program's skin: which skin it wears, where the main window's title
// buttons sit and the two text colours (the values of skin.dat), and how a
// skin comes from its folder onto every window. Owned by the program; the
// skin dialog edits a copy of the current skin and hands it back to apply.
#include <QColor>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "platform/widgets/Colors.h"
#include "platform/widgets/Skin.h"
#include "skins/SkinDat.h"

struct TSettingsValues;
class TSkinManager;

// What the skin code needs of the program.
class TSkinHost {
public:
    virtual ~TSkinHost() = default;
    // The folder holding the program's own skin/ folder, and its settings file.
    virtual const std::string& DataFolder() const = 0;
    virtual std::string IniFileName() const = 0;
    // The settings: whether skins come from a folder of the user's, and which.
    virtual const TSettingsValues& Settings() const = 0;
    // The settings dialog on the program's settings; true when it applied them.
    virtual bool EditSettings() = 0;
    // The main window's title text colour, which the skin dialog's preview copies.
    virtual QColor TitleTextColour() const = 0;
    // Every window that wears the skin, in the order they take it.
    virtual std::vector<TSkinnedWindow*> SkinnedWindows() = 0;
    virtual TSkinManager& Skins() = 0;
};

// A name that is not one skin folder's name is refused with a message: true.
bool RefusedSkinName(const QString& name);

class TSkinManager {
public:
    explicit TSkinManager(TSkinHost& host) : FHost(host) {}

    // The skin worn now: its name, the title buttons' places, the colours.
    const TSkinDat& Current() const { return FCurrent; }

    // The skin root, and the folder of a skin in it, as the settings give
    // them now (file-system paths; a folder ends with its separator).
    std::string Root() const;
    std::string Folder(const std::string& name) const;

    // The eleven pictures of a skin folder, all read before any window
    // changes: the first that cannot be read raises its error.
    TSkin Load(const std::string& folder) const;
    // A skin's push buttons on every window (what loading a skin into the
    // skin dialog shows at once).
    void PutPushButtons(const TSkin& skin);
    // The skin of `folder` onto every window, with the title buttons' places
    // and the colours of `skin`, which becomes the current skin and is
    // written to the folder's skin.dat.
    void Apply(const std::string& folder, const TSkinDat& skin);
    // The current colours onto the main window's title text and every
    // push-button caption.
    void ApplyColours();
    // New current colours, applied.
    void SetColours(TColor title, TColor caption);

    // Start-up: the skin name of the settings file becomes the current one;
    // when the data folder's skin of that name holds skin.dat, the skin is
    // applied with its values. Every part that can be had is applied (a
    // picture that fails is the built-in one); what could not be is raised
    // together at the end.
    void ApplySavedAtStart();
    // A window made after the windows took a skin (a dialog made at its first
    // use) dressed as they are: the skin, the push buttons and the colours
    // they were last given.
    void Dress(TSkinnedWindow& window) const;

private:
    // A part of the start-up: as it is, except at start-up, where its error
    // is noted and the next part still runs.
    template <class Part>
    void StartPart(Part&& part);

    // What the windows were last given, for a window made later.
    std::optional<TSkin> FWorn;
    std::optional<TSkin> FPushButtonsWorn;
    bool FColoursWorn = false;
    TSkinHost& FHost;
    TSkinDat FCurrent;
    // The start-up's problems while it runs; null otherwise.
    QStringList* FStartProblems = nullptr;
    // A skin.dat that did not read whole is not written over at start-up.
    bool FStartKeepsSkinDat = false;
};
