// The launch actions of the main window's panels.
#include "app/LaunchActions.h"

#include <exception>

#include "config/ConfigData.h"
#include "config/MakerSite.h"
#include "platform/Platform.h"
#include "support/MessageBoxes.h"
#include "support/VexFiles.h"

namespace quilo {

namespace {
// Fills a request with show set to 1 and returns what the platform's ShellExecute reports. OpenPdf
// and OpenGuideAtPage treat false as the cue to fall back to the desktop's opener.
bool Shell(const std::string& verb, const std::string& file, const std::string& params) {
    ShellRequest r;
    r.verb = verb;
    r.file = file;
    r.params = params;
    r.show = 1;
    return ThePlatform().ShellExecute(r);
}
}  // namespace

// Tags 0 to 3 give paths relative to the program folder. Tag 4 gives the web site. Any other tag
// gives an empty string, which PanelClick takes as nothing to start.
std::string LaunchTarget(int tag) {
    switch (tag) {
        case 0: return "mbdosmon.exe";
        case 1: return std::string("manuals") + kPathSep + "quiloguide.pdf";
        case 2: return std::string("manuals") + kPathSep + "quilo.pdf";
        case 3: return "mbhhttp.exe";
        case 4: return kMakerWebSite;
        default: return "";
    }
}

std::string QuoteIfNeeded(const std::string& path) {
    // Only a space or a tab causes quoting, so a path without blanks is returned exactly as given.
    if (path.find_first_of(" \t") == std::string::npos) return path;
    // A run of backslashes before the closing quote would escape it: double them.
    std::size_t trailing = 0;
    while (trailing < path.size() && path[path.size() - 1 - trailing] == '\\') ++trailing;
    return "\"" + path + std::string(trailing, '\\') + "\"";
}

void PanelClick(const tConfigData& config, int tag, const std::string& firstParam) {
    std::string target;
    // target is declared outside the try so that the error box can name it.
    try {
        std::string params;
        // Only the DOS monitor takes parameters: with firstParam "x" it gets "1 x".
        if (tag == 0) params = "1 " + firstParam;
        target = LaunchTarget(tag);
        if (target.empty()) return;
        // Only the file targets are joined to the program folder and checked for existence; the
        // web site goes to the shell as it is.
        if (tag < 4) {
            target = ExeFolder() + target;
            if (!FileExists(target)) {
                ThePlatform().ReportOpenFailure({OpenFailure::Missing, target, 0});
                return;
            }
            // The history downloader is given the store's program folder, quoted when it holds
            // blanks.
            if (tag == 3) params = QuoteIfNeeded(config.FExeFolder);
        }
        // The two guides go through OpenPdf, so the viewer beside them is tried before the
        // desktop's one.
        if (tag == 1 || tag == 2)
            OpenPdf(target);
        else
            Shell("", target, params);
    } catch (const std::exception&) {
        InfoBox("Error occurred when trying to start " + target);
    }
}

void OpenPdf(const std::string& pdfPath) {
    std::string viewer = ExtractFilePath(pdfPath) + "sumatrapdf.exe";
    // When the bundled viewer cannot be started, the PDF itself is opened with the open verb.
    if (!Shell("", viewer, QuoteIfNeeded(pdfPath))) Shell("open", pdfPath, "");
}

void OpenGuideAtPage(int page) {
    std::string folder = ExeFolder();
    std::string guide = folder + LaunchTarget(1);
    std::string viewer = folder + "manuals" + kPathSep + "sumatrapdf.exe";
    // Page 12, for example, gives the guide's quoted path followed by -page 12. The fallback opens
    // the guide without the page.
    if (!Shell("", viewer, QuoteIfNeeded(guide) + " -page " + std::to_string(page)))
        Shell("open", guide, "");
}

void EditDosboxConf() {
    std::string path = ExeFolder() + "dosbox.conf";
    if (!FileExists(path)) {
        ThePlatform().ReportOpenFailure({OpenFailure::Missing, path, 0});
        return;
    }
    // Notepad's part is played by the desktop's editor for the file.
    Shell("edit", path, "");
}

void OpenFaq(const tConfigData& config) {
    // There is no fallback here: a failing shell call simply ends the click.
    Shell("", "https://" + MakerHost(config) + kFaqPath, "");
}

}  // namespace quilo
