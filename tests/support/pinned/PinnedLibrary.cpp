// A library linked never to be unloaded (as OpenSSL's are), with a table of
// constants several pages long, for the tests of the platform's loader.
#include <cstddef>

namespace {
constexpr std::size_t kEntries = 64 * 1024;
struct Table {
    unsigned values[kEntries];
};
constexpr Table MakeTable() {
    Table t{};
    for (std::size_t i = 0; i < kEntries; ++i) t.values[i] = static_cast<unsigned>(i * 2654435761u);
    return t;
}
constexpr Table kTable = MakeTable();
}  // namespace

// The sum of the whole table: every page of it is read.
extern "C" __attribute__((visibility("default"))) unsigned pinned_table_sum() {
    unsigned sum = 0;
    const volatile unsigned* values = kTable.values;
    for (std::size_t i = 0; i < kEntries; ++i) sum += values[i];
    return sum;
}
