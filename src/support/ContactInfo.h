// "Contact Us": the maker's telephone lines with their office hours, whether
// each line is open right now (in US Eastern time, worked out from the UTC
// clock so the computer's own time zone does not matter) and how long until
// it opens, and the e-mail contacts.
#pragma once

#include <string>

#include "platform/Platform.h"

namespace quilo {

// US Eastern wall-clock time of a UTC moment: standard time (UTC - 5 hours),
// plus one hour from the second Sunday of March 02:00 up to the first Sunday
// of November 02:00, both limits compared with the standard time.
DateTime EasternOf(TimePoint utc);
// The platform clock's current moment in US Eastern time.
DateTime EasternNow();

// Day of the week of a date: 1 = Monday to 7 = Sunday.
int DayOfWeek(const DateTime& d);

// Office hours, Monday to Friday, Eastern time; a line is open while the hour
// lies from its opening hour to 16.
inline constexpr int kTechOpenHour = 13;
inline constexpr int kOrdersOpenHour = 8;
inline constexpr int kCloseHour = 17;

// Whole minutes until a line opens at openHour:00: today when now's hour is
// below the opening hour, else on the next day (whatever day that is).
int MinutesUntilOpen(const DateTime& now, int openHour);
// "Will open in %d hour, %d minutes" for a wait in minutes.
std::string WaitText(int minutes);

// The status lines of the two telephone lines at an Eastern time.
struct LineStatus {
    std::string tech;
    std::string orders;
};
LineStatus StatusAt(const DateTime& eastern);

// "hh:mm " and the locale's AM or PM designator (from the platform) on the
// 12-hour clock, for example "02:05 PM".
std::string TimeText(const DateTime& t);

// The 22-line contact message for an Eastern time; lines end with "\n"
// except the last.
std::string ContactMessage(const DateTime& eastern);

// Shows the contact message for the current Eastern time in a titled box.
void ShowContactInfo();

}  // namespace quilo
