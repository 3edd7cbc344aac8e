// The program's four-part version text. It is defined by app/Version.cpp,
// which each executable compiles itself with its own version, so the
// libraries are built once for every program that links them (the launcher
// `quilo` and the sample upgrade build `quilo_next`).
#pragma once

namespace quilo {

// The version compiled into this executable, e.g. "3.56.0.4".
const char* ProgramVersionText();

}  // namespace quilo
