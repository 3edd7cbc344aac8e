// What the five action panels start, the PDF viewer beside the manuals and
// the FAQ page, all through the platform's shell.
#pragma once

#include <string>

namespace quilo {

class tConfigData;

// Entry tag (0 to 4) of the launch-target table: the DOS monitor, the two
// PDF guides, the history downloader and the maker's web site.
std::string LaunchTarget(int tag);

// The click of an action panel (or its label or image) with the given tag.
// firstParam is the launcher's own first command-line parameter; the history
// downloader is given the store's program folder. A missing program or PDF
// is ignored; an exception is reported in an InfoBox.
void PanelClick(const tConfigData& config, int tag, const std::string& firstParam);

// Opens a PDF with the sumatrapdf.exe beside it; when that viewer cannot be
// run here, the desktop's PDF viewer opens the file instead.
void OpenPdf(const std::string& pdfPath);

// Opens the frequently-asked-questions page on the maker's host (as the
// store names it) in the user's browser.
void OpenFaq(const tConfigData& config);

// Opens the Quick Start Guide at a page with the viewer beside it (or the
// desktop's PDF viewer when that cannot run).
void OpenGuideAtPage(int page);

// Opens dosbox.conf of the program folder in the desktop's text editor;
// nothing happens when the file is missing.
void EditDosboxConf();

// A path as one argument of a Windows-style parameter string: quoted when
// it holds blanks, unchanged otherwise.
std::string QuoteIfNeeded(const std::string& path);

}  // namespace quilo
