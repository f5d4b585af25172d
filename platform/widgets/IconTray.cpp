/*
 * Wraps a QSystemTrayIcon that is created only by the first Show; until then the setters just keep
 * the icon, hint and menu, which Show hands to the new tray, and afterwards they update it
 * directly.
 */
#include "platform/widgets/IconTray.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace {
std::optional<bool>& AvailableOverride() {
    static std::optional<bool> value;
    return value;
}
}  // namespace

TIconTray::TIconTray(QObject* parent, const QString& name) : QObject(parent) { setObjectName(name); }

TIconTray::~TIconTray() = default;

bool TIconTray::Available() {
    if (AvailableOverride()) return *AvailableOverride();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TIconTray::SetAvailableForTesting(std::optional<bool> available) { AvailableOverride() = available; }

void TIconTray::SetIcon(const QIcon& icon) {
    FIcon = icon;
    if (FTray) FTray->setIcon(icon);
}

void TIconTray::SetHint(const QString& hint) {
    FHint = hint;
    if (FTray) FTray->setToolTip(hint);
}

void TIconTray::SetPopupMenu(QMenu* menu) {
    FMenu = menu;
    if (FTray) FTray->setContextMenu(menu);
}

void TIconTray::Show() {
    // Show asks the desktop directly, so SetAvailableForTesting does not decide whether the icon
    // is created.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    if (!FTray) {
        FTray = std::make_unique<QSystemTrayIcon>(FIcon);
        FTray->setContextMenu(FMenu);
        FTray->setToolTip(FHint);
        connect(FTray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // Only a double click is forwarded; single clicks and other activations are ignored.
            if (reason == QSystemTrayIcon::DoubleClick) emit doubleClicked();
        });
    }
    FTray->show();
}
