#include "platform/widgets/Application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>
#include <exception>

#include "platform/base/DataFolder.h"
#include "platform/widgets/Dialogs.h"
#include "platform/base/Exception.h"
#include "platform/base/Files.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Kuralo"));
    setApplicationDisplayName(Title());
    // Japanese whatever the machine's locale: dates, and Qt's own dialogs
    // (colour and folder choosers, the date popup).
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    auto* qt = new QTranslator(this);
    if (qt->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qt);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const Exception& e) {
        ShowErrorBox(QString::fromStdString(e.Message()));
    } catch (const std::exception& e) {
        ShowErrorBox(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowErrorBox(QStringLiteral("不明なエラーが発生しました。"));
    }
    return true;
}

std::string DataFolderForProgram(const std::string& programFolder) {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // No home to speak of: the program folder is all there is.
    if (base.isEmpty()) return programFolder;
    const std::string folder = ChooseDataFolder(programFolder, PathJoin(base.toStdString(), "kuralo"));
    // A folder that cannot be made shows up as the first save's error.
    if (folder != programFolder) ForceDirectories(folder);
    return folder;
}
