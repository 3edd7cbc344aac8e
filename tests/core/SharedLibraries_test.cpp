// The platform's loader of shared libraries: a library that its load
// brought and that cannot leave (linked never to be unloaded) gives back the
// memory of its code and constants when the last handle goes, and still
// works afterwards, its pages read again from the file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/posix/PosixFiles.h"

using namespace quilo;

namespace {

// Resident kilobytes of the mappings of a file that are not writable; -1
// when the file is not mapped at all.
long ResidentReadOnlyKiB(const std::string& file) {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inFile = false, readOnly = false, mapped = false;
    long kib = 0;
    while (std::getline(smaps, line)) {
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode, path;
        if (line.find('-') != std::string::npos && line.find(':') != std::string::npos &&
            (fields >> range >> perms >> offset >> device >> inode) && range.find('-') != std::string::npos &&
            perms.size() == 4) {
            fields >> path;
            inFile = path == file;
            readOnly = perms[1] != 'w';
            mapped = mapped || inFile;
            continue;
        }
        if (inFile && readOnly && line.rfind("Rss:", 0) == 0) kib += std::stol(line.substr(4));
    }
    return mapped ? kib : -1;
}

TEST(SharedLibraries, ALibraryThatCannotLeaveGivesBackItsCodeAndConstantsAndStillWorks) {
    const std::string path = QUILO_PINNED_LIBRARY;
    ASSERT_EQ(ResidentReadOnlyKiB(path), -1) << "not loaded before the test";
    void* library = posix::LoadSharedLibrary(path);
    ASSERT_NE(library, nullptr);
    using Sum = unsigned (*)();
    auto sum = reinterpret_cast<Sum>(posix::SharedLibrarySymbol(library, "pinned_table_sum"));
    ASSERT_NE(sum, nullptr);
    const unsigned expected = sum();
    const long held = ResidentReadOnlyKiB(path);
    ASSERT_GE(held, 256) << "the table (256 KiB) was read";

    posix::UnloadSharedLibrary(library);
    const long released = ResidentReadOnlyKiB(path);
    EXPECT_GE(released, 0) << "still mapped: it cannot leave";
    EXPECT_LT(released, held / 4);
    // Its code and table come back from the file.
    EXPECT_EQ(sum(), expected);
    EXPECT_GE(ResidentReadOnlyKiB(path), 256);
}

}  // namespace
