// Programs in an office with accounts and TLS: they log in (once with the
// password, later with the session they keep), pin the server's
// certificate, refuse one swapped in between two connections, ask again
// when a session ends, and bring back from the history what was removed.
#include <QCheckBox>
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTreeWidget>
#include <QPushButton>
#include <QNetworkInterface>
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/MainWindow.h"
#include "app/HistoryWindow.h"
#include "app/Program.h"
#include "net/Messages.h"
#include "net/ServerLink.h"
#include "net/TCPClient.h"
#include "platform/base/Files.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ProListBox.h"
#include "platform/widgets/Toolbar97.h"
#include "platform/widgets/SjisQt.h"
#include "schedule/EntryLine.h"
#include "session/ScheduleSession.h"
#include "session/ServerAccount.h"
#include "settings/SettingsDialog.h"
#include "tests/NetTestUtil.h"
#include "tests/ProgramHarness.h"
#include "tests/server/InProcessServer.h"
#include "tests/server/OfficeServer.h"
#include "tests/TestUtil.h"
#include "tests/FindControl.h"

namespace {

// One program in its own folder, its settings naming the server and the
// account; the password as if typed in the settings dialog before it starts.
struct OfficeProgram {
    OfficeProgram(quint16 port, const std::string& user, const std::string& password) {
        WriteFileAtomic(tmp.File("Kuralo.ini"), "[NetWork]\r\nServer=127.0.0.1\r\nPort=" + std::to_string(port) +
                                                    "\r\nUser=" + user + "\r\n");
        Start(password);
    }
    void Start(const std::string& password) {
        program.reset();
        program = std::make_unique<TProgram>(tmp.Path());
        form = &program->MainWindow();
        if (!password.empty()) Account().SetPassword(password);
        form->Activate();
    }
    TScheduleSession& Session() const { return program->Session(); }
    TServerAccount& Account() const { return program->Session().Sync().Account(); }
    bool WaitLoggedIn() { return WaitUntil([&] { return Account().LoggedIn(); }, 10000); }
    bool WaitInStep() {
        return WaitUntil([&] { return Session().CanEdit() && !Session().Sync().Client().DataWaiting(); }, 10000);
    }
    std::string Store() const { return Session().Store().Text(); }
    QString Status() const { return StatusBar(*form)->PanelText(0); }
    // Every file the program keeps, read whole.
    std::string Files() const {
        std::string all;
        for (const char* name : {"Kuralo.ini", "yotei.dat", "kuralo.token", "kuralo.pins"})
            if (FileExists(tmp.File(name))) all += ReadWholeFile(tmp.File(name));
        return all;
    }
    TempFolder tmp;
    std::unique_ptr<TProgram> program;
    TMainWindow* form = nullptr;
};

std::string Entry(int day, const char8_t* text) { return MakeEntryLine(2026, 12, day, S(text)); }

// The rows of a program's history window once they came: who and what.
QStringList HistoryRows(THistoryWindow& window) {
    QStringList rows;
    for (int i = 0; i < ChangeList(window)->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = ChangeList(window)->topLevelItem(i);
        rows << row->text(1) + " " + row->text(2) + " " + row->text(3) + " " + row->text(4);
    }
    return rows;
}

struct OfficePrograms : ProgramHarness {
    ~OfficePrograms() override { ExpectNoUnscriptedTexts(); }
    TempFolder keys;
    ServerProcess server;
};

// From a clean start: two accounts and TLS; two programs log in and edit;
// a program of the older kind only reads; the history window shows who did
// what, and a removed entry comes back from it.
TEST_F(OfficePrograms, TwoProgramsEditOverTlsAndARemovedEntryComesBackFromTheHistory) {
    const std::string fingerprint = MakeCertificate(keys, "office");
    ASSERT_TRUE(AddAccount(server.DataFile(), "yamada", "yamada-pass-1", {"--admin"}));
    ASSERT_TRUE(AddAccount(server.DataFile(), "sato", "sato-pass-22"));
    ASSERT_TRUE(server.Start(TlsOptions(keys, "office")));
    OfficeProgram yamada(server.Port, "yamada", "yamada-pass-1");
    OfficeProgram sato(server.Port, "sato", "sato-pass-22");
    ASSERT_TRUE(yamada.WaitLoggedIn());
    ASSERT_TRUE(sato.WaitLoggedIn());
    ASSERT_TRUE(yamada.WaitInStep());
    ASSERT_TRUE(sato.WaitInStep());
    EXPECT_TRUE(yamada.Session().Sync().Client().Encrypted());
    EXPECT_EQ(yamada.Account().Pinned(), fingerprint);
    EXPECT_TRUE(yamada.Account().Admin());
    EXPECT_FALSE(sato.Account().Admin());

    // What each program keeps: the pin and its own session, for the user
    // alone; never the password.
    struct stat st {};
    ASSERT_EQ(::stat(yamada.tmp.File("kuralo.token").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(ReadWholeFile(yamada.tmp.File("kuralo.pins")).find(fingerprint), std::string::npos);
    EXPECT_EQ(yamada.Files().find("yamada-pass-1"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(yamada.tmp.File("Kuralo.ini")).find("yamada-pass"), std::string::npos);

    Client older(server.Port);
    const std::string e1 = Entry(24, u8"[佐藤年休]"), e2 = Entry(25, u8"[山田出張]");
    ASSERT_EQ(yamada.Session().Submit(TScheduleEdit::Add(e1)), TScheduleEditor::TOutcome::Sent);
    ASSERT_EQ(yamada.Session().Submit(TScheduleEdit::Add(e2)), TScheduleEditor::TOutcome::Sent);
    ASSERT_TRUE(WaitUntil([&] { return sato.Store() == e1 + "\r\n" + e2 + "\r\n"; }));
    ASSERT_EQ(sato.Session().Submit(TScheduleEdit::Remove(e1)), TScheduleEditor::TOutcome::Sent);
    ASSERT_TRUE(WaitUntil([&] { return yamada.Store() == e2 + "\r\n"; }));
    ASSERT_EQ(yamada.Session().Submit(TScheduleEdit::Remove(e2)), TScheduleEditor::TOutcome::Sent);
    ASSERT_TRUE(WaitUntil([&] { return yamada.Store().empty() && sato.Store().empty(); }));
    // The older program heard every change, and what it sends is not kept.
    ASSERT_TRUE(older.WaitForReads(4));
    older.Send(AddMessage(Entry(26, u8"[旧版]")));
    ASSERT_TRUE(server.WaitForLog("refused an add from older client"));

    // Sato's window: his own delete may come back, yamada's may not.
    sato.program->ShowHistory();
    THistoryWindow& satoWindow = *sato.program->HistoryWindow();
    ASSERT_TRUE(WaitUntil([&] { return ChangeList(satoWindow)->topLevelItemCount() == 4; }));
    const QString e1Text = SjisToQString(*ListLineOf(e1)), e2Text = SjisToQString(*ListLineOf(e2));
    EXPECT_EQ(HistoryRows(satoWindow), QStringList({"yamada 削除 " + e2Text + " ", "sato 削除 " + e1Text + " ",
                                                     "yamada 追加  " + e2Text, "yamada 追加  " + e1Text}));
    ChangeList(satoWindow)->setCurrentItem(ChangeList(satoWindow)->topLevelItem(0));
    EXPECT_FALSE(RestoreButton(satoWindow)->isEnabled()) << "not his change, and he is no admin";
    ChangeList(satoWindow)->setCurrentItem(ChangeList(satoWindow)->topLevelItem(2));
    EXPECT_FALSE(RestoreButton(satoWindow)->isEnabled()) << "an add has nothing to bring back";

    // Yamada, an admin, brings back what sato removed.
    yamada.program->ShowHistory();
    THistoryWindow& window = *yamada.program->HistoryWindow();
    ASSERT_TRUE(WaitUntil([&] { return ChangeList(window)->topLevelItemCount() == 4; }));
    ChangeList(window)->setCurrentItem(ChangeList(window)->topLevelItem(1));
    ASSERT_TRUE(RestoreButton(window)->isEnabled());
    script.Press(mrYes);
    QTest::mouseClick(RestoreButton(window), Qt::LeftButton);
    EXPECT_TRUE(script.Texts().contains("削除された「" + e1Text + "」を元に戻しますか？")) << script.Texts().join('|').toStdString();
    ASSERT_TRUE(WaitUntil([&] { return yamada.Store() == e1 + "\r\n" && sato.Store() == e1 + "\r\n"; }));
    // Both windows read the history again: the restore is the latest change, yamada's.
    ASSERT_TRUE(WaitUntil([&] {
        return ChangeList(window)->topLevelItemCount() == 5 && ChangeList(satoWindow)->topLevelItemCount() == 5;
    }));
    EXPECT_EQ(HistoryRows(satoWindow).front(), "yamada 追加  " + e1Text);
    ChangeList(satoWindow)->setCurrentItem(ChangeList(satoWindow)->topLevelItem(2));
    EXPECT_FALSE(RestoreButton(satoWindow)->isEnabled()) << "his entry is there again: nothing to bring back";

    // The settings dialog shows the account and the pinned certificate.
    script.Act([&](QDialog&) {
        TSettingsDialog& dlg = yamada.program->SettingsDialog();
        EXPECT_EQ(Control<QLineEdit>(dlg, "UserEdit")->text(), "yamada");
        EXPECT_TRUE(Control<QLineEdit>(dlg, "PasswordEdit")->text().isEmpty());
        EXPECT_EQ(Control<QLineEdit>(dlg, "PasswordEdit")->echoMode(), QLineEdit::Password);
        EXPECT_EQ(Control<TLabel>(dlg, "LoginStateLabel")->text(), "ログイン中: yamada（メンバー・管理者）");
        const QString shown = Control<TLabel>(dlg, "FingerprintLabel")->text();
        EXPECT_TRUE(shown.startsWith(QString::fromStdString(fingerprint.substr(0, 32))));
        EXPECT_FALSE(Control<QCheckBox>(dlg, "AcceptCertificateCheck")->isVisibleTo(&dlg));
    });
    yamada.program->EditSettings();
}

// A read-only account may look but not change: on the main window the
// commands that change are off, each saying why, and no double-click opens
// the entry dialog; once the desk logs in as a member they are back.
TEST_F(OfficePrograms, AReadOnlyAccountFindsTheCommandsThatChangeOff) {
    ASSERT_TRUE(AddAccount(server.DataFile(), "tanaka", "tanaka-pass-3", {"--read-only"}));
    ASSERT_TRUE(AddAccount(server.DataFile(), "sato", "sato-pass-22"));
    const std::string e1 = Entry(24, u8"[佐藤年休]");
    ASSERT_TRUE(server.StartWith(e1 + "\r\n", {}));
    OfficeProgram p(server.Port, "tanaka", "tanaka-pass-3");
    ASSERT_TRUE(p.WaitLoggedIn());
    ASSERT_TRUE(p.WaitInStep());
    ASSERT_FALSE(p.Account().Member());
    TMainWindow& form = *p.form;
    ScheduleList(form)->SetItemIndex(0);
    const std::vector<QWidget*> buttons = {AddEntryButton(form), DeleteEntryButton(form), ModifyEntryButton(form)};
    const QString why = QStringLiteral("利用者 tanaka は閲覧のみのため、予定を変更できません");
    for (QWidget* button : buttons) {
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
        EXPECT_TRUE(button->toolTip().contains(why)) << button->toolTip().toStdString();
    }
    for (QAction* command : {DeleteEntryAction(form), ModifyEntryAction(form), ImportAction(form)}) {
        EXPECT_FALSE(command->isEnabled()) << command->text().toStdString();
        EXPECT_TRUE(command->toolTip().contains(why)) << command->toolTip().toStdString();
    }
    EXPECT_TRUE(ListMenu(form)->toolTipsVisible());
    // Double-clicks on the list's line and on a day open nothing (a dialog
    // would be a text the script did not expect).
    const QRect line = ScheduleList(form)->visualRect(ScheduleList(form)->model()->index(0, 0));
    QTest::mouseDClick(ScheduleList(form)->viewport(), Qt::LeftButton, {}, line.center());
    QTest::mouseDClick(MonthView(form), Qt::LeftButton, {}, MonthView(form)->rect().center());
    EXPECT_TRUE(script.Log().empty()) << script.Texts().join('|').toStdString();
    EXPECT_EQ(p.Store(), e1 + "\r\n");

    // The desk logs in as a member: the commands are back, as they were.
    script.Act([&](QDialog&) {
        TSettingsDialog& dlg = p.program->SettingsDialog();
        Control<QLineEdit>(dlg, "UserEdit")->setText("sato");
        Control<QLineEdit>(dlg, "PasswordEdit")->setText("sato-pass-22");
        QTest::mouseClick(Control<TLabel>(dlg, "ApplyCaption"), Qt::LeftButton);
    });
    ASSERT_TRUE(p.program->EditSettings());
    ASSERT_TRUE(WaitUntil([&] { return p.Account().LoggedIn() && p.Account().Member(); }, 10000));
    ScheduleList(form)->SetItemIndex(0);
    for (QWidget* button : buttons) EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    for (QAction* command : {DeleteEntryAction(form), ModifyEntryAction(form), ImportAction(form)}) {
        EXPECT_TRUE(command->isEnabled()) << command->text().toStdString();
        EXPECT_FALSE(command->toolTip().contains(why));
    }
    EXPECT_EQ(AddEntryButton(form)->toolTip(), "予定入力");
    EXPECT_EQ(DeleteEntryButton(form)->toolTip(), "削除: " + SjisToQString(*ListLineOf(e1)));
}

// A forwarder that the program connects to, as someone in the middle would
// be: each connection goes to the server the test names at that moment.
struct Forwarder {
    Forwarder() {
        EXPECT_TRUE(Listener.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&Listener, &QTcpServer::newConnection, [this] { Take(); });
    }
    void Take() {
        while (QTcpSocket* in = Listener.nextPendingConnection()) {
            auto* out = new QTcpSocket(in);
            out->connectToHost(QHostAddress::LocalHost, To);
            QObject::connect(in, &QTcpSocket::readyRead, out, [in, out] { out->write(in->readAll()); });
            QObject::connect(out, &QTcpSocket::readyRead, in, [in, out] { in->write(out->readAll()); });
            QObject::connect(out, &QTcpSocket::disconnected, in, [in] { in->disconnectFromHost(); });
            QObject::connect(in, &QTcpSocket::disconnected, in, &QObject::deleteLater);
            Open.push_back(in);
        }
    }
    // Cuts every connection it forwards.
    void Cut() {
        for (QTcpSocket* in : Open)
            if (in) in->abort();
        Open.clear();
    }
    quint16 Port() const { return Listener.serverPort(); }
    QTcpServer Listener;
    quint16 To = 0;
    std::vector<QPointer<QTcpSocket>> Open;
};

// The program pins the certificate of its first connection; another one
// between two connections (or none) is refused with the message the user
// needs, until the user accepts it in the settings dialog.
TEST_F(OfficePrograms, ACertificateSwappedBetweenTwoConnectionsIsRefusedUntilAccepted) {
    const std::string real = MakeCertificate(keys, "real");
    const std::string forged = MakeCertificate(keys, "forged");
    ServerProcess impostor, plain;
    const std::string e1 = Entry(24, u8"[本物]");
    ASSERT_TRUE(server.StartWith(e1 + "\r\n", TlsOptions(keys, "real")));
    ASSERT_TRUE(impostor.Start(TlsOptions(keys, "forged")));
    ASSERT_TRUE(plain.Start({}));
    Forwarder middle;
    middle.To = server.Port;
    OfficeProgram p(middle.Port(), "", "");
    ASSERT_TRUE(p.WaitInStep());
    EXPECT_EQ(p.Account().Pinned(), real);
    EXPECT_EQ(p.Store(), e1 + "\r\n");

    // The next connection reaches the impostor.
    middle.To = impostor.Port;
    script.Press();
    QTimer* reconnect = p.Session().Sync().Client().findChild<QTimer*>("Reconnect");
    middle.Cut();
    ASSERT_TRUE(WaitUntil([&] { return reconnect->isActive(); }));
    ASSERT_TRUE(Fire(reconnect));
    ASSERT_TRUE(WaitUntil([&] { return !p.Account().Refused().empty(); }, 10000));
    EXPECT_EQ(p.Account().Refused(), forged);
    // The messages among everything the dialogs showed.
    auto told = [&](const char* words) {
        const QStringList texts = script.Texts();
        return std::count_if(texts.begin(), texts.end(),
                             [&](const QString& text) { return text.contains(QString::fromUtf8(words)); });
    };
    ASSERT_TRUE(WaitUntil([&] { return told("証明書が前回と違います") == 1; }));
    const QString text = script.Texts().front();
    EXPECT_TRUE(text.contains(QString::fromStdString("前回: " + real))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString("今回: " + forged)));
    EXPECT_TRUE(p.Status().startsWith("サーバーの証明書が前回と違うため、接続しませんでした。")) << p.Status().toStdString();
    EXPECT_EQ(p.Store(), e1 + "\r\n") << "nothing of the impostor's is taken";
    EXPECT_FALSE(p.Session().CanEdit());
    // It tries again now and then, and tells the user only once.
    ASSERT_TRUE(WaitUntil([&] { return reconnect->isActive(); }));
    ASSERT_TRUE(Fire(reconnect));
    ASSERT_TRUE(WaitUntil([&] { return impostor.Log.count("hello from") >= 2; }));
    ASSERT_TRUE(WaitUntil([&] { return reconnect->isActive(); }));
    EXPECT_EQ(told("証明書が前回と違います"), 1);
    EXPECT_EQ(p.Store(), e1 + "\r\n");

    // The user accepts the new certificate in the settings dialog.
    script.Act([&](QDialog&) {
        TSettingsDialog& dlg = p.program->SettingsDialog();
        EXPECT_TRUE(Control<QCheckBox>(dlg, "AcceptCertificateCheck")->isVisibleTo(&dlg));
        const QString shown = Control<TLabel>(dlg, "FingerprintLabel")->text();
        EXPECT_TRUE(shown.startsWith(QString::fromStdString(forged.substr(0, 32))));
        QTest::mouseClick(Control<TLabel>(dlg, "AcceptCertificateCaption"), Qt::LeftButton);
        QTest::mouseClick(Control<TLabel>(dlg, "ApplyCaption"), Qt::LeftButton);
    });
    ASSERT_TRUE(p.program->EditSettings());
    ASSERT_TRUE(WaitUntil([&] { return p.Session().CanEdit(); }, 10000));
    EXPECT_EQ(p.Account().Pinned(), forged);
    EXPECT_TRUE(p.Store().empty()) << "the server it accepted is the one it follows now";

    // A server that no longer speaks TLS where it did: refused as well.
    middle.To = plain.Port;
    script.Press();
    middle.Cut();
    ASSERT_TRUE(WaitUntil([&] { return reconnect->isActive(); }));
    ASSERT_TRUE(Fire(reconnect));
    ASSERT_TRUE(WaitUntil([&] { return p.Account().Refused() == "-"; }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return told("暗号化せずに応答しました") == 1; }));
    EXPECT_TRUE(p.Store().empty()) << "nothing of the plain server's is taken";
}

// A pin or session file that others may open (restored from a backup, made
// under another umask, copied from a stick) is never taken for one that
// keeps nothing: the program refuses to connect, even to a server showing
// another certificate, leaves the file as it is and says which file and
// what to do; once the user fixes it, it connects as before.
TEST_F(OfficePrograms, AKeptFileOthersMayOpenStopsTheConnectionAndKeepsThePin) {
    const std::string real = MakeCertificate(keys, "real");
    const std::string forged = MakeCertificate(keys, "forged");
    ServerProcess impostor;
    ASSERT_TRUE(AddAccount(server.DataFile(), "sato", "sato-pass-22"));
    const std::string e1 = Entry(24, u8"[本物]");
    ASSERT_TRUE(server.StartWith(e1 + "\r\n", TlsOptions(keys, "real")));
    ASSERT_TRUE(impostor.Start(TlsOptions(keys, "forged")));
    Forwarder middle;
    middle.To = server.Port;
    OfficeProgram p(middle.Port(), "sato", "sato-pass-22");
    ASSERT_TRUE(p.WaitLoggedIn());
    ASSERT_TRUE(p.WaitInStep());
    ASSERT_EQ(p.Account().Pinned(), real);
    QTimer* reconnect = p.Session().Sync().Client().findChild<QTimer*>("Reconnect");

    for (const char* name : {"kuralo.pins", "kuralo.token"}) {
        SCOPED_TRACE(name);
        const std::string file = p.tmp.File(name);
        const std::string pins = ReadWholeFile(p.tmp.File("kuralo.pins"));
        const std::string tokens = ReadWholeFile(p.tmp.File("kuralo.token"));
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
        // The next connection reaches the impostor.
        middle.To = impostor.Port;
        const auto ended = impostor.Log.count("disconnect ");
        script.Press();
        middle.Cut();
        ASSERT_TRUE(WaitUntil([&] { return reconnect->isActive(); }));
        ASSERT_TRUE(Fire(reconnect));
        ASSERT_TRUE(WaitUntil([&] { return script.Pending() == 0; }, 10000));
        const QString text = script.Texts().back();
        EXPECT_TRUE(text.contains(QString::fromStdString(file))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromStdString("chmod 600 " + file))) << text.toStdString();
        EXPECT_TRUE(p.Status().contains(QString::fromStdString(file))) << p.Status().toStdString();
        EXPECT_TRUE(p.Account().Refused().empty()) << "refused before any certificate was looked at";
        EXPECT_EQ(ReadWholeFile(p.tmp.File("kuralo.pins")), pins) << "the pin is kept, the impostor's never written";
        EXPECT_EQ(ReadWholeFile(p.tmp.File("kuralo.token")), tokens);
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u) << "the user decides what the file is";
        EXPECT_EQ(p.Store(), e1 + "\r\n") << "nothing of the impostor's is taken";
        EXPECT_FALSE(p.Session().CanEdit());
        EXPECT_FALSE(p.Account().LoggedIn());
        // It tries again now and then, and tells the user only once.
        ASSERT_TRUE(WaitUntil([&] { return reconnect->isActive(); }));
        ASSERT_TRUE(Fire(reconnect));
        ASSERT_TRUE(WaitUntil([&] { return impostor.Log.count("disconnect ") >= ended + 2; }));
        ASSERT_TRUE(WaitUntil([&] { return reconnect->isActive(); }));
        EXPECT_EQ(script.Pending(), 0);

        // The user makes the file private again: the real server, the same session.
        ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
        middle.To = server.Port;
        ASSERT_TRUE(Fire(reconnect));
        ASSERT_TRUE(p.WaitLoggedIn());
        ASSERT_TRUE(p.WaitInStep());
        EXPECT_EQ(p.Account().Pinned(), real);
    }
    EXPECT_EQ(server.Log.count("log-in of account 'sato'"), 1) << "the kept session served again";
}

