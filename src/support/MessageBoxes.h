// The modal message functions the launcher talks to the user with. Core code
// calls these free functions; they dispatch to the one installed dialog
// service: the Qt dialogs in the program, a scripted service in tests.
#pragma once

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

class DialogService {
public:
    virtual ~DialogService() = default;
    // The plain message box with the application title, OK and the information icon.
    virtual void InfoBox(const std::string& text) = 0;
    virtual TaskDialogAnswer ShowTaskDialog(const TaskDialogSpec& spec) = 0;
    // Lets the interface handle what is pending (repaints, input).
    virtual void ProcessMessages() = 0;
};

// Installs the service the functions below use (null: none; they then answer Cancel).
void SetDialogService(DialogService* service);
DialogService* TheDialogService();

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

}  // namespace quilo
