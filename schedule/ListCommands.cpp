#include "schedule/ListCommands.h"

#include <QComboBox>
#include <QLineEdit>

#include "calendar/Julius.h"
#include "platform/base/DateTime.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/SjisQt.h"
#include "schedule/EntryLine.h"
#include "schedule/Form2.h"
#include "schedule/ScheduleStore.h"

void TListCommands::NewEntry() {
    if (!FWindow.LocalMode() && !FWindow.ChangesAllowed()) return;
    FEntry.setWindowTitle(QStringLiteral("予定入力"));
    // The list as it stands: the dialog reloads it from User.dat only when
    // it opens, so the first new entry of a run starts with no name.
    FEntry.ComboBox1->setEditText(FEntry.FirstPerson());
    FEntry.Edit1->clear();
    FEntry.SetPickedDate(JuliusToDateTime(FWindow.ShownDay()));
    FEntry.SetNewEntryMode();
    ShowModal(FEntry);
}

void TListCommands::Modify() {
    FEntry.SetModifyMode();
    FEntry.setWindowTitle(QStringLiteral("予定修正"));
    FEntry.ComboBox1->setEditText(QString());
    const int position = FWindow.SelectedLine();
    if (position < 0) return;
    if (!FWindow.LocalMode() && !FWindow.ChangesAllowed()) return;
    const std::string listLine = FStore.ListLine(position);
    // Everything that can fail comes before the entry leaves the store.
    const TListLineDate date = ListLineDate(listLine);
    const double picked = EncodeDate(date.Year, date.Month, date.Day);
    FEntry.Edit1->setText(SjisToQString(ListLineContent(listLine)));
    FEntry.SetPickedDate(picked);
    if (!FWindow.LocalMode() && FWindow.ServerKeepsSchedule()) {
        // The server replaces it in every copy, this one included.
        FEntry.SetReplacing(EntryLineOfListLine(listLine));
    } else {
        FStore.RemoveListLine(listLine);
    }
    ShowModal(FEntry);
}

void TListCommands::Delete() {
    const int position = FWindow.SelectedLine();
    if (position < 0) return;
    if (!FWindow.LocalMode() && !FWindow.ChangesAllowed()) return;
    const std::string listLine = FStore.ListLine(position);
    if (FWindow.LocalMode()) {
        FStore.RemoveListLine(listLine);
        FWindow.SaveSchedule();
    } else {
        // The store changes when the server's echo comes back.
        FWindow.SendDelete(position, EntryLineOfListLine(listLine));
    }
}

void TListCommands::JumpToSelected() {
    const int position = FWindow.SelectedLine();
    if (position < 0) return;
    const TListLineDate date = ListLineDate(FStore.ListLine(position));
    FWindow.ShowDay(DateToJulius(date.Year, static_cast<uint8_t>(date.Month), static_cast<uint8_t>(date.Day)));
}
