// libcurl, loaded on demand: the program does not link it; its functions
// (defined in CurlLibrary.cpp) load it on the first transfer.
#pragma once

namespace quilo {

// Lets libcurl and the libraries it brought go when nothing of it is held
// (no transfer handle, header list or escaped text); the next transfer loads
// it again. Returns whether it was unloaded.
bool UnloadCurlIfUnused();

// Whether libcurl is loaded at the moment.
bool CurlLoaded();

}  // namespace quilo
