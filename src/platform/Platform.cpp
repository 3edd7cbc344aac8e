// The process-wide platform instance and the clock helpers built on it.
#include "platform/Platform.h"

#include <chrono>
#include <stdexcept>

namespace quilo {
namespace {
// Stays null until SetPlatform installs one; the pointer is held but never owned or deleted.
Platform* g_platform = nullptr;
}  // namespace

Platform& ThePlatform() {
    if (!g_platform) throw std::logic_error("no platform installed");
    return *g_platform;
}

// Passing null uninstalls the platform, so ThePlatform throws again afterwards.
void SetPlatform(Platform* platform) { g_platform = platform; }

void Platform::WaitForWorker(const std::function<bool()>& step, int tickMs) {
    for (;;) {
        std::uint64_t seen;
        {
            std::lock_guard<std::mutex> lock(waitMutex_);
            // The count is read before step runs, so a WakeWaiter during step already differs when
            // the wait below starts, and that wait returns at once.
            seen = wakes_;
        }
        if (step()) return;
        // A wake that came while step ran is not lost: it moved the count.
        std::unique_lock<std::mutex> lock(waitMutex_);
        // The predicate also absorbs spurious wake-ups; without a wake the step is retried after
        // tickMs.
        waitWake_.wait_for(lock, std::chrono::milliseconds(tickMs), [&] { return wakes_ != seen; });
    }
}

void Platform::WakeWaiter() {
    {
        std::lock_guard<std::mutex> lock(waitMutex_);
        ++wakes_;
    }
    waitWake_.notify_all();
}

DateTime LocalNow() {
    Platform& p = ThePlatform();
    return p.ToLocal(p.Now());
}

DateTime UtcOf(TimePoint t) {
    using namespace std::chrono;
    auto ms = time_point_cast<milliseconds>(t);
    // floor, not a plain cast, keeps times before 1970 on the right day: 1969-12-31 23:00 floors
    // to that day, leaving a positive 23 hours.
    auto days = floor<std::chrono::days>(ms);
    year_month_day ymd{sys_days{days}};
    auto rest = ms - days;
    hh_mm_ss<milliseconds> hms{rest};
    DateTime d;
    d.year = int(ymd.year());
    d.month = int(unsigned(ymd.month()));
    d.day = int(unsigned(ymd.day()));
    d.hour = int(hms.hours().count());
    d.minute = int(hms.minutes().count());
    d.second = int(hms.seconds().count());
    d.millisecond = int(hms.subseconds().count());
    return d;
}

int DayNumber(int year, int month, int day) {
    using namespace std::chrono;
    sys_days date = year_month_day{std::chrono::year{year}, std::chrono::month{unsigned(month)},
                                   std::chrono::day{unsigned(day)}};
    // 1899-12-30 counts as day 0, so 1899-12-31 gives 1 and 1900-01-01 gives 2.
    sys_days epoch = year_month_day{std::chrono::year{1899}, December, std::chrono::day{30}};
    return int((date - epoch).count());
}

}  // namespace quilo
