// Contact lines, office hours and the contact message.
#include "support/ContactInfo.h"

#include <chrono>
#include <cstdio>

#include "support/MakerContacts.h"
#include "support/MessageBoxes.h"

namespace quilo {

using namespace std::chrono;

namespace {

// The n-th Sunday of a month at 02:00, as a moment on the same scale as the
// standard-time value it is compared with.
sys_time<milliseconds> SundayAt2(int y, unsigned m, unsigned n) {
    // Sunday[n] picks the n-th Sunday of the month, and year_month_weekday turns it into a day
    // count; 02:00 is then added on that day.
    sys_days d{year_month_weekday{year{y}, month{m}, Sunday[n]}};
    return d + hours(2);
}

milliseconds TimeOfDay(const DateTime& t) {
    return hours(t.hour) + minutes(t.minute) + seconds(t.second) + milliseconds(t.millisecond);
}
}  // namespace

DateTime EasternOf(TimePoint utc) {
    // The year is taken from the standard-time value, so both limits lie on the same scale as t.
    sys_time<milliseconds> t = time_point_cast<milliseconds>(utc) - hours(5);
    const int y = UtcOf(t).year;
    // Example: a UTC moment of 06:30 in July becomes 01:30 standard time and then 02:30 daylight
    // time; in January it stays 01:30.
    if (SundayAt2(y, 3, 2) <= t && t < SundayAt2(y, 11, 1)) t += hours(1);
    return UtcOf(t);
}

DateTime EasternNow() { return EasternOf(ThePlatform().Now()); }

int DayOfWeek(const DateTime& d) {
    sys_days days{year_month_day{year{d.year}, month{unsigned(d.month)}, day{unsigned(d.day)}}};
    // iso_encoding gives 1 for Monday up to 7 for Sunday, which is the range the header promises.
    return int(weekday{days}.iso_encoding());
}

int MinutesUntilOpen(const DateTime& now, int openHour) {
    // The opening keeps now's seconds and milliseconds, so the wait is a
    // whole number of minutes.
    const milliseconds current = TimeOfDay(now);
    // Example: at 10:20:15.500 with openHour 13, the opening is 13:00:15.500 and the wait is 160
    // minutes.
    milliseconds opening = hours(openHour) + seconds(now.second) + milliseconds(now.millisecond);
    // Example: at 17:30 with openHour 8, the opening becomes 32:00 counted from today's midnight,
    // so the wait is 870 minutes.
    if (now.hour >= openHour) opening += days(1);
    return int(duration_cast<minutes>(opening - current).count());
}

std::string WaitText(int wait) {
    char buf[64];
    // Example: 870 gives "Will open in 14 hour, 30 minutes".
    std::snprintf(buf, sizeof buf, "Will open in %d hour, %d minutes", wait / 60, wait % 60);
    return buf;
}

LineStatus StatusAt(const DateTime& eastern) {
    LineStatus s;
    // Saturday (6) and Sunday (7) show the same closed text on both lines and skip the wait.
    if (DayOfWeek(eastern) >= 6) {
        s.tech = s.orders = "OFFICE is CLOSED UNTIL MONDAY";
        return s;
    }
    const int hour = eastern.hour;
    s.tech = hour >= kTechOpenHour && hour < kCloseHour
                 ? "TECH SUPPORT line is OPEN"
                 : WaitText(MinutesUntilOpen(eastern, kTechOpenHour));
    s.orders = hour >= kOrdersOpenHour && hour < kCloseHour
                   ? "ORDERS LINE is OPEN*"
                   : WaitText(MinutesUntilOpen(eastern, kOrdersOpenHour));
    return s;
}

std::string TimeText(const DateTime& t) {
    // Maps hour 0 to 12 and hour 14 to 2, while the designator still uses the 24-hour value.
    int h12 = t.hour % 12;
    if (h12 == 0) h12 = 12;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d ", h12, t.minute);
    return buf + ThePlatform().TimeDesignator(t.hour >= 12);
}

std::string ContactMessage(const DateTime& eastern) {
    const LineStatus status = StatusAt(eastern);
    const std::string lines[] = {
        "MARROWBY OFFICE TIME NOW IS   " + TimeText(eastern),
        "     (Eastern Time Zone)",
        "",
        std::string("TECH SUPPORT:  ") + kTechSupportPhone,
        "     Hours:  1pm to 5pm, Mon to Fri",
        "     " + status.tech,
        "",
        std::string("ORDERS:  ") + kOrdersPhone,
        "     Hours:  8am to 5pm, Mon to Fri",
        "     (* NO TECH SUPPORT ON ORDER LINE)",
        "     " + status.orders,
        "",
        "EMAIL CONTACTS:",
        std::string("     Technical Support: ") + kTechSupportEmail,
        std::string("     Bugreports: ") + kBugReportEmail,
        std::string("     Suggestions: ") + kSuggestionsEmail,
        "",
        std::string("     or go to ") + kMakerWebSite + " then ",
        "     click \"Contact Us\" at the top of",
        "     any page.",
        "",
        "Note: Our offices are closed on USA postal holidays.",
    };
    std::string message;
    for (const std::string& line : lines) {
        // Compares addresses, so a newline goes before every line but the first.
        if (&line != &lines[0]) message += '\n';
        message += line;
    }
    return message;
}

void ShowContactInfo() { ShowTitled("Marrowby Contact Information", ContactMessage(EasternNow())); }

}  // namespace quilo
