// What every fuzz target shares: one temporary-folder platform for the
// process (the test platform, rooted in a fresh temporary folder), so that
// the code under test finds its clock, folders and number format, and a
// helper that writes an input to a file for parsers that read from disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quilo::fuzz {

// The process's platform, installed on first use.
void EnsurePlatform();
// The platform's temporary root folder, with a trailing separator.
const std::string& Root();
// Writes the bytes to Root() + name and returns the path.
std::string WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size);

}  // namespace quilo::fuzz
