// The version of this executable. CMake compiles this file into each program
// with QUILO_PROGRAM_VERSION set to that program's version (src/CMakeLists.txt).
#include "app/Version.h"

#ifndef QUILO_PROGRAM_VERSION
#error "QUILO_PROGRAM_VERSION must be set by the build"
#endif

namespace quilo {

const char* ProgramVersionText() { return QUILO_PROGRAM_VERSION; }

}  // namespace quilo
