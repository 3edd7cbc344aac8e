// The modal message functions the launcher talks to the user with. Core code
// calls these free functions; they dispatch to the one installed dialog
// service: the Qt dialogs in the program, a scripted service in tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace quilo {

// Task-dialog icons.
enum TaskIcon { IconNone = 0, IconWarning = 1, IconQuestion = 2, IconError = 3, IconInformation = 4 };

// Windows dialog-result numbers.
enum DialogResult {
    IdOk = 1, IdCancel = 2, IdAbort = 3, IdRetry = 4, IdIgnore = 5, IdYes = 6, IdNo = 7,
    IdTryAgain = 10, IdContinue = 11
};

// Button set bits of AskWithCheckBox.
enum TaskButtons { BtnYes = 1, BtnNo = 2, BtnOk = 4, BtnCancel = 8, BtnRetry = 32 };

// What one task dialog shows.
struct TaskDialogSpec {
    std::string title;
    std::string instruction;
    std::string content;
    int icon = IconNone;
    int buttons = BtnOk;       // TaskButtons bits
    int defaultButton = 0;     // a DialogResult, 0 for the first button
    std::string checkBoxText;  // empty: no check box
};

struct TaskDialogAnswer {
    int button = IdCancel;  // the pressed button's DialogResult
    bool checked = false;
};

// The download progress window as the flows see it: what is downloaded, how
// far it got, whether the user holds it (Pause) and whether the user asked
// to stop. The window answers its buttons from the event loop; the download
// reads Paused and Cancelled as it goes.
class ProgressDialog {
public:
    virtual ~ProgressDialog() = default;
    // Title of what is downloaded, its file name and the expected bytes.
    virtual void InitProgress(const std::string& title, const std::string& fileName,
                              std::uint32_t total) = 0;
    // The red-to-maroon look of a download.
    virtual void SetDownloadColours() = 0;
    // Shows the window without making it modal.
    virtual void Show() = 0;
    // Bytes so far.
    virtual void SetPosition(std::uint32_t bytes) = 0;
    virtual bool Cancelled() const = 0;
    // Whether the user holds the download (Pause pressed, Resume not yet).
    virtual bool Paused() const { return false; }
};

class DialogService {
public:
    virtual ~DialogService() = default;
    // The plain message box with the application title, OK and the information icon.
    virtual void InfoBox(const std::string& text) = 0;
    virtual TaskDialogAnswer ShowTaskDialog(const TaskDialogSpec& spec) = 0;
    // Lets the interface handle what is pending (repaints, input).
    virtual void ProcessMessages() = 0;
    // A new progress window, not yet shown.
    virtual std::unique_ptr<ProgressDialog> CreateProgressDialog() = 0;
    // The saved-message viewer, modal: target is a folder (ending in the
    // separator) or the path of one ".rtf" message shown first.
    virtual void ViewMessages(const std::string& target) = 0;
    // A text file in the text viewer over the main window, modal.
    virtual void ViewTextFile(const std::string& title, const std::string& path) = 0;
};

// Installs the service the functions below use (null: none; they then answer Cancel).
void SetDialogService(DialogService* service);
DialogService* TheDialogService();

// The program is ending: its main window was closed while a flow was
// running. The flow unwinds without showing anything more: every box below
// answers Cancel unseen, the viewers do not open and no progress window is
// made. Set back to false by a test's next window.
void SetProgramEnding(bool ending);
bool ProgramEnding();

// The application title the boxes carry.
inline constexpr const char* kApplicationTitle = "Quillon Start Program";

void InfoBox(const std::string& text);
bool ShowTaskMessage(const std::string& title, const std::string& instruction,
                     const std::string& content, int icon, const std::string& checkBoxText);
void ShowInstruction(const std::string& text);
void ShowTitled(const std::string& title, const std::string& text);
int TaskMessageBox(void* owner, const std::string& text, const std::string& caption, unsigned flags);
int AskWithCheckBox(const std::string& title, const std::string& instruction,
                    const std::string& content, int icon, int defaultButton, int buttons,
                    const std::string& checkBoxText);
void ProcessMessages();
// The error report of the application's general error handling: the
// message, logged first ("Error reported: <message>"), then in a box with
// the application title.
void ReportError(const std::string& message);
void ViewMessages(const std::string& target);
void ViewTextFile(const std::string& title, const std::string& path);

// The one progress window of the process. Creating a second while the first
// lives gives null; the window is released when the holder goes.
class ProgressWindow {
public:
    ProgressWindow();
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;
    ProgressDialog* get() const { return dialog_.get(); }
    ProgressDialog* operator->() const { return dialog_.get(); }
    explicit operator bool() const { return dialog_ != nullptr; }
    // Releases the window now (the holder stays empty).
    void reset();

private:
    std::unique_ptr<ProgressDialog> dialog_;
};
// True while a progress window exists.
bool ProgressWindowOpen();

}  // namespace quilo
