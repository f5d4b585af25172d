// The main window's schedule: its store (read by the three calendars, shown
// by ListBox1), the list commands' handlers and the server link's handlers.
#include <QCheckBox>
#include <QDir>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include <ctime>

#include "app/Form1.h"
#include "app/Program.h"
#include "calendar/CalEx.h"
#include "net/SyncProtocol.h"
#include "platform/widgets/Dialogs.h"
#include "platform/base/DateTime.h"
#include "platform/base/Exception.h"
#include "platform/widgets/IconTray.h"
#include "platform/base/Files.h"
#include "platform/widgets/ProListBox.h"
#include "platform/widgets/SjisQt.h"
#include "platform/base/Sjis.h"
#include "net/TCPClient.h"
#include "platform/widgets/Toolbar97.h"
#include "schedule/EntryLine.h"
#include "schedule/Export.h"
#include "schedule/Form2.h"
#include "schedule/Import.h"
#include "schedule/ImportDialog.h"
#include "schedule/MonthPrint.h"
#include "settings/Form5.h"

namespace {

const char* const kScheduleFile = "yotei.dat";

}  // namespace

void TForm1::ConnectStore() {
    for (TCustomCalendarEx* c : {static_cast<TCustomCalendarEx*>(MonthlyCalendar1),
                                 static_cast<TCustomCalendarEx*>(WeeklyCalendar1),
                                 static_cast<TCustomCalendarEx*>(DailyCalendar1)})
        c->SetSharedSpecialDays(&FStore.Rules());
    ListBox1->SetLines(&FStore);
    FStore.OnChange = [this](const TScheduleChange& change) { ScheduleChanged(change); };
    TodayTimer = new QTimer(this);
    TodayTimer->setObjectName(QStringLiteral("TodayTimer"));
    TodayTimer->setSingleShot(true);
    TodayTimer->setTimerType(Qt::PreciseTimer);
    connect(TodayTimer, &QTimer::timeout, this, &TForm1::UpdateTodayHint);
    // The fortune is the day's: a new day brings its own.
    connect(TodayTimer, &QTimer::timeout, this, [this] {
        if (Activated()) Panel9->SetCaption(QString::fromStdString(Fortune1.DrawWord()));
    });
    UpdateTodayHint();
}

void TForm1::ScheduleChanged(const TScheduleChange& change) {
    MonthlyCalendar1->SpecialDaysChanged();
    WeeklyCalendar1->SpecialDaysChanged();
    DailyCalendar1->SpecialDaysChanged();
    switch (change.Kind) {
    case TScheduleChange::Reset:
        ListBox1->LinesReset();
        break;
    case TScheduleChange::ListInserted:
        ListBox1->LineInserted(change.ListPosition);
        break;
    case TScheduleChange::ListRemoved:
        ListBox1->LineRemoved(change.ListPosition);
        break;
    case TScheduleChange::RulesOnly:
        break;
    }
    UpdateTodayHint();
}

