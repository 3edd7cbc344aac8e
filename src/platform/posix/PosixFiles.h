// POSIX pieces shared by the host platform and the test platform: files held
// with an exclusive lock, the list of running processes from /proc, and
// shared libraries loaded on demand.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace quilo::posix {

std::unique_ptr<LockedFile> OpenExclusive(const std::string& path, bool create);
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
