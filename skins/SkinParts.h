#pragma once
// The pieces of a skin folder as the windows put them on: pictures read from
// the folder, push buttons, backgrounds, caption colours and the title buttons.
#include <QImage>
#include <QPoint>
#include <array>
#include <string>
#include <string_view>

#include "platform/Colors.h"

class TLabel;
class TMDIWallpaper;
class TRgnBtn;

// A picture of a skin folder (the path ends in the separator).
QImage SkinImage(const std::string& folder, std::string_view file);
// The push-button pictures on one button (the disabled one too when asked),
// then its outline.
void LoadPush(TRgnBtn* button, const std::string& folder, bool withDisabled);
void SetWall(TMDIWallpaper* wallpaper, const std::string& folder);
void SetCaptionColour(TLabel* label, TColor color);
// A window's close, shade and toolbar buttons: each to its place in the
// title strip, with its two pictures. The outlines follow with RefreshRgn.
void PutTitleButtons(const std::array<TRgnBtn*, 3>& buttons, const std::array<QPoint, 3>& places,
                     const std::string& folder);
