// What the download benchmarks share: a folder with a file of random bytes,
// the curl tool's own time for fetching a URL, and the median of a series.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace quilo::bench {

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Bytes that do not compress, the same for every run.
inline std::string RandomBytes(std::size_t bytes) {
    std::string data(bytes, '\0');
    std::mt19937_64 random(42);
    for (std::size_t i = 0; i + 8 <= bytes; i += 8) {
        const std::uint64_t r = random();
        std::memcpy(data.data() + i, &r, 8);
    }
    return data;
}

// Seconds the curl tool reports for the whole transfer into /dev/null (its
// own time_total, so its process start is not counted); negative on
// failure. The trust is the transport's: the site's authority plus the
// system's hashed certificate folder.
inline double CurlSeconds(const std::string& url, const std::string& caFile, std::size_t expected) {
    const std::string command = "curl -sS --fail --cacert '" + caFile +
                                "' --capath /etc/ssl/certs -o /dev/null -w '%{time_total} %{size_download}' '" + url +
                                "'";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    double seconds = -1;
    unsigned long long size = 0;
    if (std::fscanf(p, "%lf %llu", &seconds, &size) != 2) seconds = -1;
    if (pclose(p) != 0 || size != expected) return -1;
    return seconds;
}

// Prints the medians of both series as throughput and their ratio.
inline void PrintComparison(const char* ours, const std::vector<double>& oursSeconds,
                            const std::vector<double>& curlSeconds, std::size_t bytes) {
    const double mib = static_cast<double>(bytes) / (1024.0 * 1024.0);
    const double oursRate = mib / Median(oursSeconds);
    const double curlRate = mib / Median(curlSeconds);
    std::printf("%-34s median %.3f s, %.1f MiB/s\n", ours, Median(oursSeconds), oursRate);
    std::printf("%-34s median %.3f s, %.1f MiB/s\n", "curl tool:", Median(curlSeconds), curlRate);
    std::printf("ratio / curl: %.2f (goal: at least 0.90)\n", oursRate / curlRate);
}

}  // namespace quilo::bench
