/*
 * Sends every dialog the program shows (messages, the about box, modal dialogs, and the colour,
 * file, printer and folder choosers) either to the real Qt dialog or, while a TDialogScript is
 * alive, to that script. A TDialogScript installs itself in one static slot when constructed and
 * puts the previous one back when destroyed, so scripts nest and must end in reverse order. Each
 * entry point fills a TDialogRequest with its kind and inputs. The script answers with its first
 * queued step when the kinds match, and otherwise with cancel or the escape button. Every request,
 * answered or not, is logged for Texts.
 */
#include "platform/widgets/Dialogs.h"

#include "platform/widgets/Controls.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include "platform/base/Files.h"

namespace {

// The one installed script, read by every entry point here; null while no script is alive.
TDialogScript*& Installed() {
    static TDialogScript* script = nullptr;
    return script;
}

// The button a closed box or an unscripted answer stands for.
int EscapeResult(TMsgDlgButtons buttons) {
    // Checked in this order, so mbYes | mbNo gives mrNo and mbRetry | mbCancel gives mrCancel; a
    // set with none of these four gives mrOk.
    if (buttons & mbCancel) return mrCancel;
    if (buttons & mbNo) return mrNo;
    if (buttons & mbAbort) return mrAbort;
    if (buttons & mbIgnore) return mrIgnore;
    return mrOk;
}

// May be null when no window of the program is active; the dialog then has no parent.
QWidget* DefaultOwner() { return QApplication::activeWindow(); }

QString TitleFor(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtWarning: return QStringLiteral("警告");
    case TMsgDlgType::mtError: return QStringLiteral("エラー");
    case TMsgDlgType::mtInformation: return QStringLiteral("情報");
    case TMsgDlgType::mtConfirmation: return QStringLiteral("確認");
    case TMsgDlgType::mtCustom: break;
    }
    // mtCustom, as ShowMessage uses it, is titled with the application's display name.
    return QApplication::applicationDisplayName();
}

int RunMessageBox(const QString& title, const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) {
    QMessageBox box(DefaultOwner());
    // One Japanese face for the whole text: with the system's face, marks such
    // as "<" next to kana come from one font here and another there.
    box.setFont(GothicFont(12));
    box.setWindowTitle(title);
    // Messages quote entries, names and the server's words: never HTML.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (type) {
    case TMsgDlgType::mtWarning: box.setIcon(QMessageBox::Warning); break;
    case TMsgDlgType::mtError: box.setIcon(QMessageBox::Critical); break;
    case TMsgDlgType::mtInformation: box.setIcon(QMessageBox::Information); break;
    case TMsgDlgType::mtConfirmation: box.setIcon(QMessageBox::Question); break;
    case TMsgDlgType::mtCustom: box.setIcon(QMessageBox::NoIcon); break;
    }
    struct Def {
        TMsgDlgBtn Btn;
        const char* Caption;
        QMessageBox::ButtonRole Role;
        int Result;
    };
    static const Def defs[] = {
        {mbYes, "はい(&Y)", QMessageBox::YesRole, mrYes},
        {mbNo, "いいえ(&N)", QMessageBox::NoRole, mrNo},
        {mbOK, "OK", QMessageBox::AcceptRole, mrOk},
        {mbCancel, "キャンセル", QMessageBox::RejectRole, mrCancel},
        {mbAbort, "中止(&A)", QMessageBox::RejectRole, mrAbort},
        {mbRetry, "再試行(&R)", QMessageBox::AcceptRole, mrRetry},
        {mbIgnore, "無視(&I)", QMessageBox::AcceptRole, mrIgnore},
    };
    // No buttons at all means a box with OK alone.
    if (buttons == 0) buttons = mbOK;
    std::vector<std::pair<QAbstractButton*, int>> made;
    QAbstractButton* escape = nullptr;
    // The escape button is the made button whose result equals this; when none matches, only the
    // fallback return below yields it.
    int escapeResult = EscapeResult(buttons);
    for (const Def& d : defs) {
        if (!(buttons & d.Btn)) continue;
        QPushButton* b = box.addButton(QString::fromUtf8(d.Caption), d.Role);
        made.emplace_back(b, d.Result);
        // Buttons are added in the table's order, not the caller's, so Yes always comes before No
        // and OK.
        if (d.Result == escapeResult) escape = b;
    }
    // The first button made, in table order, is the default for Enter.
    if (!made.empty()) box.setDefaultButton(static_cast<QPushButton*>(made.front().first));
    if (escape) box.setEscapeButton(escape);
    box.exec();
    // A box closed without a matching button falls through to the escape result.
    for (auto& [button, result] : made)
        if (box.clickedButton() == button) return result;
    return escapeResult;
}

