#pragma once
// Reading a skin folder into a skin value, and the caption colour of a label.
#include <string>

#include "platform/widgets/Colors.h"
#include "platform/widgets/Skin.h"

class TLabel;

// The eleven pictures of a skin folder (the path ends in the separator), in
// a fixed order; the first that cannot be read raises its error.
TSkin LoadSkin(const std::string& folder);
void SetCaptionColour(TLabel* label, TColor color);