// Settings applied while the program runs make its connection anew (local
// work and back, another server): the new connection checks the pinned
// certificate as the first one did.
TEST_F(OfficePrograms, AConnectionMadeAnewBySettingsStillChecksThePinnedCertificate) {
    const std::string real = MakeCertificate(keys, "real");
    const std::string forged = MakeCertificate(keys, "forged");
    ServerProcess impostor;
    const std::string e1 = Entry(24, u8"[本物]");
    ASSERT_TRUE(server.StartWith(e1 + "\r\n", TlsOptions(keys, "real")));
    ASSERT_TRUE(impostor.Start(TlsOptions(keys, "forged")));
    Forwarder middle;
    middle.To = server.Port;
    OfficeProgram p(middle.Port(), "", "");
    ASSERT_TRUE(p.WaitInStep());
    EXPECT_EQ(p.Account().Pinned(), real);

    middle.To = impostor.Port;
    script.Press();  // the box that says the certificate changed
    p.Session().WorkLocally();
    p.Session().Connect("127.0.0.1", std::to_string(middle.Port()));
    ASSERT_TRUE(WaitUntil([&] { return !p.Account().Refused().empty(); }, 10000));
    EXPECT_EQ(p.Account().Refused(), forged);
    EXPECT_EQ(p.Account().Pinned(), real);
    EXPECT_EQ(p.Store(), e1 + "\r\n") << "nothing of the impostor's is taken";
    EXPECT_FALSE(p.Session().CanEdit());
}

