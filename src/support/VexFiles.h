// Path, URL, whole-file and process helpers: the names of paths and URLs,
// the special folders, reading and replacing files, file dates and versions,
// the trash and the process list, all through the platform.
//
// Texts are byte strings. Paths use the native separator; "backslash" in a
// name below means that separator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Platform.h"

namespace quilo {

// The separator of paths on this platform.
inline constexpr char kPathSep = '/';

// ---- shared path helpers ----------------------------------------------------

std::string WithTrailingBackslash(const std::string& path);
std::string WithTrailingSlash(const std::string& url);
// Creates the folder and its parents; on success the variable receives the
// absolute path and the result is true. A folder that is there already is
// taken as it is, whoever made it and even when it is a symbolic link to
// a folder elsewhere: a caller to whom that matters asks IsSymbolicLink.
bool EnsureDirExists(std::string& path);
// Whether the path itself (trailing separators aside) is a symbolic link,
// wherever it points, even nowhere.
bool IsSymbolicLink(const std::string& path);
std::string SpecialFolder(int csidl);
std::string ProgramFilesFolder();  // lower-cased, with a trailing separator
std::string CommonDocsFolder();    // lower-cased, with a trailing separator
std::string ExeVersionText();
// Folder of the running executable with its trailing separator, as reported.
std::string ExeFolder();
// The path with its extension (after the last "." of the file name) replaced.
std::string ChangeFileExt(const std::string& path, const std::string& ext);
// Folder part of a path including its trailing separator.
std::string ExtractFilePath(const std::string& path);
// File-name part of a path (after the last "/", "\" or ":").
std::string ExtractFileName(const std::string& path);

std::string ParentFolder(const std::string& path);
std::string FileStem(const std::string& path);
std::string UrlFileName(const std::string& url);
std::string UrlRoot(const std::string& url);
std::string PathWithMacros(const std::string& path);
bool IsQvInstall(const std::string& exePath);

// ---- files ------------------------------------------------------------------

// What ReadWholeFile found.
enum class FileReadStatus {
    Read,        // the whole file is in bytes
    Missing,     // nothing by that name
    NotAFile,    // a folder, or something else that is no regular file
    Unreadable,  // there, but it could not be opened or read to its end
    TooLarge,    // longer than the limit; bytes holds the first limit bytes
};

struct FileRead {
    FileReadStatus status = FileReadStatus::Missing;
    std::string bytes;
};

inline constexpr std::size_t kNoFileSizeLimit = SIZE_MAX;

// Reads a regular file whole, up to limit bytes, while other programs may
// go on reading and writing it. Nothing is read from anything but a regular
// file (a pipe or device could block or never end).
FileRead ReadWholeFile(const std::string& path, std::size_t limit = kNoFileSizeLimit);

bool FileExists(const std::string& path);
// The whole file; empty when it cannot be read.
std::string Loadstring(const std::string& fileName);
void Savestring(const std::string& fileName, const std::string& text);
// Local date and time of the file's last modification; false when unknown.
bool FileAgeDate(const std::string& fileName, DateTime& out);
bool RecycleFile(const std::string& fileName, bool toRecycleBin);
std::string FileVersionText(const std::string& fileName);

// ---- system -----------------------------------------------------------------

// True when a running process has the file name as its image (or first
// argument) or, given a path with a folder, when a process uses that very
// file (a script under its interpreter, a file held open).
bool IsProcessRunning(const std::string& fileNameOrPath);

}  // namespace quilo
