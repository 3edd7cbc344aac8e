// The diagnostic log: process-wide state, the daily file and the line format
// "stamp + indent + text + [Mem: n]". A log line is written through one open
// of the file that takes an exclusive lock without waiting, appends and
// closes again, so another copy of the program (or a viewer holding the
// lock) costs the entry, never the run, and an entry costs no pause.
#include "support/uLogging.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/Platform.h"
#include "support/VexFiles.h"

namespace quilo {
namespace {

constexpr std::size_t kMaxIndentStep = 44;

struct LogState {
    bool enabled = false;
    std::string fileName;  // lower case, as the log shows it
    std::string filePath;  // as the system spells it, for opening
    TimePoint start{};
    std::string build;
    std::string indent;
    bool fullDateStamps = false;
};

LogState g_log;
std::recursive_mutex g_logMutex;

std::string TwoDigits(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

std::string Clock(int hour, int minute, int second, int millisecond) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d ", hour, minute, second, millisecond);
    return buf;
}

// "yymmdd hh:mm:ss.zzz " of the local time now.
std::string FullStamp() {
    Platform& p = ThePlatform();
    DateTime t = p.ToLocal(p.Now());
    return TwoDigits(t.year % 100) + TwoDigits(t.month) + TwoDigits(t.day) + " " +
           Clock(t.hour, t.minute, t.second, t.millisecond);
}

// "hh:mm:ss.zzz " of the time since logging began; hours wrap at a day.
std::string ElapsedStamp() {
    using namespace std::chrono;
    constexpr long long kDay = 24LL * 60 * 60 * 1000;
    long long ms = duration_cast<milliseconds>(ThePlatform().Now() - g_log.start).count();
    ms = ((ms % kDay) + kDay) % kDay;
    return Clock(int(ms / 3600000), int(ms / 60000 % 60), int(ms / 1000 % 60), int(ms % 1000));
}

// The log is opened once per entry: made when missing, locked without
// waiting (a lock held elsewhere drops the entry), and the same descriptor
// appends the line. A probe that let go of the file and waited before
// opening it again would only cost time and leave a gap in which another
// program could take the file.
std::unique_ptr<LockedFile> OpenLog() {
    return ThePlatform().OpenExclusive(g_log.filePath, true);
}

void CloseLevels(int levelChange) {
    if (levelChange >= 0) return;
    std::size_t cut = std::min<std::size_t>(g_log.indent.size(), std::size_t(-static_cast<long long>(levelChange)) * 2);
    g_log.indent.resize(g_log.indent.size() - cut);
}

void OpenLevels(int levelChange) {
    if (levelChange <= 0) return;
    g_log.indent.append(std::min<std::size_t>(std::size_t(levelChange) * 2, kMaxIndentStep), '-');
}

// Writes one entry whose text comes from makeText (called once the file is
// open, so a format error leaves the file untouched and closed).
template <typename MakeText>
std::string WriteEntry(MakeText makeText, int levelChange) {
    CloseLevels(levelChange);
    std::string result;
    if (g_log.enabled) {
        if (auto file = OpenLog()) {
            std::string entry = g_log.indent + makeText();
            std::string line;
            if (!entry.empty()) {
                std::string heap = Format("[Mem: %.0n]", {double(ThePlatform().HeapUsage())});
                std::string stamp = g_log.fullDateStamps ? FullStamp() : ElapsedStamp();
                line = stamp + entry + heap;
            }
            file->Append(line + "\r\n");
            result = entry;
        }
    }
    OpenLevels(levelChange);
    return result;
}

bool SameDay(const DateTime& a, const DateTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

// A folder as whole path components: whether it starts at the top of the
// file system, and its names (repeated separators and "." steps dropped).
struct FolderPath {
    bool absolute = false;
    std::vector<std::string> names;
};

FolderPath SplitFolder(const std::string& folder) {
    FolderPath result;
    result.absolute = !folder.empty() && folder.front() == kPathSep;
    std::size_t pos = 0;
    while (pos < folder.size()) {
        std::size_t end = folder.find(kPathSep, pos);
        if (end == std::string::npos) end = folder.size();
        std::string name = folder.substr(pos, end - pos);
        if (!name.empty() && name != ".") result.names.push_back(name);
        pos = end + 1;
    }
    return result;
}

// True when the folder is the base folder or lies below it, by whole
// components ("/var/opt/qv/" is not below "/opt/", "/optional/" is not
// "/opt/").
bool AtOrBelow(const FolderPath& folder, const FolderPath& base) {
    return folder.absolute == base.absolute && folder.names.size() >= base.names.size() &&
           std::equal(base.names.begin(), base.names.end(), folder.names.begin());
}

bool SameFolder(const FolderPath& a, const FolderPath& b) {
    return a.absolute == b.absolute && a.names == b.names;
}

// Where the log may not live (both sides lower case): a folder without a name
// (none at all, or the top of the file system), the system root, and the
// program-files folder with everything below it.
bool IsInvalidLogFolder(const std::string& folder) {
    const FolderPath path = SplitFolder(folder);
    if (path.names.empty()) return true;
    const std::string root = ThePlatform().SystemRoot();
    if (!root.empty() && SameFolder(path, SplitFolder(LowerCase(root)))) return true;
    const std::string programFiles = ProgramFilesFolder();
    return !programFiles.empty() && AtOrBelow(path, SplitFolder(programFiles));
}

}  // namespace

void InitLogging(const std::string& baseName, bool forceEnable, bool fullDateStamps) {
    std::lock_guard<std::recursive_mutex> lock(g_logMutex);
    Platform& p = ThePlatform();
    const std::string base = baseName.empty() ? p.ExecutablePath() : baseName;
    g_log.filePath = ChangeFileExt(base, ".log");
    g_log.fileName = LowerCase(g_log.filePath);
    g_log.enabled = forceEnable;
    g_log.start = p.Now();
    g_log.indent.clear();
    g_log.build = ExeVersionText();

    // The log lives beside the program; the system root or the read-only
    // program-files tree means the installation is broken.
    const std::string folder = ExtractFilePath(g_log.fileName);
    if (IsInvalidLogFolder(folder)) throw AssertionError("Invalid log file location - " + folder);

    std::string dir = ExtractFilePath(g_log.filePath);
    EnsureDirExists(dir);

    // One file a day: an earlier day's log is started afresh, today's gets a
    // blank line between runs.
    if (g_log.enabled && FileExists(g_log.filePath)) {
        DateTime modified;
        if (FileAgeDate(g_log.filePath, modified) && SameDay(modified, p.ToLocal(p.Now())))
            LogStr("");
        else
            std::remove(g_log.filePath.c_str());
    }

    g_log.fullDateStamps = true;
    LogFmt("Logging Initialized. Build %s", {g_log.build});
    g_log.fullDateStamps = fullDateStamps;
}

std::string LogStr(const std::string& text, int levelChange) {
    std::lock_guard<std::recursive_mutex> lock(g_logMutex);
    return WriteEntry([&text] { return text; }, levelChange);
}

std::string LogFmt(const std::string& format, std::initializer_list<FormatArg> args, int levelChange) {
    std::lock_guard<std::recursive_mutex> lock(g_logMutex);
    return WriteEntry([&] { return Format(format, args); }, levelChange);
}

std::string LogFileName() {
    std::lock_guard<std::recursive_mutex> lock(g_logMutex);
    return g_log.fileName;
}

std::string LogFilePath() {
    std::lock_guard<std::recursive_mutex> lock(g_logMutex);
    return g_log.filePath;
}

void ResetLogging() {
    std::lock_guard<std::recursive_mutex> lock(g_logMutex);
    g_log = LogState{};
}

}  // namespace quilo
