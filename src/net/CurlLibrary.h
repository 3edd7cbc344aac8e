// libcurl, loaded on demand: the program does not link it; its functions
// (defined in CurlLibrary.cpp) load it on the first transfer.
#pragma once

namespace quilo {

// Lets libcurl and the libraries it brought go when nothing of it is held
// (no transfer handle, header list or escaped text); the next transfer loads
// it again. Returns whether it was unloaded.
bool UnloadCurlIfUnused();

// Keeps libcurl loaded for the rest of the process: a request stopped
// during its name lookup leaves libcurl's resolver thread running on its
// own, which must never find the library gone.
void KeepCurlLoaded();

// Whether libcurl is loaded at the moment.
bool CurlLoaded();

}  // namespace quilo
