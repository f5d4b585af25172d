#include "schedule/ListCommands.h"

#include <QDialog>
#include <QDir>
#include <QString>

#include "platform/base/DayNumber.h"
#include "platform/base/Exception.h"
#include "platform/widgets/Dialogs.h"
#include "schedule/EntryLine.h"
#include "schedule/EntryDialog.h"
#include "schedule/Import.h"
#include "schedule/ImportDialog.h"
#include "schedule/ScheduleStore.h"

bool TListCommands::Editable() {
    if (FEditor.CanEdit()) return true;
    // Nothing is kept to be sent later: the user decides again once it is back.
    MessageDlg(QStringLiteral("サーバーに接続していないため、予定の入力・修正・削除はできません。"
                              "再接続するまでお待ちください。"),
               TMsgDlgType::mtWarning, mbOK);
    return false;
}

bool TListCommands::Submit(const TScheduleEdit& edit, TScheduleEditor::TOutcome* outcome) {
    const TScheduleEditor::TOutcome done = FEditor.Submit(edit);
    if (outcome) *outcome = done;
    if (done != TScheduleEditor::TOutcome::NotNow) return true;
    Editable();
    return false;
}

void TListCommands::EditInDialog(const std::function<TScheduleEdit(const TEntryDraft&)>& editOf) {
    while (ShowModal(FEntry) == QDialog::Accepted)
        if (Submit(editOf(FEntry.Draft()))) return;
}

void TListCommands::NewEntry() {
    if (!Editable()) return;
    // The list as it stands: the dialog reloads it from User.dat only when
    // it opens, so the first new entry of a run starts with no name.
    FEntry.StartNewEntry(FEntry.FirstPerson(), DateFromDayNumber(FWindow.ShownDay()));
    EditInDialog([](const TEntryDraft& draft) { return TScheduleEdit::Add(draft.EntryLine()); });
}

void TListCommands::Modify() {
    const int position = FWindow.SelectedLine();
    if (position < 0) return;
    if (!Editable()) return;
    const std::string listLine = FEditor.Schedule().ListLine(position);
    // A line that does not read, or whose date is none, stops here, before
    // the dialog opens.
    const TCivilDate date = ListLineDate(listLine);
    const std::string old = EntryLineOfListLine(listLine);
    FEntry.StartModify(ListLineContent(listLine), date);
    // One change: the entry stays in the schedule until the new version takes its place.
    EditInDialog([&old](const TEntryDraft& draft) { return TScheduleEdit::Replace(old, draft.EntryLine()); });
}

void TListCommands::Delete() {
    const int position = FWindow.SelectedLine();
    if (position < 0) return;
    if (!Editable()) return;
    Submit(TScheduleEdit::Remove(EntryLineOfListLine(FEditor.Schedule().ListLine(position))));
}

void TListCommands::Import() {
    if (!Editable()) return;
    QWidget* parent = FWindow.DialogParent();
    QString file = QDir::homePath();
    if (!PromptOpenFile(file, QStringLiteral("インポート (iCalendar)"),
                        QStringLiteral("iCalendar (*.ics);;すべてのファイル (*)"), parent))
        return;
    TImportPlan plan;
    try {
        plan = PlanImportFile(file.toStdString(), FEditor.Schedule().Lines());
    } catch (const Exception& e) {
        MessageDlg(QStringLiteral("%1 を取り込めません。\n%2").arg(file, QString::fromStdString(e.Message())),
                   TMsgDlgType::mtError, mbOK);
        return;
    }
    const std::size_t most = FEditor.MostAddedAtOnce();
    if (plan.Entries.size() > most) {
        MessageDlg(QStringLiteral("%1 件の予定があります。サーバーには一度に %2 件までしか送れません。\n"
                                  "ファイルを分けて取り込んでください。")
                       .arg(plan.Entries.size())
                       .arg(most),
                   TMsgDlgType::mtWarning, mbOK);
        return;
    }
    TImportDialog preview(plan, !FEditor.Local(), parent);
    if (ShowModal(preview) != QDialog::Accepted || plan.Entries.empty()) return;
    std::vector<std::string> lines;
    for (const TImportEntry& e : plan.Entries) lines.push_back(e.Line);
    // Local work: one change and one write for the whole file. Network: what
    // the server sends back brings each into the store. Either way one step
    // to undo.
    TScheduleEditor::TOutcome outcome;
    if (!Submit(TScheduleEdit::AddAll(std::move(lines)), &outcome)) return;
    if (outcome == TScheduleEditor::TOutcome::Sent)
        FWindow.ShowStatus(QStringLiteral("%1 件の予定をサーバーに送りました").arg(plan.Entries.size()));
}

void TListCommands::Undo() { TakeStep(true); }

void TListCommands::Redo() { TakeStep(false); }

void TListCommands::TakeStep(bool undo) {
    if (!(undo ? FEditor.CanUndo() : FEditor.CanRedo())) {
        FWindow.ShowStatus(undo ? QStringLiteral("元に戻す操作はありません。") : QStringLiteral("やり直す操作はありません。"));
        return;
    }
    if (!Editable()) return;
    const TScheduleEditor::TUndoOutcome done = undo ? FEditor.Undo() : FEditor.Redo();
    if (!done.Refusal.empty())
        MessageDlg(QString::fromStdString(done.Refusal), TMsgDlgType::mtWarning, mbOK);
    else if (done.Outcome == TScheduleEditor::TOutcome::NotNow)
        Editable();
}

void TListCommands::JumpToSelected() {
    const int position = FWindow.SelectedLine();
    if (position < 0) return;
    const TCivilDate date = ListLineDate(FEditor.Schedule().ListLine(position));
    FWindow.ShowDay(DayNumberFromDate(date));
}
