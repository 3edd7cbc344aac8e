// Cost of choosing the message to offer from a hostile alert section: a
// versions text of the 32 MiB limit made of empty records (";"), which the
// maker's zlib payload shrinks to a few kilobytes. The scan walks the
// records once and reads the message log once, so the whole section takes
// a small fraction of a second.
//
// Measured on the 2-core machine (release build, shared with a build): 397 ms
// CPU for the 33.5 million records (the walk before it took minutes for
// 300,000).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "TestPlatform.h"
#include "messages/Alerts.h"
#include "versions/Inflate.h"

namespace {

const std::string& Section() {
    static const std::string text = [] {
        std::string t = "[alerts=msgs]";
        t.append(quilo::kMaxInflatedText - t.size() - 1, ';');
        t += "=";
        return t;
    }();
    return text;
}

void BM_FirstAvailableAlertOfEmptyRecords(benchmark::State& state) {
    const std::string& alerts = Section();
    // A temporary folder as the installation; the message log is missing.
    quilo::test::TestPlatform platform;
    const std::string log = platform.Root() + "docs/marrowby/MBCommon.ini";
    for (auto _ : state) {
        std::int32_t count = 0;
        benchmark::DoNotOptimize(quilo::FirstAvailableAlert(alerts, count, log));
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(alerts.size()));
}
BENCHMARK(BM_FirstAvailableAlertOfEmptyRecords)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
