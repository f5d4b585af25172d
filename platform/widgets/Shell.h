#pragma once
// Asking the desktop to open a document with its own handler. Tests replace
// the opener so that nothing is launched.
#include <functional>
#include <QString>
#include <string>

// Opens `file` (a path) with the desktop's handler (xdg-open). When there is
// none, or it reports that it could not open the file, `failed` is called
// (at once, or later from the event loop), so the caller can show the file
// another way; nothing fails silently.
void ShellOpen(const std::string& file, std::function<void()> failed = {});

// A replacement for tests: answers whether the desktop took the file.
using ShellOpener = std::function<bool(const std::string& file)>;
// An empty opener restores the desktop's.
void SetShellOpener(ShellOpener opener);

class QWidget;
// Shows an HTML document of the program in a window of its own, for when the
// desktop cannot: one window per owner, brought forward when shown again. A
// missing file is said in the window.
void ShowDocumentWindow(QWidget* owner, const std::string& file, const QString& title);
