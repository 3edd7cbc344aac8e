// Alert records, the message log and the download of message files.
#include "messages/Alerts.h"

#include <exception>

#include "config/IniFile.h"
#include "messages/Eligibility.h"
#include "messages/MessageContainer.h"
#include "net/WebAccess.h"
#include "support/VexUtils.h"
#include "support/uLogging.h"
#include "versions/mbVers.h"

namespace quilo {
namespace {

// 1-based position of the first c at or after the 1-based position from; 0
// when there is none.
std::size_t PosFrom(const std::string& s, char c, std::size_t from) {
    if (from == 0) from = 1;
    std::size_t p = s.find(c, from - 1);
    return p == std::string::npos ? 0 : p + 1;
}

int TodayNumber() {
    const DateTime now = LocalNow();
    return DayNumber(now.year, now.month, now.day);
}

}  // namespace

// ---- on the alert section text ----------------------------------------------

int CountAlertRecords(const std::string& alerts) {
    const std::size_t first = alerts.find(']');
    const std::size_t lastEquals = alerts.rfind('=');
    if (first == std::string::npos || lastEquals == std::string::npos) return 0;
    int count = 0;
    for (std::size_t p = first; p != std::string::npos && p < lastEquals; p = alerts.find(';', p + 1))
        ++count;
    return count;
}

int AlertCount(const std::string& alerts, std::int32_t& cachedCount) {
    if (cachedCount <= 0) cachedCount = CountAlertRecords(alerts);
    return cachedCount;
}

std::string GetAlertRecord(const std::string& alerts, int index) {
    if (index < 0) return "";
    const std::size_t len = alerts.size();
    std::size_t b = PosFrom(alerts, ']', 1);
    std::size_t from = 0;
    long i = index;
    do {
        from = b + 1;
        b = PosFrom(alerts, ';', from);
        if (b == 0) b = len + 1;
        --i;
    } while (b < len && i >= 0);
    if (i >= 0) return "";
    return alerts.substr(from - 1, b - from);
}

std::string AlertFolder(const std::string& alerts) {
    const std::size_t start = PosFrom(alerts, '=', 1) + 1;
    const std::size_t close = PosFrom(alerts, ']', start);
    if (close == 0 || close - 1 <= start) return "";
    return alerts.substr(start - 1, close - start) + "/";
}

bool IsSafeAlertId(const std::string& id) {
    if (id.empty() || id == "." || id == "..") return false;
    // The publishing tool's character set: such an id is a file name here
    // and a path segment of a URL without any escaping.
    for (char c : id) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == '.' || c == '_' || c == '-';
        if (!allowed) return false;
    }
    return true;
}

std::string AlertFileName(const std::string& alerts, int index) {
    const std::string record = GetAlertRecord(alerts, index);
    if (record.find('=') == std::string::npos) return "";
    const std::string id = TextBefore(record, '=');
    if (!IsSafeAlertId(id)) return "";
    return AlertFolder(alerts) + id + ".dat";
}

bool AlertHandled(const IniFile& log, const std::string& record) {
    const std::string id = TextBefore(record, '=');
    bool handled = false;
    try {
        if (!id.empty() && log.ValueExists(kMessageLogSection, id)) {
            const std::string value = log.ReadString(kMessageLogSection, id, "");
            if (!value.empty()) {
                const std::string state = QuotedField(value, ',', 2);
                handled = !state.empty() && (state[0] == '0' || state[0] == '1');
            }
        }
    } catch (const std::exception&) {
        // A log that cannot be read (a folder in its place) marks nothing.
        handled = false;
    }
    LogFmt("AlertHandled: <%s> %s", {id, handled ? "T" : "F"});
    return handled;
}

int FirstAvailableAlert(const std::string& alerts, std::int32_t& cachedCount,
                        const std::string& sharedIni) {
    const IniFile log(sharedIni);
    const int count = AlertCount(alerts, cachedCount);
    for (int i = 0; i < count; ++i) {
        const std::string record = GetAlertRecord(alerts, i);
        if (AlertHandled(log, record) || AlertEligible(record).empty()) continue;
        // The id names the message file on the server and the saved message
        // on disk; one that is no plain file name is never offered.
        const std::string id = TextBefore(record, '=');
        if (!IsSafeAlertId(id)) {
            LogFmt("AlertAvailable: <%s> is not a file name, skipped", {id});
            continue;
        }
        return i;
    }
    return -1;
}

std::string AlertTitle(const std::string& alerts, int index) {
    if (index < 0) return "";
    std::string rest = GetAlertRecord(alerts, index);
    SplitOff(rest, "=");
    return QuotedField(rest, ',', 3);
}

std::string AlertId(const std::string& alerts, int index) {
    if (index < 0) return "";
    std::string rest = GetAlertRecord(alerts, index);
    return SplitOff(rest, "=");
}

bool MarkAlertHandled(const std::string& alerts, int index, const std::string& sharedIni) {
    if (index < 0) return false;
    std::string rest = GetAlertRecord(alerts, index);
    const std::string id = SplitOff(rest, "=");
    const std::string title = QuotedField(rest, ',', 3);
    // The shared folder may not exist yet on a fresh machine.
    std::string folder = ExtractFilePath(sharedIni);
    EnsureDirExists(folder);
    IniFile log(sharedIni);
    try {
        return log.WriteString(kMessageLogSection, id, Format("%d,1,%s", {TodayNumber(), title}));
    } catch (const std::exception&) {
        // A log that cannot even be read is not written: the entry is lost
        // and the message is offered again, as when the folder is missing.
        return false;
    }
}

std::string GetAlertMessage(tAbstractWebAccess& web, const std::string& host,
                            const std::string& alerts, int index, const std::string& urlSuffix) {
    if (index < 0) return "";
    const std::string name = AlertFileName(alerts, index);
    if (name.empty()) return "";
    const std::string raw = web.GetFile(WithTrailingSlash(host) + name + urlSuffix);
    if (raw.empty()) return "";
    return UnpackAlertMessage(raw);
}

// ---- on the versions service ------------------------------------------------

int AlertCount(TmbVers& vers) { return AlertCount(vers.FAlerts, vers.FAlertCount); }

std::string GetAlertRecord(const TmbVers& vers, int index) {
    return GetAlertRecord(vers.FAlerts, index);
}

std::string AlertFolder(const TmbVers& vers) { return AlertFolder(vers.FAlerts); }

std::string AlertFileName(const TmbVers& vers, int index) {
    return AlertFileName(vers.FAlerts, index);
}

bool AlertAvailable(TmbVers& vers) {
    vers.FAlertIndex = -1;
    vers.FAlertIndex = FirstAvailableAlert(vers.FAlerts, vers.FAlertCount, vers.FSharedIni);
    return vers.FAlertIndex >= 0;
}

std::string AlertTitle(const TmbVers& vers) { return AlertTitle(vers.FAlerts, vers.FAlertIndex); }

std::string AlertId(const TmbVers& vers) { return AlertId(vers.FAlerts, vers.FAlertIndex); }

bool MarkAlertHandled(const TmbVers& vers) {
    return MarkAlertHandled(vers.FAlerts, vers.FAlertIndex, vers.FSharedIni);
}

std::string GetAlertMessage(TmbVers& vers) {
    if (!vers.FWeb) return "";
    return GetAlertMessage(*vers.FWeb, vers.FHost, vers.FAlerts, vers.FAlertIndex, vers.FUrlSuffix);
}

}  // namespace quilo