int TForm1::FirstListLineOfDay(int32_t year, int month, int day) const {
    // The date alone, without the empty text's brackets; the list is in
    // CompareText order.
    std::string date = ListLineOf(MakeEntryLine(year, month, day, "")).value_or(std::string("[]"));
    date.resize(date.size() - 2);
    int low = 0, high = FStore.ListCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (CompareText(FStore.ListLine(middle), date) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

QString TForm1::TodayHint() const {
    // A hint is a glance, not the list: a long day ends with a count.
    constexpr int kMostShown = 10;
    int year = 0, month = 0, day = 0;
    DecodeDate(Date(), year, month, day);
    std::string date = ListLineOf(MakeEntryLine(year, month, day, "")).value_or(std::string("[]"));
    date.resize(date.size() - 2);
    QStringList lines;
    lines << QStringLiteral("くらろん！ 今日 %1 の予定").arg(SjisToQString(date));
    int shown = 0, more = 0;
    for (int at = FirstListLineOfDay(year, month, day); at < FStore.ListCount(); ++at) {
        const std::string& line = FStore.ListLine(at);
        if (line.size() < date.size() || !SameText(std::string_view(line).substr(0, date.size()), date)) break;
        if (shown < kMostShown) {
            lines << SjisToQString(line.substr(date.size()));
            ++shown;
        } else {
            ++more;
        }
    }
    if (shown == 0) lines << QStringLiteral("予定はありません");
    if (more > 0) lines << QStringLiteral("ほか %1 件").arg(more);
    return lines.join(QLatin1Char('\n'));
}

void TForm1::UpdateTodayHint() {
    IconTray1->SetHint(TodayHint());
    // Aimed at the next midnight; looked at again within the hour all the
    // same, so that a sleep of the machine or a set clock is caught up soon.
    const TDateTime now = Now();
    const double untilMidnight = (std::floor(now) + 1 - now) * 86400000.0;
    const int wait = static_cast<int>(std::clamp(std::ceil(untilMidnight) + 1, 1.0, 3600000.0));
    TodayTimer->start(wait);
}

namespace {

// A NUL byte in a line is damage (a text editor or a disk fault): the line
// is kept byte for byte, and the user is told where it is.
QString NulLineText(const char* file, int at) {
    if (at < 0) return {};
    return QStringLiteral("%1 の %2 行目に NUL 文字があります（ファイルが壊れているかもしれません）。"
                          "行はそのまま残します。")
        .arg(QString::fromLatin1(file))
        .arg(at + 1);
}

}  // namespace

void TForm1::LoadSchedule() {
    // This runs while the window is being made: what went wrong waits for its activation.
    QStringList problems;
    try {
        if (auto bad = FStore.LoadFromFile(Program().FileName(kScheduleFile)))
            problems << QString::fromStdString(UnreadableLineText(*bad));
        problems << NulLineText(kScheduleFile, FStore.FirstLineWithNul());
    } catch (const Exception& e) {
        problems << QString::fromStdString(e.Message());
    }
    const std::string persons = Program().FileName("User.dat");
    if (FileExists(persons)) {
        try {
            problems << NulLineText("User.dat", FirstLineWithNul(SplitLines(ReadWholeFile(persons))));
        } catch (const Exception&) {
            // The entry dialog reports a person list it cannot read.
        }
    }
    problems.removeAll(QString());
    FLoadError = problems.join(QStringLiteral("\n\n"));
}

void TForm1::AddEntryLine(const std::string& entryLine) { FStore.Add(entryLine); }

bool TForm1::RemoveByListLine(const std::string& listLine, int) { return FStore.RemoveListLine(listLine); }

bool TForm1::RemoveEntryLine(const std::string& entryLine) { return FStore.RemoveEntryLine(entryLine); }

void TForm1::SaveSchedule() { FStore.SaveToFile(Program().FileName(kScheduleFile)); }

bool TForm1::LocalMode() const { return Program().Form5().Values().Local; }

void TForm1::SettingsApplied(const TSettingsValues& values) {
    Panel6->setVisible(values.Tokei);
    MonthlyCalendar1->SetShowRokuyo(values.Rokuyou);
}

// ---- the list commands ----

TListCommands& TForm1::ListCommands() {
    // The entry dialog is made after this window.
    if (!FListCommands) FListCommands = std::make_unique<TListCommands>(FStore, *this, Program().Form2());
    return *FListCommands;
}

void TForm1::ConnectListCommands() {
    MonthlyCalendar1->OnDblClick = [this](QObject*) { MonthlyCalendar1DblClick(); };
    WeeklyCalendar1->OnDblClick = [this](QObject*) { MonthlyCalendar1DblClick(); };
    connect(ListBox1, &TProListBox::lineClicked, this, &TForm1::N1Click);
    connect(ListBox1, &QAbstractItemView::doubleClicked, this, &TForm1::U1Click);
    connect(N1, &QAction::triggered, this, &TForm1::N1Click);
    connect(Delete1, &QAction::triggered, this, &TForm1::Delete1Click);
    connect(U1, &QAction::triggered, this, &TForm1::U1Click);
    connect(Export1, &QAction::triggered, this, [this] { ExportClick(false); });
    connect(Export2, &QAction::triggered, this, [this] { ExportClick(true); });
    connect(Import1, &QAction::triggered, this, &TForm1::Import1Click);
    connect(Print1, &QAction::triggered, this, &TForm1::Print1Click);
    connect(Panel4, &TPanel::doubleClicked, this, &TForm1::Panel4DblClick);
    connect(ToolbarButton974, &QToolButton::clicked, this, &TForm1::ToolbarButton974Click);
    connect(ToolbarButton975, &QToolButton::clicked, this, &TForm1::ToolbarButton975Click);
    connect(ToolbarButton976, &QToolButton::clicked, this, &TForm1::ToolbarButton976Click);
}

void TForm1::MonthlyCalendar1DblClick() { ListCommands().NewEntry(); }
void TForm1::U1Click() { ListCommands().Modify(); }
void TForm1::Delete1Click() { ListCommands().Delete(); }
void TForm1::N1Click() { ListCommands().JumpToSelected(); }

void TForm1::ExportClick(bool iCalendar) {
    QString file = QDir::home().filePath(iCalendar ? QStringLiteral("kuralo.ics") : QStringLiteral("kuralo.csv"));
    if (!PromptSaveFile(file, iCalendar ? QStringLiteral("エクスポート (iCalendar)") : QStringLiteral("エクスポート (CSV)"),
                        iCalendar ? QStringLiteral("iCalendar (*.ics)") : QStringLiteral("CSV (*.csv)"), this))
        return;
    // What the list shows now, also in network mode.
    const auto entries = DatedEntries(FStore);
    try {
        WriteFileAtomic(file.toStdString(),
                        iCalendar ? ScheduleICalendar(entries, std::time(nullptr)) : ScheduleCsv(entries));
    } catch (const Exception& e) {
        MessageDlg(QString::fromStdString(e.Message()), TMsgDlgType::mtError, mbOK);
    }
}

void TForm1::Import1Click() {
    if (!LocalMode() && !ChangesAllowed()) return;
    QString file = QDir::homePath();
    if (!PromptOpenFile(file, QStringLiteral("インポート (iCalendar)"),
                        QStringLiteral("iCalendar (*.ics);;すべてのファイル (*)"), this))
        return;
    TImportPlan plan;
    try {
        plan = PlanImportFile(file.toStdString(), FStore.Lines());
    } catch (const Exception& e) {
        MessageDlg(QStringLiteral("%1 を取り込めません。\n%2").arg(file, QString::fromStdString(e.Message())),
                   TMsgDlgType::mtError, mbOK);
        return;
    }
    const bool local = LocalMode();
    // A server of our kind takes an import as one batch; one of the older
    // kind refuses what a sender sends beyond its burst, so a larger import
    // would come in only in part.
    const std::size_t most = FServerLink.ServerKeepsSchedule() ? kMaxBatch : kImportMostToServer;
    if (!local && plan.Entries.size() > most) {
        MessageDlg(QStringLiteral("%1 件の予定があります。サーバーには一度に %2 件までしか送れません。\n"
                                  "ファイルを分けて取り込んでください。")
                       .arg(plan.Entries.size())
                       .arg(most),
                   TMsgDlgType::mtWarning, mbOK);
        return;
    }
    TImportDialog preview(plan, !local, this);
    if (ShowModal(preview) != QDialog::Accepted || plan.Entries.empty()) return;
    if (local) {
        // One change and one write for the whole file.
        std::vector<std::string> lines = FStore.Lines();
        for (const TImportEntry& e : plan.Entries) lines.push_back(e.Line);
        FStore.Assign(std::move(lines));
        SaveSchedule();
        ShowStatus(std::to_string(plan.Entries.size()) + " 件の予定を取り込みました");
    } else {
        // As the entry dialog adds: what the server sends back brings each into the store.
        if (!ChangesAllowed()) return;
        std::vector<std::string> lines;
        for (const TImportEntry& e : plan.Entries) lines.push_back(e.Line);
        FServerLink.SendAdds(lines);
        ShowStatus(std::to_string(plan.Entries.size()) + " 件の予定をサーバーに送りました");
    }
}

void TForm1::Print1Click() {
    PrintMonth(MonthlyCalendar1->Year(), MonthlyCalendar1->Month(), Program().Holidays(), DatedEntries(FStore), this);
}

void TForm1::Panel4DblClick() {
    if (!Panel1->isHidden()) {
        Panel1->hide();
        Panel2->hide();
        Panel6->hide();
    } else {
        Panel1->show();
        Panel2->show();
        Panel6->setVisible(Program().Form5().Values().Tokei);
    }
}

int TForm1::SelectedLine() const { return ListBox1->ItemIndex(); }
int32_t TForm1::ShownDay() const { return MonthlyCalendar1->JuliusDay(); }

void TForm1::ShowDay(int32_t julius) {
    // From a line of the list: the list stays where the user picked it.
    FKeepListScroll = true;
    MonthlyCalendar1->SetJuliusDay(julius);
    FollowMonthView();
    FKeepListScroll = false;
}

void TForm1::ScrollListToShownDay() {
    if (FKeepListScroll) return;
    // The first list line of the day or after it.
    ListBox1->ScrollToTop(FirstListLineOfDay(MonthlyCalendar1->Year(), MonthlyCalendar1->Month(),
                                             MonthlyCalendar1->Day()));
}

void TForm1::SendDelete(int position, const std::string& entryLine) { FServerLink.SendDelete(position, entryLine); }

bool TForm1::ChangesAllowed() {
    if (LocalMode() || FServerLink.CanChange()) return true;
    // Nothing is kept to be sent later: the user decides again once it is back.
    MessageDlg(QStringLiteral("サーバーに接続していないため、予定の入力・修正・削除はできません。"
                              "再接続するまでお待ちください。"),
               TMsgDlgType::mtWarning, mbOK);
    return false;
}

void TForm1::KeepBackup() {
    const std::string file = FProgram.FileName("yotei.dat");
    try {
        if (FileExists(file)) WriteFileAtomic(file + ".bak", ReadWholeFile(file));
    } catch (const Exception& e) {
        ShowErrorBox(QString::fromStdString(e.Message()));
    }
}

// ---- the server link ----

void TForm1::ShowStatus(const std::string& text) { StatusBar1->SetPanelText(0, QString::fromStdString(text)); }

// One box at a time: it opens from the event loop, not inside the socket's
// handler, so the link goes on reading while it is open, and what fails
// meanwhile is counted in the status text instead of opening a box each.
void TForm1::ReceiveFailed(const std::string& message) {
    if (FReceiveFailureShown) {
        ++FReceiveFailuresMore;
        ShowStatus("受信した予定の処理に失敗しました（ほかに " + std::to_string(FReceiveFailuresMore) + " 件）");
        return;
    }
    FReceiveFailureShown = true;
    QTimer::singleShot(0, this, [this, text = QString::fromStdString(message)] {
        ShowErrorBox(text);
        if (FReceiveFailuresMore > 0)
            ShowStatus("受信した予定のうち、ほかに " + std::to_string(FReceiveFailuresMore) + " 件も処理できませんでした。");
        FReceiveFailuresMore = 0;
        FReceiveFailureShown = false;
    });
}

void TForm1::TCPClient1Connect() { FServerLink.Connected(); }

void TForm1::TCPClient1Data(const std::string& data) { FServerLink.Received(data); }

void TForm1::TCPClient1Error(int) {
    // A server of our kind that went away: the link tries again by itself.
    if (FServerLink.ConnectFailed()) return;
    // The new settings take effect at the next start.
    MessageDlg(QStringLiteral("接続が確立されませんでした"), TMsgDlgType::mtError, mbOK);
    ShowModal(FProgram.Form5());
    ShowMessage(QStringLiteral("設定反映のために一度終了します。"));
    close();
}

void TForm1::TCPClient1Close() {
    // What the server sent last is applied first; a server of our kind is
    // waited for.
    if (FServerLink.Closed()) return;
    MessageDlg(QStringLiteral("サーバーエラーです。クローズします"), TMsgDlgType::mtError, mbOK);
    TCPClient1->Close();
    close();
}
