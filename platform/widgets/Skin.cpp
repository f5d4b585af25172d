/*
 * Puts a skin's images on existing buttons: push buttons get their three states and a rebuilt
 * area, title buttons their places and two images.
 */
#include "platform/widgets/Skin.h"

#include "platform/widgets/RgnBtn.h"

void PutPush(TRgnBtn* button, const TSkin& skin, bool withDisabled) {
    button->SetGlyph(1, skin.Push);
    button->SetGlyph(2, skin.PushDown);
    if (withDisabled) button->SetGlyph(3, skin.PushDisabled);
    // Rebuilt after Glyph1 changes, since the area scales by its size; this throws when skin.Push
    // has no pixels.
    button->RefreshRgn();
}

void PutTitleButtons(const std::array<TRgnBtn*, 3>& buttons, const TSkin& skin) {
    for (std::size_t i = 0; i < 3; ++i) {
        // Moved twice, first the vertical and then the horizontal coordinate, ending exactly at
        // TitlePlaces[i].
        buttons[i]->move(buttons[i]->x(), skin.TitlePlaces[i].y());
        buttons[i]->move(skin.TitlePlaces[i].x(), buttons[i]->y());
        buttons[i]->SetGlyph(1, skin.Title[i]);
        buttons[i]->SetGlyph(2, skin.TitleDown[i]);
    }
}
