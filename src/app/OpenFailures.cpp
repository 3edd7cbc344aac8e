// What the user is told when an open does not come off.
#include "app/OpenFailures.h"

#include <set>

#include "support/MessageBoxes.h"
#include "support/VexFiles.h"
#include "support/VexUtils.h"
#include "support/uLogging.h"

namespace quilo {

namespace {

// The handler's exit statuses (xdg-open's): the file is missing, no
// program is set for it, the program set for it failed.
constexpr int kStatusMissing = 2;
constexpr int kStatusNoHandler = 3;
constexpr int kStatusHandlerFailed = 4;

// The kind only chooses which install advice NothingOpens gives.
enum class Kind { WebPage, Mail, Pdf, Text, Other };

Kind KindOf(const std::string& target) {
    const std::string lower = LowerCase(target);
    if (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 || lower.rfind("www.", 0) == 0)
        return Kind::WebPage;
    if (lower.rfind("mailto:", 0) == 0) return Kind::Mail;
    const std::string name = ExtractFileName(lower);
    // The extension is taken from the last dot of the file name. notes.backup.TXT gives .txt,
    // which is Text; a name with no dot gives an empty extension, which is Other.
    const std::size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    if (ext == ".pdf") return Kind::Pdf;
    if (ext == ".conf" || ext == ".txt" || ext == ".ini" || ext == ".log") return Kind::Text;
    return Kind::Other;
}

// What nothing on this system opens, and what to install.
std::string NothingOpens(const std::string& target) {
    switch (KindOf(target)) {
        case Kind::WebPage:
            return "No web browser is set to open web pages. Install a web browser, or open " + target +
                   " yourself.";
        case Kind::Mail:
            // KindOf returns Mail only for targets that start with the seven characters of
            // mailto:, so substr(7) leaves just the address.
            return "No mail program is set to write mails. Install a mail program, or write to " +
                   target.substr(7) + " yourself.";
        case Kind::Pdf:
            return "No program is set to open PDF files. Install a PDF viewer, or open " + target + " yourself.";
        case Kind::Text:
            return "No program is set to open text files. Install a text editor, or open " + target +
                   " yourself.";
        case Kind::Other:
            break;
    }
    // Kind::Other falls out of the switch to this generic advice.
    return "No program is set to open " + target + ". Install a program that opens such files, or open it yourself.";
}

}  // namespace

std::string OpenFailureText(const OpenFailure& f) {
    switch (f.reason) {
        case OpenFailure::NoOpener:
            return NothingOpens(f.target);
        case OpenFailure::Missing:
            return f.target + " could not be found. Installing Quillon again puts it back.";
        case OpenFailure::CannotStart:
            return f.target + " could not be started. Check that it is there and that it may be run.";
        case OpenFailure::OpenerFailed:
            // The handler's statuses map onto the other texts: 3 gives the same text as NoOpener,
            // 2 the same as Missing, and 4 blames the handler. Any other status is shown as its
            // number.
            if (f.exitStatus == kStatusNoHandler) return NothingOpens(f.target);
            if (f.exitStatus == kStatusMissing)
                return f.target + " could not be found. Installing Quillon again puts it back.";
            if (f.exitStatus == kStatusHandlerFailed)
                return "The program set to open " + f.target +
                       " could not open it. Check that program, or open the file yourself.";
            return f.target + " could not be opened: the desktop's opener ended with status " +
                   std::to_string(f.exitStatus) + ".";
    }
    // This is reached only for a reason value outside the listed ones.
    return f.target + " could not be opened.";
}

// The log line carries no advice. It is written on every report, including those whose box is
// suppressed.
std::string OpenFailureLogText(const OpenFailure& f) {
    switch (f.reason) {
        case OpenFailure::NoOpener: return "Could not open " + f.target + ": no program opens it";
        case OpenFailure::Missing: return "Could not open " + f.target + ": not found";
        case OpenFailure::CannotStart: return "Could not start " + f.target;
        case OpenFailure::OpenerFailed:
            return "Could not open " + f.target + ": the opener ended with status " + std::to_string(f.exitStatus);
    }
    return "Could not open " + f.target;
}

void ReportFailedOpen(const OpenFailure& failure) {
    // The set is shared by all calls and holds each target whose box is being shown.
    static std::set<std::string> showing;
    LogStr(OpenFailureLogText(failure));
    // A second failure for a target whose box is still showing is only logged, so the same message
    // does not stack.
    if (!showing.insert(failure.target).second) return;
    // The destructor removes the target however the function is left, including by exception, so a
    // later failure of that target shows a box again. The reference refers to the failure's own
    // target, which outlives this scope.
    struct Shown {
        const std::string& target;
        ~Shown() { showing.erase(target); }
    } shown{failure.target};
    // When ExtractFileName yields nothing, the full target is used in the heading instead.
    const std::string name = ExtractFileName(failure.target).empty() ? failure.target : ExtractFileName(failure.target);
    ShowTaskMessage(kApplicationTitle, "Could not open " + name, OpenFailureText(failure), IconWarning, "");
}

}  // namespace quilo