// The real folder chooser. With allowNew a typed path that does not exist yet
// is returned as it stands instead of being refused.
class TFolderChooser : public QFileDialog {
public:
    // Qt's own dialog is used, not the native one, so that accept below is the one that runs.
    TFolderChooser(QWidget* owner, bool allowNew) : QFileDialog(owner), FAllowNew(allowNew) {
        setFileMode(QFileDialog::Directory);
        setOption(QFileDialog::ShowDirsOnly, true);
        setOption(QFileDialog::DontUseNativeDialog, true);
    }
    QString Chosen;

protected:
    // A missing path is accepted through QDialog::accept directly, which skips the file dialog's
    // own check of the path.
    void accept() override {
        QStringList files = selectedFiles();
        if (FAllowNew && !files.isEmpty() && !QFileInfo(files.first()).exists()) {
            Chosen = files.first();
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
        // The file dialog's accept can leave the dialog open, so Chosen is set only once the
        // result really is Accepted.
        if (result() == QDialog::Accepted && !selectedFiles().isEmpty()) Chosen = selectedFiles().first();
    }

private:
    bool FAllowNew;
};

// One turn of the chooser, scripted or real: true with a path, false on cancel.
bool ChooseFolderOnce(QString& path, const QString& start, bool allowNew, QWidget* owner) {
    // The step receives the start folder in r.Folder and may replace it; any answer other than
    // mrOk counts as cancel.
    if (TDialogScript* script = Installed()) {
        TDialogRequest r;
        r.Kind = TDialogKind::Folder;
        r.Folder = start;
        if (script->Answer(r) != mrOk) return false;
        path = r.Folder;
        return true;
    }
    TFolderChooser chooser(owner ? owner : DefaultOwner(), allowNew);
    if (!start.isEmpty()) chooser.setDirectory(start);
    // An accepted dialog that yields no path counts as a cancel.
    if (chooser.exec() != QDialog::Accepted || chooser.Chosen.isEmpty()) return false;
    path = chooser.Chosen;
    return true;
}

}  // namespace

TDialogScript* CurrentDialogScript() { return Installed(); }

void ShowMessage(const QString& text) {
    // mtCustom gives the box no icon, and its title is the application's name.
    MessageDlg(text, TMsgDlgType::mtCustom, mbOK);
}

int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) {
    // Zero is turned into OK before the script sees it, so a scripted answer and the real box
    // agree on the escape result.
    if (buttons == 0) buttons = mbOK;
    if (TDialogScript* script = Installed()) {
        TDialogRequest r;
        r.Kind = TDialogKind::Message;
        r.Text = text;
        r.Type = type;
        r.Buttons = buttons;
        return script->Answer(r);
    }
    return RunMessageBox(TitleFor(type), text, type, buttons);
}

void ShowErrorBox(const QString& text) { MessageDlg(text, TMsgDlgType::mtError, mbOK); }

