// Cost of unpacking and parsing the versions file: 1 MiB of versions text
// (many upgrade entries and alert records, CR LF line ends), compressed as
// the maker publishes it; UnpackVersions + InitializeData against a bare
// zlib inflate of the same payload into a buffer of the announced size.
// Target: at most 1.5x the bare inflate.
//
// Measured on the 2-core machine (release build, CPU time, medians of 7):
//   cold (fresh pages, as the one load of a run): 2.13 ms against 1.55 ms, 1.37x;
//   warm loop: 2.08 ms against 1.32 ms, 1.58x. glibc hands the ~2 MiB this
//     loop frees (text and sections) back to the system on every iteration
//     and faults it in again, while the bare inflate's 1 MiB stays mapped;
//     with MALLOC_TRIM_THRESHOLD_=268435456 MALLOC_MMAP_THRESHOLD_=268435456
//     the same loop is 1.62 ms against 1.33 ms, 1.22x.
//   Unpack alone equals the bare inflate (1.32 ms); the parse alone is 0.28 ms.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <zlib.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "versions/VersionsFormat.h"

namespace {

using quilo::TmbVersData;

const std::string& Text() {
    static const std::string text = [] {
        std::string t = "[Marrowby upgrades=exes]\r\n";
        const std::size_t quarter = (1u << 20) / 2;
        for (int i = 0; t.size() < quarter; ++i)
            t += "prog" + std::to_string(i) + "=3.50.0." + std::to_string(i % 97) + ",3.56.0." +
                 std::to_string(i % 89) + ",x,setup" + std::to_string(i) + ".exe\r\n";
        t += "[reserved]\r\nabcdefghij\r\n";
        t += "[alerts=msgs]\r\n";
        for (int i = 0; t.size() < (1u << 20) - 32; ++i)
            t += "M" + std::to_string(i) + "=46000,30,\"Title " + std::to_string(i) +
                 "\",qv lt,none,any\r\n";
        t += "[End Of File]\r\n";
        return t;
    }();
    return text;
}

std::string Payload() {
    const std::string& text = Text();
    uLongf n = compressBound(uLong(text.size()));
    std::string out(n, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(text.data()),
              uLong(text.size()), Z_DEFAULT_COMPRESSION);
    out.resize(n);
    return out;
}

const std::string& File() {
    static const std::string file = [] {
        char size[16];
        std::snprintf(size, sizeof size, "%08X", unsigned(Text().size()) ^ TmbVersData::kSizeMask);
        return "#MBV" + std::string(size) + Payload();
    }();
    return file;
}

// With cold = 1 the allocator hands its free memory back to the system
// before every iteration (untimed), so each load starts on fresh pages as the
// one load of a program run does.
void ColdStart(benchmark::State& state) {
    if (state.range(0) == 0) return;
    state.PauseTiming();
    malloc_trim(0);
    state.ResumeTiming();
}

void BM_UnpackAndParse(benchmark::State& state) {
    const std::string& file = File();
    for (auto _ : state) {
        ColdStart(state);
        TmbVersData data;
        data.FUrl = "127.0.0.1/exes/mbvers.dat";
        std::string error = data.UnpackVersions(file);
        data.InitializeData();
        if (!error.empty() || !data.FValid) throw std::runtime_error("bad benchmark file");
        benchmark::DoNotOptimize(data.FAlerts.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Text().size()));
}
BENCHMARK(BM_UnpackAndParse)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BareInflate(benchmark::State& state) {
    const std::string& file = File();
    const std::size_t payloadSize = file.size() - TmbVersData::kHeaderSize;
    for (auto _ : state) {
        ColdStart(state);
        std::string out(Text().size(), '\0');
        uLongf n = uLongf(out.size());
        int rc = uncompress(reinterpret_cast<Bytef*>(out.data()), &n,
                            reinterpret_cast<const Bytef*>(file.data() + TmbVersData::kHeaderSize),
                            uLong(payloadSize));
        if (rc != Z_OK || n != out.size()) throw std::runtime_error("bad benchmark payload");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Text().size()));
}
BENCHMARK(BM_BareInflate)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The two steps alone, for seeing where the time goes.
void BM_UnpackOnly(benchmark::State& state) {
    const std::string& file = File();
    for (auto _ : state) {
        TmbVersData data;
        data.FUrl = "127.0.0.1/exes/mbvers.dat";
        std::string error = data.UnpackVersions(file);
        benchmark::DoNotOptimize(data.FData.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Text().size()));
}
BENCHMARK(BM_UnpackOnly)->Unit(benchmark::kMillisecond);

void BM_ParseOnly(benchmark::State& state) {
    TmbVersData data;
    data.FData = Text();
    for (auto _ : state) {
        data.InitializeData();
        benchmark::DoNotOptimize(data.FAlerts.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Text().size()));
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
