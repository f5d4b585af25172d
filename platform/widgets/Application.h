#pragma once
// The application object. An error that leaves an event handler ends that
// handler and is shown in an error box here; Qt never sees an exception.
#include <QApplication>
#include <string>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The title the user sees for the program ("くらろん！").
    static QString Title() { return QStringLiteral("くらろん！"); }
};

// The folder for what the program writes (settings, schedule, person list,
// skins) when it runs from `programFolder`: that folder itself for a
// portable program, else the user's data folder (kuralo under
// $XDG_DATA_HOME, normally ~/.local/share/kuralo), made here if missing.
// Needs no application object.
std::string DataFolderForProgram(const std::string& programFolder);
