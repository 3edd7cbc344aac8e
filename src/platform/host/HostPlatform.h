// The real platform of this machine: XDG folders with environment overrides,
// the desktop's default handlers for documents and URLs, /proc, the
// freedesktop trash and the local clock.
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

#include "platform/Platform.h"

namespace quilo {

class HostPlatform : public Platform {
public:
    std::string ExecutablePath() override;
    std::string ExecutableVersion() override;
    bool IsWow64() override { return true; }  // the DOS product always runs inside DOSBox here
    std::string SpecialFolder(int csidl) override;
    std::string SystemRoot() override;
    bool ShellExecute(const ShellRequest& request) override;
    std::vector<std::string> ProcessImages() override;
    bool ProcessUsesFile(const std::string& path) override;
    bool MoveToTrash(const std::string& path) override;
    Rect DesktopWorkArea() override;
    std::unique_ptr<LockedFile> OpenExclusive(const std::string& path, bool create) override;
    ReplaceResult ReplaceFile(const std::string& path, const std::string& bytes) override;
    bool MakeExecutable(const std::string& path) override;
    std::unique_ptr<PrivateFolder> MakePrivateFolder() override;
    TimePoint Now() override;
    DateTime ToLocal(TimePoint t) override;
    std::string ShortDate(const DateTime& local) override;
    char ThousandsSeparator() override;
    std::string TimeDesignator(bool pm) override;
    std::uint64_t HeapUsage() override;
    void Sleep(int milliseconds) override;
    void* LoadSharedLibrary(const std::string& name) override;
    void* SharedLibrarySymbol(void* library, const char* name) override;
    void UnloadSharedLibrary(void* library) override;
    // On the window's thread the event loop keeps turning while it waits.
    void WaitForWorker(const std::function<bool()>& step, int tickMs) override;
    void WakeWaiter() override;
};

// A locale's digit-group separator as the Windows-1252 byte the launcher's
// texts use: the code page's own byte for a character it has (0xA0 for the
// no-break space), 0xA0 as well for the narrow and the figure no-break
// space, and '\0' (no grouping) for any other character or for none.
char AnsiGroupSeparator(const QString& separator);
// A locale's AM or PM designator as Windows-1252 text; "AM" or "PM" when it
// is empty or the code page cannot write it.
std::string AnsiTimeDesignator(const QString& designator, bool pm);
// The locale's short date of date as Windows-1252 text. Where the code page
// cannot hold the locale's text (Arabic-Indic digits, direction marks), the
// same short date with Latin digits; where even that fails (month names in
// another script), the ISO form, never text the window cannot show.
std::string AnsiShortDate(const QLocale& locale, const QDate& date);

// Whether a file can be started as a program here: an executable native
// binary or script, or a Windows image when wine is installed.
bool IsRunnableProgram(const std::string& path);

}  // namespace quilo
