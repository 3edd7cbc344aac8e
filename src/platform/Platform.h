// The one seam between the launcher's logic and the operating system.
//
// Core code reaches the machine only through the process-wide Platform
// instance: folders, the shell, processes, the trash, the desktop's work
// area, the clock and the heap figure. The program installs the host
// implementation; tests install a platform rooted in a temporary folder with
// a settable clock and a recorded shell.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quilo {

using TimePoint = std::chrono::system_clock::time_point;

// A broken-down local or UTC date and time.
struct DateTime {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
};

// One start through the shell, as ShellExecuteA takes it.
struct ShellRequest {
    std::string verb;    // empty: the file's default action
    std::string file;    // program, document or URL
    std::string params;  // a Windows-style parameter string
    // The program's arguments, each one element as it is, never split or
    // unquoted; when given, params is not used to start the program (it
    // remains the readable form for logs).
    std::vector<std::string> args;
    std::string dir;     // working folder; empty for none
    int show = 1;        // SW_SHOWNORMAL
};

// A start that did not come off: what was to be opened, and why not.
struct OpenFailure {
    enum Reason {
        NoOpener,       // nothing on this system opens it (no handler on PATH)
        OpenerFailed,   // the desktop's handler ran and gave up (its exit status)
        Missing,        // the file to open is not there
        CannotStart,    // the program is there but could not be started
    } reason = NoOpener;
    std::string target;  // the file, program or address
    int exitStatus = 0;  // OpenerFailed: the handler's exit status
};

// A file held open with an exclusive lock for the time of one operation.
class LockedFile {
public:
    virtual ~LockedFile() = default;
    // Appends the bytes at the end of the file; false when not all were written.
    virtual bool Append(const std::string& bytes) = 0;
};

// A folder of the user's own, made new for one file that is checked and
// then started from there (an upgrade's installer): made with mkdtemp, mode
// 0700 and owned by the user, in a parent that no other user can change.
// Nobody else can add, swap or change anything in it, so the file read back
// and checked here is the file that is started from here.
class PrivateFolder {
public:
    // Removes the saved file and the folder, unless Keep was called.
    virtual ~PrivateFolder() = default;
    // The folder with a trailing separator.
    virtual const std::string& Path() const = 0;
    // Saves the bytes as a new file of that plain name in the folder, for
    // the user alone to read and run (0700): never over an existing name,
    // never through a link. False when not all bytes were written. Once.
    virtual bool Save(const std::string& name, const std::string& bytes) = 0;
    // The saved file's content, read through a descriptor opened on the
    // saved file and checked to be that very file (its device and inode);
    // the descriptor stays open. False when it cannot be read so.
    virtual bool ReadBack(std::string& bytes) = 0;
    // Whether the saved file's name still names the file ReadBack read (a
    // regular file, not a link, the same device and inode).
    virtual bool Intact() = 0;
    // Leaves the folder and its file in place (the program started from
    // there reads itself as it runs).
    virtual void Keep() = 0;
};

// The outcome of replacing a file's whole content.
struct ReplaceResult {
    enum Status { Done, CannotCreate, ShortWrite, CannotReplace } status = Done;
    int error = 0;  // the system's error number when not Done
    bool ok() const { return status == Done; }
};

class Platform {
public:
    virtual ~Platform() = default;

    // Full path of the running executable, as the system reports it.
    virtual std::string ExecutablePath() = 0;
    // The running program's four-part version, "major.minor.release.build".
    virtual std::string ExecutableVersion() = 0;
    // True where the DOS product runs inside DOSBox.
    virtual bool IsWow64() = 0;
    // Folder for a CSIDL number (0 desktop, 38 program files, 46 common
    // documents) without a trailing separator; empty when unknown.
    virtual std::string SpecialFolder(int csidl) = 0;
    // The system drive root with its trailing separator.
    virtual std::string SystemRoot() = 0;

    // Starts a program, document or URL without waiting. True when it was
    // handed on to something that runs it; the launcher rarely looks. A
    // document or address that cannot be opened (no handler, a handler that
    // gives up, a missing file) and a program that cannot be started are
    // reported to the open-failure handler, the handler's verdict later on
    // the calling thread (the start itself never waits for it).
    virtual bool ShellExecute(const ShellRequest& request) = 0;

    // Who hears of starts that did not come off (the program: a box and a
    // log line); none by default.
    void SetOpenFailureHandler(std::function<void(const OpenFailure&)> handler) {
        openFailureHandler_ = std::move(handler);
    }
    // Tells the handler, when there is one, of a start that did not come off.
    void ReportOpenFailure(const OpenFailure& failure) {
        if (openFailureHandler_) openFailureHandler_(failure);
    }
    // Executable paths (and first arguments) of the running processes.
    virtual std::vector<std::string> ProcessImages() = 0;
    // True when another running process uses the file: runs it as its
    // program, names it on its command line (a script run by its
    // interpreter) or holds it open. Files are compared as files, not by the
    // spelling of their paths; false when the file does not exist.
    virtual bool ProcessUsesFile(const std::string& path) = 0;
    // Moves a file to the desktop's trash; false on failure.
    virtual bool MoveToTrash(const std::string& path) = 0;
    // The desktop's work area (the screen less panels and task bars) of the
    // screen the launcher's active window is on.
    virtual Rect DesktopWorkArea() = 0;