void ShowAboutBox(QWidget* owner, const QString& text, const QIcon& icon) {
    // Scripted as a plain message request whose answer is ignored; Type and Buttons keep the
    // request's defaults.
    if (TDialogScript* script = Installed()) {
        TDialogRequest r;
        r.Kind = TDialogKind::Message;
        r.Text = text;
        script->Answer(r);
        return;
    }
    QMessageBox box(owner ? owner : DefaultOwner());
    box.setWindowTitle(QStringLiteral("バージョン情報"));
    box.setIconPixmap(icon.pixmap(48, 48));
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

int ShowModal(QDialog& dialog) {
    TDialogScript* script = Installed();
    if (!script) return dialog.exec();
    // Shown for real (not modal) so that its show and activation handling
    // runs; the step then acts as the user would.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    // Events posted by show() are delivered before the step runs, so the step meets the dialog as
    // a user would.
    QCoreApplication::sendPostedEvents();
    TDialogRequest r;
    r.Kind = TDialogKind::Modal;
    r.Text = dialog.windowTitle();
    r.Dialog = &dialog;
    script->Answer(r);
    // A dialog still open after its step is rejected so that it leaves the screen; ShowModal then
    // reports Rejected, whatever the step returned.
    if (dialog.isVisible()) dialog.reject();
    return dialog.result();
}

bool ChooseColor(QColor& color, QWidget* owner) {
    if (TDialogScript* script = Installed()) {
        TDialogRequest r;
        r.Kind = TDialogKind::Color;
        r.Color = color;
        if (script->Answer(r) != mrOk) return false;
        color = r.Color;
        return true;
    }
    // Qt returns an invalid colour when the user cancels.
    QColor chosen = QColorDialog::getColor(color, owner ? owner : DefaultOwner());
    if (!chosen.isValid()) return false;
    color = chosen;
    return true;
}

namespace {

// A file to save or to open: the script's answer in tests, Qt's dialog otherwise.
template <class Ask>
bool PromptFile(TDialogKind kind, QString& fileName, const QString& caption, Ask ask) {
    // r.Folder carries the file name both in and out; an empty answer is a cancel, even when it
    // comes with mrOk.
    if (TDialogScript* script = Installed()) {
        TDialogRequest r;
        r.Kind = kind;
        r.Text = caption;
        r.Folder = fileName;
        if (script->Answer(r) != mrOk || r.Folder.isEmpty()) return false;
        fileName = r.Folder;
        return true;
    }
    // Qt's file dialogs return an empty string on cancel.
    const QString chosen = ask();
    if (chosen.isEmpty()) return false;
    fileName = chosen;
    return true;
}

}  // namespace

bool PromptSaveFile(QString& fileName, const QString& caption, const QString& filter, QWidget* owner) {
    return PromptFile(TDialogKind::SaveFile, fileName, caption, [&] {
        // fileName, the caller's current value, seeds the dialog's starting folder and file.
        return QFileDialog::getSaveFileName(owner ? owner : DefaultOwner(), caption, fileName, filter);
    });
}

bool PromptOpenFile(QString& fileName, const QString& caption, const QString& filter, QWidget* owner) {
    return PromptFile(TDialogKind::OpenFile, fileName, caption, [&] {
        return QFileDialog::getOpenFileName(owner ? owner : DefaultOwner(), caption, fileName, filter);
    });
}

bool ChoosePrinter(QPrinter& printer, const QString& caption, QWidget* owner) {
    if (TDialogScript* script = Installed()) {
        TDialogRequest r;
        r.Kind = TDialogKind::Print;
        r.Text = caption;
        r.Printer = &printer;
        // The step may set up the printer before answering, as PrintToPdf does.
        return script->Answer(r) == mrOk;
    }
    QPrintDialog dialog(&printer, owner ? owner : DefaultOwner());
    dialog.setWindowTitle(caption);
    return dialog.exec() == QDialog::Accepted;
}

bool SelectDirectory(QString& folder, TSelectDirOpts options, QWidget* owner) {
    const bool allowNew = options & sdAllowCreate;
    // Repeats until an acceptable folder comes back or the chooser is cancelled; each refusal
    // reopens the chooser.
    for (;;) {
        QString path;
        if (!ChooseFolderOnce(path, folder, allowNew, owner)) return false;
        // An existing folder is taken whatever the options.
        if (DirectoryExists(path.toStdString())) {
            folder = path;
            return true;
        }
        // Without sdAllowCreate, a path that does not exist only reopens the chooser.
        if (!allowNew) continue;
        // With sdPrompt, any answer but Yes reopens the chooser.
        if ((options & sdPrompt) &&
            MessageDlg(QStringLiteral("指定されたﾃﾞｨﾚｸﾄﾘが存在しません。作成しますか？"),
                       TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
            continue;
        // Without sdPerformCreate nothing is created: with sdAllowCreate alone, a typed path that
        // does not exist is handed back as it stands.
        if ((options & sdPerformCreate) && !ForceDirectories(path.toStdString())) {
            // Back to the chooser rather than handing out a folder that is not there.
            ShowMessage(QStringLiteral("フォルダ %1 を作成できません").arg(path));
            continue;
        }
        folder = path;
        return true;
    }
}

// ---- TDialogScript ----

TDialogScript::TDialogScript() : FPrevious(Installed()) { Installed() = this; }

// The previous script is restored, so scripts must be destroyed in the reverse order of their
// creation.
TDialogScript::~TDialogScript() { Installed() = FPrevious; }

// Steps are consumed from the front, each by the next request of its kind, in the order they were
// queued.
TDialogScript& TDialogScript::Then(TDialogKind kind, Step step) {
    FSteps.push_back({kind, std::move(step)});
    return *this;
}

// Answers the next message box as if this button had been pressed.
TDialogScript& TDialogScript::Press(int modalResult) {
    return Then(TDialogKind::Message, [modalResult](TDialogRequest&) { return modalResult; });
}

// Runs act on the shown dialog; ShowModal reads the dialog's own result rather than this return
// value.
TDialogScript& TDialogScript::Act(std::function<void(QDialog&)> act) {
    return Then(TDialogKind::Modal, [act = std::move(act)](TDialogRequest& r) {
        act(*r.Dialog);
        return r.Dialog->result();
    });
}

TDialogScript& TDialogScript::PickColor(const QColor& color) {
    return Then(TDialogKind::Color, [color](TDialogRequest& r) {
        r.Color = color;
        return int(mrOk);
    });
}

TDialogScript& TDialogScript::CancelColor() {
    return Then(TDialogKind::Color, [](TDialogRequest&) { return int(mrCancel); });
}

TDialogScript& TDialogScript::PickFolder(const QString& folder) {
    return Then(TDialogKind::Folder, [folder](TDialogRequest& r) {
        r.Folder = folder;
        return int(mrOk);
    });
}

TDialogScript& TDialogScript::CancelFolder() {
    return Then(TDialogKind::Folder, [](TDialogRequest&) { return int(mrCancel); });
}

TDialogScript& TDialogScript::PickSaveFile(const QString& fileName) {
    return Then(TDialogKind::SaveFile, [fileName](TDialogRequest& r) {
        r.Folder = fileName;
        return int(mrOk);
    });
}

TDialogScript& TDialogScript::CancelSaveFile() {
    return Then(TDialogKind::SaveFile, [](TDialogRequest&) { return int(mrCancel); });
}

TDialogScript& TDialogScript::PickOpenFile(const QString& fileName) {
    return Then(TDialogKind::OpenFile, [fileName](TDialogRequest& r) {
        r.Folder = fileName;
        return int(mrOk);
    });
}

TDialogScript& TDialogScript::CancelOpenFile() {
    return Then(TDialogKind::OpenFile, [](TDialogRequest&) { return int(mrCancel); });
}

// Sends the printout to a PDF file instead of a real printer.
TDialogScript& TDialogScript::PrintToPdf(const QString& fileName) {
    return Then(TDialogKind::Print, [fileName](TDialogRequest& r) {
        r.Printer->setOutputFormat(QPrinter::PdfFormat);
        r.Printer->setOutputFileName(fileName);
        return int(mrOk);
    });
}

TDialogScript& TDialogScript::CancelPrint() {
    return Then(TDialogKind::Print, [](TDialogRequest&) { return int(mrCancel); });
}

// One entry per logged request, in order, unscripted ones included; requests that set no text,
// such as colour and folder requests, add an empty string.
QStringList TDialogScript::Texts() const {
    QStringList texts;
    for (const TDialogRequest& r : FLog) texts << r.Text;
    return texts;
}

int TDialogScript::Answer(TDialogRequest& request) {
    FLog.push_back(request);
    // A mismatched kind leaves the queued step in place: with a Folder step queued, a message
    // first gets the escape answer, and the folder step waits for the next folder request.
    if (FSteps.empty() || FSteps.front().Kind != request.Kind) {
        Unscripted(request);
        // An unscripted message gets its escape button; any other unscripted kind gets mrCancel,
        // which the callers treat as a cancel.
        return request.Kind == TDialogKind::Message ? EscapeResult(request.Buttons) : int(mrCancel);
    }
    Step step = std::move(FSteps.front().Run);
    FSteps.pop_front();
    return step(request);
}

void TDialogScript::Unscripted(const TDialogRequest& request) {
    // Kept apart from the full log so that a test can check for dialogs it did not expect.
    UnscriptedTexts << request.Text;
}
