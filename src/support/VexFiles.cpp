// Path, URL, whole-file and process helpers.
#include "support/VexFiles.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "support/MessageBoxes.h"
#include "support/PeVersion.h"
#include "support/VexUtils.h"

namespace fs = std::filesystem;

namespace quilo {
namespace {

// Separators of the name part of a path: both slashes and the drive colon,
// so Windows-style texts (shortcut targets, settings) split the same way.
bool IsNameDelimiter(char c) { return c == '/' || c == '\\' || c == ':'; }
// Unlike IsNameDelimiter, this leaves out the colon, so a drive prefix is not treated as a
// separator.
bool IsSlash(char c) { return c == '/' || c == '\\'; }

// Position just after the last name delimiter (0 when there is none).
std::size_t NameStart(const std::string& path) {
    for (std::size_t i = path.size(); i > 0; --i)
        if (IsNameDelimiter(path[i - 1])) return i;
    return 0;
}

// Removes every trailing separator the predicate accepts, so "a//" becomes "a".
std::string StripTrailing(std::string s, bool (*isSep)(char)) {
    while (!s.empty() && isSep(s.back())) s.pop_back();
    return s;
}

bool IsNativeSep(char c) { return c == kPathSep; }

bool StartsWith(const std::string& s, const std::string& prefix) {
    // An empty prefix never matches, so an empty folder in PathWithMacros cannot match every path.
    return !prefix.empty() && s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// ---- shared path helpers ----------------------------------------------------

std::string WithTrailingBackslash(const std::string& path) {
    // Any run of trailing native separators is collapsed to one, and an empty path stays empty.
    if (path.empty()) return path;
    return StripTrailing(path, IsNativeSep) + kPathSep;
}

std::string WithTrailingSlash(const std::string& url) {
    // Adds at most one slash and never collapses existing ones.
    if (url.empty() || url.back() == '/') return url;
    return url + '/';
}

bool EnsureDirExists(std::string& path) {
    if (path.empty()) return false;
    // A path is absolute when it starts with either slash or has a drive colon as its second
    // character.
    bool absolute = path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':');
    std::string full = path;
    if (!absolute) {
        std::error_code ec;
        fs::path cwd = fs::current_path(ec);
        if (ec) return false;
        full = StripTrailing(cwd.string(), IsNativeSep) + kPathSep + StripTrailing(path, IsNativeSep);
    }
    std::error_code ec;
    // The error from create_directories is not used. Success is judged by checking again for a
    // directory, which counts one that already existed or was made meanwhile.
    if (!fs::is_directory(full, ec)) {
        fs::create_directories(full, ec);
        if (!fs::is_directory(full, ec)) return false;
    }
    // The argument is rewritten to the absolute form only when the directory is there.
    path = full;
    return true;
}

bool IsSymbolicLink(const std::string& path) {
    const std::string name = StripTrailing(path, IsNativeSep);
    if (name.empty()) return false;
    std::error_code ec;
    // symlink_status does not follow the link, and on error its status is not a symlink, so this
    // gives false.
    return fs::is_symlink(fs::symlink_status(name, ec));
}

std::string SpecialFolder(int csidl) { return ThePlatform().SpecialFolder(csidl); }

std::string ProgramFilesFolder() {
    // Both folder helpers return lowercase text ending in a separator, which PathWithMacros needs
    // for its prefix tests.
    return WithTrailingBackslash(LowerCase(SpecialFolder(38)));
}

std::string CommonDocsFolder() {
    return LowerCase(WithTrailingBackslash(SpecialFolder(46)));
}

std::string ExeVersionText() { return ThePlatform().ExecutableVersion(); }

std::string ExeFolder() { return ExtractFilePath(ThePlatform().ExecutablePath()); }

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    // The scan stops at a delimiter, so a dot in a folder name is never taken: "a.b\c" with ".x"
    // gives "a.b\c.x".
    for (std::size_t i = path.size(); i > 0; --i) {
        char c = path[i - 1];
        if (c == '.') return path.substr(0, i - 1) + ext;
        if (IsNameDelimiter(c)) break;
    }
    return path + ext;
}

std::string ExtractFilePath(const std::string& path) { return path.substr(0, NameStart(path)); }

std::string ExtractFileName(const std::string& path) { return path.substr(NameStart(path)); }

std::string ParentFolder(const std::string& path) {
    // Trailing slashes are stripped first, so "a\b\" gives "a\" rather than "a\b\".
    return ExtractFilePath(StripTrailing(path, IsSlash));
}

std::string FileStem(const std::string& path) {
    return TextBefore(LowerCase(ExtractFileName(path)), '.');
}

std::string UrlFileName(const std::string& url) {
    if (url.empty()) return "";
    std::string rest = url;
    std::size_t query = rest.find('?');
    // A '?' at position 0 does not cut the text.
    if (query != std::string::npos && query > 0) rest.resize(query);
    // One trailing slash is dropped, so the last segment before it is the one taken.
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    return TextAfterLast(rest, '/');
}

std::string UrlRoot(const std::string& url) {
    std::size_t scheme = url.find("//");
    if (scheme == std::string::npos) return TextBefore(url, '/');
    std::size_t slash = url.find('/', scheme + 2);
    return slash == std::string::npos ? url : url.substr(0, slash);
}

std::string PathWithMacros(const std::string& path) {
    // The comparison is done on lowercase text and the result is lowercase too. The docs folder is
    // tried before program files and then the executable folder, so when folders nest the first
    // one that matches wins.
    std::string lower = LowerCase(path);
    const std::string docs = CommonDocsFolder();
    const std::string progs = ProgramFilesFolder();
    const std::string exe = LowerCase(WithTrailingBackslash(ExeFolder()));
    const std::string sep(1, kPathSep);
    if (StartsWith(lower, docs)) return "{Docs}" + sep + lower.substr(docs.size());
    if (StartsWith(lower, progs)) return "{Progs}" + sep + lower.substr(progs.size());
    if (StartsWith(lower, exe)) return "{Exe}" + sep + lower.substr(exe.size());
    return lower;
}

bool IsQvInstall(const std::string& exePath) {
    std::string lower = LowerCase(exePath);
    // Any lowercase path containing qvmenu.exe counts at once. Otherwise the earlier of a native
    // or backslash "qv" folder is used, since npos is larger than any match.
    if (lower.find("qvmenu.exe") != std::string::npos) return true;
    std::size_t native = lower.find(std::string(1, kPathSep) + "qv" + kPathSep);
    std::size_t windows = lower.find("\\qv\\");
    std::size_t at = std::min(native, windows);
    if (at == std::string::npos) return false;
    // The original spelling: on this platform names are case-sensitive.
    return FileExists(exePath.substr(0, at + 1) + "qvmenu.exe");
}

// ---- files ------------------------------------------------------------------

bool FileExists(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    // Directories and paths whose status fails both give false.
    return !ec && fs::exists(st) && !fs::is_directory(st);
}

FileRead ReadWholeFile(const std::string& path, std::size_t limit) {
    FileRead r;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    // A missing file returns FileRead with its default status and no bytes. Any other failure from
    // here on, including an open error or an exception, leaves the status as Unreadable.
    if (st.type() == fs::file_type::not_found) return r;
    r.status = FileReadStatus::Unreadable;
    if (ec) return r;
    if (!fs::is_regular_file(st)) {
        r.status = FileReadStatus::NotAFile;
        return r;
    }
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) return r;
        char buffer[65536];
        // The file is read in 64 KiB chunks until the limit, and a short chunk means end of file.
        while (r.bytes.size() < limit) {
            const std::size_t want = std::min(sizeof buffer, limit - r.bytes.size());
            in.read(buffer, std::streamsize(want));
            const std::size_t got = std::size_t(in.gcount());
            r.bytes.append(buffer, got);
            if (got < want) break;
        }
        if (in.bad()) {
            r.bytes.clear();
            return r;
        }
        // TooLarge means exactly limit bytes were kept and at least one more byte follows. The
        // kept bytes remain in r.bytes.
        const bool more = r.bytes.size() == limit &&
                          in.peek() != std::ifstream::traits_type::eof();
        r.status = more ? FileReadStatus::TooLarge : FileReadStatus::Read;
    } catch (const std::exception&) {
        r.bytes.clear();
    }
    return r;
}

