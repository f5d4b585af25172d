#include "platform/widgets/Shell.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QDialog>
#include <QFileInfo>
#include <QString>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/widgets/Controls.h"

namespace {
ShellOpener& Opener() {
    static ShellOpener opener;
    return opener;
}
}  // namespace

void ShellOpen(const std::string& file, std::function<void()> failed) {
    auto fail = [failed] {
        if (failed) failed();
    };
    if (Opener()) {
        if (!Opener()(file)) fail();
        return;
    }
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) return fail();
    // xdg-open hands the file to the desktop's handler and tells by its exit
    // status whether one took it (none configured, no browser: non-zero).
    auto* process = new QProcess(QCoreApplication::instance());
    QObject::connect(process, &QProcess::finished, process, [process, fail](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status != QProcess::NormalExit || code != 0) fail();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, fail](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        process->deleteLater();
        fail();
    });
    // A launcher may run on in the foreground with what it started (the
    // browser). The end of the program leaves it be: as the application's
    // child it would be killed, and the program wait for it, at the end.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, process, [process] {
        QObject::disconnect(process, nullptr, nullptr, nullptr);
        process->setParent(nullptr);
    });
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(opener, {QString::fromStdString(file)});
}

void SetShellOpener(ShellOpener opener) { Opener() = std::move(opener); }

void ShowDocumentWindow(QWidget* owner, const std::string& file, const QString& title) {
    const QString name = QStringLiteral("DocumentWindow");
    auto* window = owner->findChild<QDialog*>(name, Qt::FindDirectChildrenOnly);
    if (!window) {
        window = new QDialog(owner);
        window->setObjectName(name);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->resize(640, 560);
        auto* browser = new QTextBrowser(window);
        browser->setObjectName(QStringLiteral("DocumentBrowser"));
        browser->setOpenExternalLinks(true);
        browser->setFont(GothicFont(13));
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(browser);
    }
    window->setWindowTitle(title);
    auto* browser = window->findChild<QTextBrowser*>(QStringLiteral("DocumentBrowser"));
    const QString path = QString::fromStdString(file);
    if (QFileInfo(path).isFile()) {
        browser->setSource(QUrl::fromLocalFile(path));
    } else {
        browser->setPlainText(QStringLiteral("ファイル %1 が見つかりません。").arg(path));
    }
    window->show();
    window->raise();
    window->activateWindow();
}