// The session is kept for the next start; a new password ends it, and the
// program says so and asks for the password again.
TEST_F(OfficePrograms, TheSessionIsKeptAndANewPasswordAsksForItAgain) {
    ASSERT_TRUE(AddAccount(server.DataFile(), "sato", "sato-pass-22"));
    ASSERT_TRUE(server.Start({}));
    OfficeProgram p(server.Port, "sato", "sato-pass-22");
    ASSERT_TRUE(p.WaitLoggedIn());
    const std::string kept = ReadWholeFile(p.tmp.File("kuralo.token"));
    EXPECT_NE(kept.find("127.0.0.1:" + std::to_string(server.Port) + " sato\t"), std::string::npos) << kept;

    // The next start logs in with the session alone.
    p.Start("");
    ASSERT_TRUE(p.WaitLoggedIn());
    EXPECT_TRUE(server.Log.count("logged in") >= 2);
    EXPECT_EQ(server.Log.count("log-in of account 'sato'"), 1) << "one password check in all";

    // The admin sets a new password: the program is cut off, comes back, and asks.
    script.Press();
    script.Act([&](QDialog&) {
        TSettingsDialog& dlg = p.program->SettingsDialog();
        Control<QLineEdit>(dlg, "PasswordEdit")->setText("sato-pass-NEW");
        QTest::mouseClick(Control<TLabel>(dlg, "ApplyCaption"), Qt::LeftButton);
    });
    ASSERT_EQ(RunAdmin({"--data", QString::fromStdString(server.DataFile()), "--password", "sato"}, "sato-pass-NEW\n").Code, 0);
    QTimer* reconnect = p.Session().Sync().Client().findChild<QTimer*>("Reconnect");
    ASSERT_TRUE(WaitUntil([&] { return !p.Account().LoggedIn() && reconnect->isActive(); }, 10000));
    ASSERT_TRUE(Fire(reconnect));
    ASSERT_TRUE(WaitUntil([&] { return script.Pending() == 0; }, 10000));
    EXPECT_TRUE(script.Texts().front().contains("sato のログインが終わりました")) << script.Texts().front().toStdString();
    ASSERT_TRUE(p.WaitLoggedIn());
    EXPECT_EQ(p.Files().find("sato-pass-NEW"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(p.tmp.File("Kuralo.ini")).find("sato-pass"), std::string::npos);
}

// A server on the network that claims to take log-ins without TLS gets
// neither the password nor the session: the program sends them over TLS or
// to this machine only, and says why.
TEST_F(OfficePrograms, TheProgramNeverSendsItsPasswordInClearOverANetwork) {
    QHostAddress own;
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) own = a;
    if (own.isNull()) GTEST_SKIP() << "this machine has no network address besides loopback";
    QTcpServer played;
    ASSERT_TRUE(played.listen(own, 0));
    TempFolder folder;
    WriteFileAtomic(folder.File("Kuralo.ini"), "[NetWork]\r\nServer=" + own.toString().toStdString() +
                                                   "\r\nPort=" + std::to_string(played.serverPort()) + "\r\nUser=sato\r\n");
    TProgram program(folder.Path());
    program.Session().Sync().Account().SetPassword("sato-pass-22");
    script.Press();
    program.MainWindow().Activate();
    ASSERT_TRUE(WaitUntil([&] { return played.hasPendingConnections(); }));
    QTcpSocket* peer = played.nextPendingConnection();
    ASSERT_TRUE(WaitUntil([&] { return peer->canReadLine(); }));
    peer->readLine();
    peer->write("HELLO 2 e1\nLOGIN optional secure\nW 0 0\nY 0\n");
    ASSERT_TRUE(WaitUntil([&] { return script.Pending() == 0; }));
    EXPECT_TRUE(script.Texts().front().contains("暗号化されていないため、パスワードを送りませんでした")) << script.Texts().front().toStdString();
    // What it sends next comes after anything it sent before.
    ASSERT_TRUE(program.Session().Sync().AskHistory(5));
    QByteArray heard;
    ASSERT_TRUE(WaitUntil([&] {
        heard += peer->readAll();
        return heard.contains("H 5\n");
    }));
    EXPECT_FALSE(heard.contains("AUTH"));
    EXPECT_FALSE(heard.contains("sato-pass"));
}

}  // namespace
