/*
 * Converts TColor values, which hold red in the low byte, green in the next and blue in the third,
 * to and from QColor. A value with the clSystemColor bit set names a system colour by its low
 * byte. LookUpSystemColor maps that index to a palette group and role, and ColorToRGB reads the
 * colour from the application palette. When there is no GUI application object, a default palette
 * is read instead.
 */
#include "platform/widgets/Colors.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

// Which palette entry stands for each system colour index.
struct SystemEntry {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Only indices 0 to 24 are known. Any other index answers false and leaves entry unset.
bool LookUpSystemColor(uint32_t index, SystemEntry& entry) {
    using P = QPalette;
    switch (index) {
    case 0: entry = {P::Active, P::Button}; return true;             // scroll bar
    case 1: entry = {P::Active, P::Dark}; return true;               // desktop
    case 2: entry = {P::Active, P::Highlight}; return true;          // active caption
    case 3: entry = {P::Inactive, P::Mid}; return true;              // inactive caption
    case 4: entry = {P::Active, P::Window}; return true;             // menu
    case 5: entry = {P::Active, P::Base}; return true;               // window background
    case 6: entry = {P::Active, P::Shadow}; return true;             // window frame
    case 7: entry = {P::Active, P::WindowText}; return true;         // menu text
    case 8: entry = {P::Active, P::Text}; return true;               // window text
    case 9: entry = {P::Active, P::HighlightedText}; return true;    // caption text
    case 10: entry = {P::Active, P::Button}; return true;            // active border
    case 11: entry = {P::Inactive, P::Button}; return true;          // inactive border
    case 12: entry = {P::Active, P::Mid}; return true;               // MDI workspace
    case 13: entry = {P::Active, P::Highlight}; return true;
    case 14: entry = {P::Active, P::HighlightedText}; return true;
    case 15: entry = {P::Active, P::Button}; return true;            // button face
    case 16: entry = {P::Active, P::Dark}; return true;              // button shadow
    case 17: entry = {P::Disabled, P::Text}; return true;            // grey text
    case 18: entry = {P::Active, P::ButtonText}; return true;
    case 19: entry = {P::Inactive, P::WindowText}; return true;      // inactive caption text
    case 20: entry = {P::Active, P::Light}; return true;             // button highlight
    case 21: entry = {P::Active, P::Shadow}; return true;            // 3D dark shadow
    case 22: entry = {P::Active, P::Midlight}; return true;          // 3D light
    case 23: entry = {P::Active, P::ToolTipText}; return true;
    case 24: entry = {P::Active, P::ToolTipBase}; return true;
    default: return false;
    }
}

}  // namespace

TColor QColorToColor(const QColor& color) {
    // Alpha is dropped, and the bytes are packed with red lowest. For example, QColor(0x12, 0x34,
    // 0x56) gives 0x563412.
    const QRgb rgb = color.rgb();
    return static_cast<TColor>(qRed(rgb)) | (static_cast<TColor>(qGreen(rgb)) << 8) |
           (static_cast<TColor>(qBlue(rgb)) << 16);
}

TColor ColorToRGB(TColor color) {
    // Without the system bit, the top byte is discarded and the rest is taken as a plain colour.
    if (!(color & clSystemColor))
        return color & 0xFFFFFF;
    SystemEntry entry;
    // An unknown index gives black, as does any bit set in the mask 0x7FFFFF00 (between the low
    // byte and the top bit).
    if (!LookUpSystemColor(color & 0xFF, entry) || (color & 0x7FFFFF00))
        return clBlack;
    // qGuiApp is null until a GUI application object exists. Until then, a default-constructed
    // palette is read.
    const QPalette palette = qGuiApp ? QGuiApplication::palette() : QPalette();
    return QColorToColor(palette.color(entry.group, entry.role));
}

QColor ColorToQColor(TColor color) {
    // System colours are resolved first, so the QColor never sees the flag bit.
    const TColor rgb = ColorToRGB(color);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}