    // Opens a file for appending and takes an exclusive lock on it without
    // waiting; null when it cannot be opened, is a symbolic link (never
    // followed), or another program holds the lock. With create, a missing file is made; an existing file is never
    // cut short, so a writer that finds the file locked changes nothing.
    virtual std::unique_ptr<LockedFile> OpenExclusive(const std::string& path, bool create) = 0;

    // Replaces the file's whole content through a temporary file in the same
    // folder (the old file's permissions) that is synced and renamed over
    // the name: a crash leaves the old file or the new one, never part of
    // one. A symbolic link of that name is replaced by the new file, never
    // written through. The temporary file is new, made under a random name
    // (".<name>.tmp<pid>-<random>") with O_CREAT|O_EXCL|O_NOFOLLOW: names
    // planted ahead are neither written through nor can they make the write
    // fail. On failure the old file is untouched. The
    // temporary files of earlier writes of the same file whose process no
    // longer runs (a write killed before its rename) are removed.
    virtual ReplaceResult ReplaceFile(const std::string& path, const std::string& bytes) = 0;
    // Lets the file be started as a program (its readers may run it);
    // false when the permissions cannot be changed.
    virtual bool MakeExecutable(const std::string& path) = 0;
    // A new folder of the user's own (PrivateFolder); null when none can
    // be made.
    virtual std::unique_ptr<PrivateFolder> MakePrivateFolder() = 0;

    // The clock.
    virtual TimePoint Now() = 0;
    // Local wall-clock time of a moment (the platform's time zone).
    virtual DateTime ToLocal(TimePoint t) = 0;
    // The user's short date format applied to a local date.
    virtual std::string ShortDate(const DateTime& local) = 0;
    // The locale's thousands separator as a Windows-1252 byte; '\0' when the
    // locale groups digits with a character the code page does not have
    // (numbers are then not grouped).
    virtual char ThousandsSeparator() = 0;
    // The locale's designator of the morning (pm false) or of the afternoon
    // (pm true) on the 12-hour clock, as Windows-1252 text.
    virtual std::string TimeDesignator(bool pm) = 0;
    // Bytes currently allocated by the program from its heap.
    virtual std::uint64_t HeapUsage() = 0;
    // Blocks the calling thread.
    virtual void Sleep(int milliseconds) = 0;
    // Loads a shared library by the name the system's loader knows it by
    // ("libcurl.so.4"), or takes one more hold on it when it is loaded.
    // nullptr when it cannot be loaded.
    virtual void* LoadSharedLibrary(const std::string& name) = 0;
    // The address of a function exported by a loaded library, or nullptr.
    virtual void* SharedLibrarySymbol(void* library, const char* name) = 0;
    // Gives back a handle of LoadSharedLibrary; the library leaves the
    // process when no handle of it is left. Libraries it brought that cannot
    // leave (linked to stay once loaded) give back the memory of their code
    // and constants.
    virtual void UnloadSharedLibrary(void* library) = 0;

    // Waits on the calling thread while work runs on another (a transfer on
    // its worker): calls step on the calling thread at least every tickMs
    // and soon after each WakeWaiter, until step gives true. The program's
    // platform keeps the window's event loop turning meanwhile, so input,
    // painting and timers go on while a transfer waits for the network;
    // this plain one only waits.
    virtual void WaitForWorker(const std::function<bool()>& step, int tickMs);
    // Makes a waiting WaitForWorker call its step soon. Safe from any thread.
    virtual void WakeWaiter();

private:
    std::function<void(const OpenFailure&)> openFailureHandler_;
    std::mutex waitMutex_;
    std::condition_variable waitWake_;
    std::uint64_t wakes_ = 0;
};

// The process-wide platform: the program installs the host platform at
// start, tests install their own. Using it before one is installed raises
// std::logic_error.
Platform& ThePlatform();
void SetPlatform(Platform* platform);

// A function of a loaded library (LoadSharedLibrary) under its own type:
// sets out and gives true when the library exports it.
template <typename Function>
bool ResolveSymbol(void* library, const char* name, Function*& out) {
    out = reinterpret_cast<Function*>(ThePlatform().SharedLibrarySymbol(library, name));
    return out != nullptr;
}

// Convenience wrappers over the clock.
DateTime LocalNow();
DateTime UtcOf(TimePoint t);
// Whole days since 30 December 1899 of a date.
int DayNumber(int year, int month, int day);

}  // namespace quilo
