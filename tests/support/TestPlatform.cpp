// Test platform and scripted dialogs.
#include "TestPlatform.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/posix/PosixFiles.h"

namespace fs = std::filesystem;

namespace quilo::test {

TestPlatform::TestPlatform() {
    // mkdtemp replaces the trailing XXXXXX in place, so afterwards tmpl names the directory it
    // created.
    std::string tmpl = (fs::temp_directory_path() / "quilo-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    root_ = tmpl + "/";
    // Every settable folder lies under the root, but only qv is created here. The others exist
    // only once a test or a method makes them.
    exePath = root_ + "qv/quilo.exe";
    desktop = root_ + "desktop";
    programFiles = root_ + "opt";
    commonDocs = root_ + "docs";
    systemRoot = root_;
    privateParent = root_ + "private";
    fs::create_directories(root_ + "qv");
    SetUtc(DateTime{2026, 12, 13, 10, 0, 0, 0});
    // The platform is installed last, after every field is ready. The destructor uninstalls it
    // before it deletes the root.
    SetPlatform(this);
}

TestPlatform::~TestPlatform() {
    SetPlatform(nullptr);
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(root_, ec);
}

std::string TestPlatform::WriteFile(const std::string& relative, const std::string& bytes) {
    // A path that already starts with the root is used unchanged. This means a path returned by an
    // earlier call can be passed back in.
    std::string path = relative.rfind(root_, 0) == 0 ? relative : root_ + relative;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return path;
}

void TestPlatform::SetUtc(const DateTime& u) {
    using namespace std::chrono;
    // The fields are read as UTC: days since the epoch, plus the time of day.
    sys_days d = year_month_day{year{u.year}, month{unsigned(u.month)}, day{unsigned(u.day)}};
    now_ = TimePoint(d) + hours(u.hour) + minutes(u.minute) + seconds(u.second) +
           milliseconds(u.millisecond);
}

void TestPlatform::SetLocal(const DateTime& local) {
    SetUtc(local);
    // Since local time is UTC plus the offset, the UTC moment is the given one minus the offset.
    // With an offset of 60, local 11:00 becomes 10:00 UTC.
    now_ -= std::chrono::minutes(utcOffsetMinutes);
}

void TestPlatform::Advance(int milliseconds) { now_ += std::chrono::milliseconds(milliseconds); }

DateTime TestPlatform::ToLocal(TimePoint t) {
    // The moment is shifted by the offset and then split as if it were UTC, which yields the local
    // fields.
    return UtcOf(t + std::chrono::minutes(utcOffsetMinutes));
}

std::string TestPlatform::ShortDate(const DateTime& d) {
    // Month, day and year are written with no zero padding.
    return std::to_string(d.month) + "/" + std::to_string(d.day) + "/" + std::to_string(d.year);
}

std::string TestPlatform::SpecialFolder(int csidl) {
    // Only three folder ids are known here; any other id gives an empty path.
    switch (csidl) {
        case 0: return desktop;
        case 38: return programFiles;
        case 46: return commonDocs;
        default: return "";
    }
}

bool TestPlatform::ShellExecute(const ShellRequest& request) {
    if (onShell) onShell(request);
    shellCalls.push_back(request);
    // The file is read before any run, so this records its bytes at the moment of the start even
    // if the program later changes them. A missing file records as empty.
    startedBytes.push_back(ReadFile(request.file));
    if (runStarts) {
        std::vector<std::string> args{request.file};
        args.insert(args.end(), request.args.begin(), request.args.end());
        std::vector<char*> argv;
        // The pointers aim into the strings in args, which outlive the spawn.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t child = -1;
        // A spawn failure returns false regardless of shellResult. The child's exit status is
        // never examined.
        if (::posix_spawn(&child, request.file.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
        int status = 0;
        // The wait is retried when a signal interrupts it, so the call returns only after the
        // child has ended.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    return shellResult;
}

bool TestPlatform::MoveToTrash(const std::string& path) {
    std::error_code ec;
    fs::create_directories(root_ + "trash", ec);
    // rename resets ec on success, so only the rename decides the result. Only a move that
    // succeeded is recorded.
    fs::rename(path, root_ + "trash/" + fs::path(path).filename().string(), ec);
    if (ec) return false;
    trashed.push_back(path);
    return true;
}

std::unique_ptr<LockedFile> TestPlatform::OpenExclusive(const std::string& path, bool create) {
    return posix::OpenExclusive(path, create);
}

ReplaceResult TestPlatform::ReplaceFile(const std::string& path, const std::string& bytes) {
    // The path is recorded before the call, so failed replacements are listed too.
    replaced.push_back(path);
    return posix::ReplaceFile(path, bytes);
}

bool TestPlatform::MakeExecutable(const std::string& path) { return posix::MakeExecutable(path); }

std::unique_ptr<PrivateFolder> TestPlatform::MakePrivateFolder() {
    // Made when first needed, writable by the user alone.
    std::error_code ec;
    // create_directories returns true only when it made the folder. The mode is therefore set only
    // at first creation.
    if (fs::create_directories(privateParent, ec)) ::chmod(privateParent.c_str(), 0755);
    std::unique_ptr<PrivateFolder> folder = posix::MakePrivateFolder({privateParent}, "quilo-");
    if (folder) privateFolders.push_back(folder->Path());
    return folder;
}

namespace {
// These hooks are process-wide, so one SetWaiter call covers every TestPlatform, including ones
// made later.
TestPlatform::Waiter g_waiter = nullptr;
TestPlatform::Waker g_waker = nullptr;
}  // namespace

void TestPlatform::SetWaiter(Waiter wait, Waker wake) {
    g_waiter = wait;
    g_waker = wake;
}

void TestPlatform::WaitForWorker(const std::function<bool()>& step, int tickMs) {
    // The installed waiter runs first. The base class's plain wait runs when no waiter is
    // installed or when the waiter returns false.
    if (!g_waiter || !g_waiter(step, tickMs)) Platform::WaitForWorker(step, tickMs);
}

void TestPlatform::WakeWaiter() {
    if (g_waker) g_waker();
    // Both wakers run: the installed one and then the base one.
    Platform::WakeWaiter();
}

void TestPlatform::Sleep(int milliseconds) {
    sleeps.push_back(milliseconds);
    // No real time passes: the fixed clock moves forward, and then the test gets to act.
    Advance(milliseconds);
    if (onSleep) onSleep(milliseconds);
}

ScriptedDialogs::ScriptedDialogs() { SetDialogService(this); }
ScriptedDialogs::~ScriptedDialogs() { SetDialogService(nullptr); }

TaskDialogAnswer ScriptedDialogs::ShowTaskDialog(const TaskDialogSpec& spec) {
    dialogs.push_back(spec);
    if (onDialog) onDialog(spec);
    // An empty queue answers Cancel, with the second field set to false.
    if (answers.empty()) return TaskDialogAnswer{IdCancel, false};
    TaskDialogAnswer a = answers.front();
    // Answers are taken from the front, so they are given in the order they were queued.
    answers.erase(answers.begin());
    return a;
}

namespace {
class ScriptedProgress : public ProgressDialog {
public:
    // The window keeps an index rather than a reference, because later emplace_back calls may
    // reallocate progress.
    ScriptedProgress(ScriptedDialogs& owner, std::size_t index) : owner_(owner), index_(index) {}
    // The record outlives the window, so a test can check destroyed after the code under test
    // drops it.
    ~ScriptedProgress() override { rec().destroyed = true; }
    void InitProgress(const std::string& title, const std::string& fileName, std::uint32_t total) override {
        rec().title = title;
        rec().fileName = fileName;
        rec().total = total;
    }
    void SetDownloadColours() override { rec().coloured = true; }
    void Show() override { rec().shown = true; }
    void SetPosition(std::uint32_t bytes) override {
        rec().positions.push_back(bytes);
        // Cancellation latches once a position reaches cancelAt, and 0 never triggers it. With
        // cancelAt 4096, the reports 1024 and then 4096 set cancelled on the second one.
        if (rec().cancelAt && bytes >= rec().cancelAt) rec().cancelled = true;
        if (owner_.onPosition) owner_.onPosition(bytes);
    }
    bool Cancelled() const override { return owner_.progress[index_].cancelled; }

private:
    ProgressRecord& rec() { return owner_.progress[index_]; }
    ScriptedDialogs& owner_;
    std::size_t index_;
};
}  // namespace

std::unique_ptr<ProgressDialog> ScriptedDialogs::CreateProgressDialog() {
    progress.emplace_back();
    // cancelNextAt is copied when the window is made, so a later change affects only windows made
    // after it.
    progress.back().cancelAt = cancelNextAt;
    return std::make_unique<ScriptedProgress>(*this, progress.size() - 1);
}

void ScriptedDialogs::ViewMessages(const std::string& target) {
    viewedMessages.push_back(target);
    // The bytes are captured at the moment of viewing, before the caller can change or remove the
    // file.
    viewedMessageTexts.push_back(ReadFile(target));
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // An unopened stream yields no characters, so a missing file reads as empty.
    s << in.rdbuf();
    return s.str();
}

}  // namespace quilo::test
