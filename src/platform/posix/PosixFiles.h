// POSIX pieces shared by the host platform and the test platform (and the
// maker's publishing tool): files held with an exclusive lock, new files
// under random names, the user's private folders, the list of running
// processes from /proc, and shared libraries loaded on demand.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace quilo::posix {

std::unique_ptr<LockedFile> OpenExclusive(const std::string& path, bool create);
// Letters and digits from the system's random source (getrandom), n of them.
std::string RandomName(std::size_t n);
// Creates a new file "<folder><prefix><random>" for writing with
// O_CREAT|O_EXCL|O_NOFOLLOW (mode as open takes it, before the umask):
// never an existing name, never through a link planted at the name, and a
// name nobody can make ahead. The descriptor, -1 (errno set) when no name
// could be made; path receives the file's path.
int CreateUniqueFile(const std::string& folder, const std::string& prefix, std::size_t randomChars,
                     mode_t mode, std::string& path);
// A new private folder (Platform::MakePrivateFolder) in the first of the
// parents that no other user can change: a real folder (not a link) that
// is owned by the user and writable by nobody else, or that has the sticky
// bit (as /tmp), on a file system that lets programs run. Null when none.
std::unique_ptr<PrivateFolder> MakePrivateFolder(const std::vector<std::string>& parents,
                                                 const std::string& prefix);
// Replaces a file's content atomically (see Platform::ReplaceFile).
ReplaceResult ReplaceFile(const std::string& path, const std::string& bytes);
// Adds the run permission wherever the read permission is given.
bool MakeExecutable(const std::string& path);
// Executable path and first argument of every process in /proc.
std::vector<std::string> ProcessImages();
// Whether another process in /proc uses the file (Platform::ProcessUsesFile).
bool ProcessUsesFile(const std::string& path);
// Bytes in use on the heap: mallinfo2, or the sanitizer allocator's own
// count in a build with AddressSanitizer.
std::uint64_t HeapInUse();
// Shared libraries through the dynamic loader (dlopen, dlsym). When the
// last handle of a library goes, the libraries its load brought that stay
// mapped (linked never to be unloaded, as OpenSSL's are) give back the
// memory of their code and constants, which comes back from their files
// when they are used again.
void* LoadSharedLibrary(const std::string& name);
void* SharedLibrarySymbol(void* library, const char* name);
void UnloadSharedLibrary(void* library);

// Starts a program (looked up on PATH) with its arguments, on its own: it
// is not this process's child and goes on when this process ends. Gives the
// reading end of a pipe (non-blocking, closed on exec) on which its exit
// status arrives as decimal text when it has ended (127: it could not be
// run), or -1 when nothing could be started.
int StartWatched(const std::vector<std::string>& argv);

}  // namespace quilo::posix
