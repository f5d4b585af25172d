#pragma once
// A skin as a value: the eleven pictures of a skin folder, read once, and the
// windows that put on themselves the parts of it they show.
#include <QImage>
#include <QPoint>
#include <array>

#include "platform/widgets/Colors.h"

class TRgnBtn;

struct TSkin {
    QImage Caption;                    // caption.bmp: the main window's title strip
    std::array<QImage, 3> Title;       // button1.bmp … button3.bmp: close, shade, toolbar
    std::array<QImage, 3> TitleDown;   // button1b.bmp … button3b.bmp: the same, pressed
    QImage Push, PushDown, PushDisabled;  // push1.bmp, push1b.bmp, push1c.bmp
    QImage Wall;                       // wall.bmp: backgrounds and the clock's face
    // Where the main window's title buttons go in its title strip.
    std::array<QPoint, 3> TitlePlaces;
};

// The push pictures on a button (the disabled one too when asked); then its outline.
void PutPush(TRgnBtn* button, const TSkin& skin, bool withDisabled);
// The close, shade and toolbar buttons of a window: each to its place with
// its two pictures. Their outlines follow (RefreshRgn) once the strip under
// them has its own.
void PutTitleButtons(const std::array<TRgnBtn*, 3>& buttons, const TSkin& skin);

// A window that wears a skin.
class TSkinnedWindow {
public:
    virtual ~TSkinnedWindow() = default;
    // A skin being loaded into the skin dialog: the push buttons only.
    virtual void PutSkinPushButtons(const TSkin& skin) = 0;
    // A skin applied: everything the window shows of it.
    virtual void PutSkin(const TSkin& skin) = 0;
    // The title text and push-button caption colours.
    virtual void PutSkinColours(TColor title, TColor caption) = 0;
};
