// Download throughput of the web transport against the curl tool.
//
// Starts the local maker site (tools/site) over a folder holding one file of
// random bytes (64 MiB unless given in MiB as the first argument), then
// alternates, for a number of rounds (second argument, default 15): a
// thttpAccess::GetFile of the file with a progress callback (a fresh object,
// so the connection and TLS handshake are counted), and the curl tool
// fetching the same file from the same server into /dev/null (its own
// time_total, so its process start is not counted). Prints the median
// throughput of each and the ratio transport / curl.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "CurlBaseline.h"
#include "MakerSite.h"
#include "TestPlatform.h"
#include "net/WebAccess.h"

namespace fs = std::filesystem;

using quilo::bench::CurlSeconds;

int main(int argc, char** argv) {
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 15;
    const std::size_t bytes = mib * 1024 * 1024;

    quilo::test::TestPlatform platform;
    const std::string folder = platform.Root() + "site";
    platform.WriteFile("site/exes/big.bin", quilo::bench::RandomBytes(bytes));

    // Serves the folder on 127.0.0.1 and points the transport's trust at it.
    quilo::test::MakerSite site(folder);
    const std::string& caFile = site.CaFile();
    const std::string location = site.Host() + "/exes/big.bin";

    std::vector<double> ours, theirs;
    std::size_t callbacks = 0;
    for (int round = 0; round < rounds; ++round) {
        {
            quilo::thttpAccess web(site.Host(), "", "");
            std::uint32_t last = 0;
            web.OnProgress = [&](const std::string&, std::uint32_t pos, std::uint32_t, bool&) {
                last = pos;
                ++callbacks;
            };
            const auto t0 = std::chrono::steady_clock::now();
            const std::string body = web.GetFile(location);
            const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
            if (body.size() != bytes || last != bytes) {
                std::fprintf(stderr, "transport download failed (%zu bytes)\n", body.size());
                return 1;
            }
            ours.push_back(dt.count());
        }
        const double curl = CurlSeconds("https://" + location, caFile, bytes);
        if (curl <= 0) {
            std::fprintf(stderr, "curl download failed\n");
            return 1;
        }
        theirs.push_back(curl);
    }

    std::printf("file: %zu MiB, rounds: %d, progress calls per download: %zu\n", mib, rounds,
                callbacks / static_cast<std::size_t>(rounds));
    quilo::bench::PrintComparison("transport GetFile:", ours, theirs, bytes);
    return 0;
}
