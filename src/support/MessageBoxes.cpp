// The message functions, dispatched to the installed dialog service.
#include "support/MessageBoxes.h"

#include "support/uLogging.h"

namespace quilo {
namespace {
// Only the pointer is held here; whoever installs the service keeps it alive while it is
// installed.
DialogService* g_service = nullptr;
bool g_ending = false;

// The service to show something with: none once the program is ending.
DialogService* Showing() { return g_ending ? nullptr : g_service; }

TaskDialogAnswer Show(const TaskDialogSpec& spec) {
    DialogService* service = Showing();
    // With no service, or once the program is ending, nothing is shown and the answer is Cancel,
    // unchecked.
    if (!service) return TaskDialogAnswer{IdCancel, false};
    return service->ShowTaskDialog(spec);
}
}  // namespace

void SetDialogService(DialogService* service) { g_service = service; }
DialogService* TheDialogService() { return g_service; }

void SetProgramEnding(bool ending) { g_ending = ending; }
bool ProgramEnding() { return g_ending; }

void InfoBox(const std::string& text) {
    if (DialogService* service = Showing()) service->InfoBox(text);
}

bool ShowTaskMessage(const std::string& title, const std::string& instruction,
                     const std::string& content, int icon, const std::string& checkBoxText) {
    TaskDialogSpec spec;
    spec.title = title;
    spec.instruction = instruction;
    spec.content = content;
    spec.icon = icon;
    spec.buttons = BtnOk;
    spec.checkBoxText = checkBoxText;
    TaskDialogAnswer a = Show(spec);
    // The check box state counts only when a check box was asked for.
    return !checkBoxText.empty() && a.checked;
}

void ShowInstruction(const std::string& text) {
    ShowTaskMessage("", text, "", IconInformation, "");
}

void ShowTitled(const std::string& title, const std::string& text) {
    ShowTaskMessage(title, text, "", IconInformation, "");
}

int TaskMessageBox(void* /*owner*/, const std::string& text, const std::string& caption,
                   unsigned flags) {
    TaskDialogSpec spec;
    spec.title = caption;
    spec.instruction = text;
    // The high nibble holds the icon bits of the Windows MessageBox flags. Example: flags 0x24
    // give the question icon with Yes and No.
    switch (flags & 0xF0) {
        case 0x10: spec.icon = IconError; break;
        case 0x20: spec.icon = IconQuestion; break;
        case 0x30: spec.icon = IconWarning; break;
        case 0x40: spec.icon = IconInformation; break;
        default: spec.icon = IconNone; break;
    }
    // Other button codes, such as 2 or 5, fall back to a single OK.
    switch (flags & 0x0F) {
        case 1: spec.buttons = BtnOk | BtnCancel; break;
        case 3: spec.buttons = BtnYes | BtnNo | BtnCancel; break;
        case 4: spec.buttons = BtnYes | BtnNo; break;
        default: spec.buttons = BtnOk; break;
    }
    return Show(spec).button;
}

int AskWithCheckBox(const std::string& title, const std::string& instruction,
                    const std::string& content, int icon, int defaultButton, int buttons,
                    const std::string& checkBoxText) {
    TaskDialogSpec spec;
    spec.title = title;
    spec.instruction = instruction;
    spec.content = content;
    spec.icon = icon;
    spec.defaultButton = defaultButton;
    spec.buttons = buttons;
    // An empty text means the default wording, so this dialog always shows a check box.
    spec.checkBoxText = checkBoxText.empty() ? "Don't show this message again\n " : checkBoxText;
    TaskDialogAnswer a = Show(spec);
    // The check state is carried in the sign. Example: Yes with the box ticked returns -6, so
    // callers test the sign and take the absolute value for the button.
    return a.checked ? -a.button : a.button;
}

void ProcessMessages() {
    // Uses the service even while the program is ending, so pending events are still handled then.
    if (g_service) g_service->ProcessMessages();
}

void ReportError(const std::string& message) {
    // Logged first: the log has the error while its box is up, and keeps
    // it when the program is ended meanwhile.
    LogFmt("Error reported: %s", {message});
    InfoBox(message);
}

void ViewMessages(const std::string& target) {
    if (DialogService* service = Showing()) service->ViewMessages(target);
}

void ViewTextFile(const std::string& title, const std::string& path) {
    if (DialogService* service = Showing()) service->ViewTextFile(title, path);
}

namespace {
bool g_progressOpen = false;
}

ProgressWindow::ProgressWindow() {
    // A second holder, or one made with no service or while ending, stays empty and never touches
    // the flag.
    if (g_progressOpen || !Showing()) return;
    dialog_ = g_service->CreateProgressDialog();
    // A service that returns no dialog leaves the flag false.
    g_progressOpen = dialog_ != nullptr;
}

ProgressWindow::~ProgressWindow() { reset(); }

void ProgressWindow::reset() {
    // An empty holder returns here, so it cannot clear the flag that another holder set.
    if (!dialog_) return;
    dialog_.reset();
    g_progressOpen = false;
}

bool ProgressWindowOpen() { return g_progressOpen; }

}  // namespace quilo