std::string Loadstring(const std::string& fileName) {
    FileRead r = ReadWholeFile(fileName);
    // A file that is too large or cannot be read gives an empty string, the same as an empty file.
    return r.status == FileReadStatus::Read ? std::move(r.bytes) : std::string();
}

void Savestring(const std::string& fileName, const std::string& text) {
    // Saving empty text deletes the file, and a failed delete is ignored.
    if (text.empty()) {
        std::error_code ec;
        fs::remove(fileName, ec);
        return;
    }
    // Written beside the target and renamed over it, so a crash leaves
    // either the old file or the new one, never half of one.
    ReplaceResult r = ThePlatform().ReplaceFile(fileName, text);
    // Only a short write is reported to the user; other replace results pass silently.
    if (r.status == ReplaceResult::ShortWrite)
        InfoBox("VexUtils: Savestring: " + fileName + "\r\n" +
                "Failed to write with error code=" + std::to_string(r.error));
}

bool FileAgeDate(const std::string& fileName, DateTime& out) {
    std::error_code ec;
    fs::file_time_type ft = fs::last_write_time(fileName, ec);
    if (ec) return false;
    auto sys = std::chrono::file_clock::to_sys(ft);
    out = ThePlatform().ToLocal(std::chrono::time_point_cast<TimePoint::duration>(sys));
    return true;
}

bool RecycleFile(const std::string& fileName, bool toRecycleBin) {
    // Missing files and directories give false before anything is removed.
    if (!FileExists(fileName)) return false;
    if (toRecycleBin) return ThePlatform().MoveToTrash(fileName);
    std::error_code ec;
    return fs::remove(fileName, ec) && !ec;
}

std::string FileVersionText(const std::string& fileName) {
    // A file that is not a PE image, cannot be read or is too large gives no version, so its
    // modification date is shown instead.
    std::string version = PeFileVersion(Loadstring(fileName));
    if (!version.empty()) return version;
    DateTime modified;
    if (!FileAgeDate(fileName, modified)) return "";
    return "date: " + ThePlatform().ShortDate(modified);
}

// ---- system -----------------------------------------------------------------

bool IsProcessRunning(const std::string& fileNameOrPath) {
    // Splits only at slashes, not at a drive colon.
    auto namePart = [](const std::string& path) {
        for (std::size_t i = path.size(); i > 0; --i)
            if (IsSlash(path[i - 1])) return path.substr(i);
        return path;
    };
    const std::string wanted = namePart(fileNameOrPath);
    if (wanted.empty()) return false;
    // Names are compared with SameText. The file-use check runs only when a folder part was given,
    // which makes wanted shorter than the argument.
    for (const std::string& image : ThePlatform().ProcessImages())
        if (SameText(namePart(image), wanted)) return true;
    // A program is not always its process's image: a script runs as its
    // interpreter, with the file as an argument. Given a path, the file
    // itself is looked for among what the processes use.
    return wanted.size() < fileNameOrPath.size() && ThePlatform().ProcessUsesFile(fileNameOrPath);
}

}  // namespace quilo
