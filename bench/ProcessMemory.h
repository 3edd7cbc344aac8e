// The benchmarks' look at their own memory: a line of /proc/self/status.
#pragma once

#include <cstring>
#include <fstream>
#include <string>

namespace quilo::bench {

// A figure of the process's status in KiB, by its key: "VmRSS:" (resident
// now) or "VmHWM:" (resident at the peak); -1 when the line is missing.
inline long StatusKiB(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
    return -1;
}

}  // namespace quilo::bench
