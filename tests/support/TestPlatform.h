// A platform for tests: every folder lies under a fresh temporary root, the
// clock is set by the test, and the shell, the trash and the process list are
// records that the test reads and fills.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "platform/posix/PosixFiles.h"
#include "support/MessageBoxes.h"

namespace quilo::test {

class TestPlatform : public Platform {
public:
    // Creates the temporary root and installs itself as the platform.
    TestPlatform();
    // Removes the root and puts the host platform back.
    ~TestPlatform() override;

    // The temporary root, with a trailing separator.
    const std::string& Root() const { return root_; }
    // Writes a file under the root (parents created); returns its full path.
    std::string WriteFile(const std::string& relative, const std::string& bytes);

    // Settings the code under test reads.
    std::string exePath;           // default: <root>qv/quilo.exe
    std::string version = "3.56.0.4";
    bool wow64 = true;
    std::string desktop;           // default: <root>desktop
    std::string programFiles;      // default: <root>opt
    std::string commonDocs;        // default: <root>docs
    std::string systemRoot;        // default: <root>
    std::string privateParent;     // default: <root>private (made 0755 when first used): private folders go there
    bool shellResult = true;
    // When set, ShellExecute runs a program it is given for real (its
    // arguments one by one, as the host platform starts it) and waits for
    // it to end; otherwise a start is only recorded.
    bool runStarts = false;
    std::vector<std::string> processes;
    Rect workArea{0, 0, 1920, 1040};
    int utcOffsetMinutes = 0;      // local time = UTC + this
    std::uint64_t heap = 2345678;
    char thousandsSeparator = ',';
    std::string amDesignator = "AM";
    std::string pmDesignator = "PM";

    // Records.
    std::vector<ShellRequest> shellCalls;
    // What the started file held at the moment of its start (read by its
    // name, as the system would read it), one per shell call.
    std::vector<std::string> startedBytes;
    // Called at each start before it is recorded and run.
    std::function<void(const ShellRequest&)> onShell;
    // Every private folder made, in order.
    std::vector<std::string> privateFolders;
    std::vector<std::string> trashed;
    // Every file replaced through ReplaceFile, in order (failed ones too).
    std::vector<std::string> replaced;
    std::vector<int> sleeps;
    // Called after each Sleep has been recorded (what happens meanwhile).
    std::function<void(int)> onSleep;

    // The clock: a fixed moment that Sleep advances.
    void SetUtc(const DateTime& utc);
    void SetLocal(const DateTime& local);
    void Advance(int milliseconds);

    // How every test platform waits for a worker: the plain wait, unless a
    // test program installs one that turns its event loop (the GUI tests:
    // WaitTurningEvents and WakeEventLoop). A waiter that gives false left
    // the wait to the plain one.
    using Waiter = bool (*)(const std::function<bool()>& step, int tickMs);
    using Waker = void (*)();
    static void SetWaiter(Waiter wait, Waker wake);
    void WaitForWorker(const std::function<bool()>& step, int tickMs) override;
    void WakeWaiter() override;

    std::string ExecutablePath() override { return exePath; }
    std::string ExecutableVersion() override { return version; }
    bool IsWow64() override { return wow64; }
    std::string SpecialFolder(int csidl) override;
    std::string SystemRoot() override { return systemRoot; }
    bool ShellExecute(const ShellRequest& request) override;
    std::vector<std::string> ProcessImages() override { return processes; }
    // The real look-up: a test that starts a process of its own sees it.
    bool ProcessUsesFile(const std::string& path) override { return posix::ProcessUsesFile(path); }
    bool MoveToTrash(const std::string& path) override;
    Rect DesktopWorkArea() override { return workArea; }
    std::unique_ptr<LockedFile> OpenExclusive(const std::string& path, bool create) override;
    ReplaceResult ReplaceFile(const std::string& path, const std::string& bytes) override;
    bool MakeExecutable(const std::string& path) override;
    std::unique_ptr<PrivateFolder> MakePrivateFolder() override;
    TimePoint Now() override { return now_; }
    DateTime ToLocal(TimePoint t) override;
    std::string ShortDate(const DateTime& local) override;
    char ThousandsSeparator() override { return thousandsSeparator; }
    std::string TimeDesignator(bool pm) override { return pm ? pmDesignator : amDesignator; }
    std::uint64_t HeapUsage() override { return heap; }
    void Sleep(int milliseconds) override;
    // The real loader: the transport's libraries are loaded as in the program.
    void* LoadSharedLibrary(const std::string& name) override { return posix::LoadSharedLibrary(name); }
    void* SharedLibrarySymbol(void* library, const char* name) override {
        return posix::SharedLibrarySymbol(library, name);
    }
    void UnloadSharedLibrary(void* library) override { posix::UnloadSharedLibrary(library); }

private:
    std::string root_;
    TimePoint now_;
};

// What a scripted progress window was told, and a user who presses Cancel
// once the given byte count has been reached.
struct ProgressRecord {
    std::string title, fileName;
    std::uint32_t total = 0;
    bool coloured = false;
    bool shown = false;
    bool destroyed = false;
    std::vector<std::uint32_t> positions;
    std::uint32_t cancelAt = 0;  // 0: never
    bool cancelled = false;
};

// A dialog service that answers like a user from a queue and records what
// it was asked to show.
class ScriptedDialogs : public DialogService {
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    std::vector<std::string> infoBoxes;
    std::vector<TaskDialogSpec> dialogs;
    std::vector<TaskDialogAnswer> answers;  // taken from the front; Cancel when empty
    int processed = 0;

    // Called while a box is up (after it is recorded, before it is
    // answered): what the program did before showing it can be looked at.
    std::function<void(const TaskDialogSpec&)> onDialog;
    std::function<void(const std::string&)> onInfoBox;

    void InfoBox(const std::string& text) override {
        infoBoxes.push_back(text);
        if (onInfoBox) onInfoBox(text);
    }
    TaskDialogAnswer ShowTaskDialog(const TaskDialogSpec& spec) override;
    void ProcessMessages() override { ++processed; }

    // Progress windows made, in order; the next one cancels at this count.
    std::vector<ProgressRecord> progress;
    std::uint32_t cancelNextAt = 0;
    // Called on every progress report (after it is recorded), e.g. to try a
    // second operation while a download runs.
    std::function<void(std::uint32_t)> onPosition;
    std::unique_ptr<ProgressDialog> CreateProgressDialog() override;

    // Targets the message viewer was opened on, and what it found there.
    std::vector<std::string> viewedMessages;
    std::vector<std::string> viewedMessageTexts;  // the target file's bytes
    void ViewMessages(const std::string& target) override;
    // (title, path) of every text file shown.
    std::vector<std::pair<std::string, std::string>> viewedTexts;
    void ViewTextFile(const std::string& title, const std::string& path) override {
        viewedTexts.emplace_back(title, path);
    }
};

// Reads a whole file; empty when missing.
std::string ReadFile(const std::string& path);

}  // namespace quilo::test
