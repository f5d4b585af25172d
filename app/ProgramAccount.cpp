// The program's part of the account on the server: the settings dialog's
// 利用者名 and パスワード handed to the session, what the session reports of
// log-ins and certificates shown to the user, and the history window.
#include <QLineEdit>
#include <QTimer>

#include "app/MainWindow.h"
#include "app/HistoryWindow.h"
#include "app/Program.h"
#include "platform/base/Sjis.h"
#include "platform/widgets/Dialogs.h"
#include "session/ScheduleSession.h"
#include "session/ServerAccount.h"
#include "settings/SettingsDialog.h"

void TProgram::ConnectAccount() {
    TServerAccount& account = FSession->Sync().Account();
    // From the event loop, not inside the socket's handler, so that the link
    // goes on reading while the box is open.
    QObject::connect(&account, &TServerAccount::problem, FMainWindow.get(), [this](const QString& message, bool ask) {
        QTimer::singleShot(0, FMainWindow.get(), [this, message, ask] { TellAccountProblem(message, ask); });
    });
    QObject::connect(&account, &TServerAccount::certificateRefused, FMainWindow.get(), [this](const QString& message) {
        QTimer::singleShot(0, FMainWindow.get(), [this, message] { TellAccountProblem(message, false); });
    });
}

void TProgram::TellAccountProblem(const QString& message, bool askPassword) {
    // One at a time: what comes meanwhile is in the status text already.
    if (FAccountBoxOpen) return;
    FAccountBoxOpen = true;
    MessageDlg(message, TMsgDlgType::mtWarning, mbOK);
    if (askPassword && !SettingsDialog().isVisible()) {
        // The password field, once the dialog is up.
        SettingsDialog().FocusPasswordOnceShown();
        EditSettings();
    }
    FAccountBoxOpen = false;
}

void TProgram::ApplyAccount(const TSettingsValues& values) {
    TServerAccount& account = FSession->Sync().Account();
    const bool renamed = SjisToUtf8(values.UserName) != account.User();
    account.SetUser(values.UserName);
    if (!values.Password.empty()) account.SetPassword(values.Password);
    if (values.AcceptCertificate) account.AcceptRefusedCertificate();
    if (!FSession->Local() && (renamed || !values.Password.empty() || values.AcceptCertificate))
        FSession->Sync().LogInNow();
}

void TProgram::ShowHistory() {
    if (!FHistoryWindow) FHistoryWindow = std::make_unique<THistoryWindow>(*FSession, FMainWindow.get());
    FHistoryWindow->show();
    FHistoryWindow->raise();
    FHistoryWindow->activateWindow();
}
