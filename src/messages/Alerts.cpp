// Alert records, the message log and the download of message files.
#include "messages/Alerts.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <unordered_map>

#include "config/IniFile.h"
#include "messages/Eligibility.h"
#include "messages/MessageContainer.h"
#include "messages/MessageList.h"
#include "net/WebAccess.h"
#include "support/VexFiles.h"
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

// Calls visit(index, record) for the records of the section in order, in one
// pass over the text, until it returns false. The records are the pieces
// after the first "]" (the start of the text without one), each ended by a
// ";" or the end of the text; a ";" that is the last byte ends the walk.
template <class Visit>
void ForEachAlertRecord(const std::string& alerts, Visit visit) {
    const std::size_t len = alerts.size();
    // 1-based, as the record rules are written: b is the byte that ended
    // the previous record.
    std::size_t b = PosFrom(alerts, ']', 1);
    for (int index = 0;; ++index) {
        const std::size_t from = b + 1;
        b = PosFrom(alerts, ';', from);
        if (b == 0) b = len + 1;
        const std::string_view record =
            std::string_view(alerts).substr(std::min(from - 1, len), b - from);
        if (!visit(index, record) || b >= len) return;
    }
}

bool IsHandledValue(const std::string& value) {
    if (value.empty()) return false;
    const std::string state = QuotedField(value, ',', 2);
    return !state.empty() && (state[0] == '0' || state[0] == '1');
}

// The message log read once: the values of section "messagelog" by key
// (letter case ignored, the first of equal keys wins, as IniFile reads
// them), so one check asks the disk once however many records it looks at.
class MessageLog {
public:
    explicit MessageLog(const std::string& sharedIni) {
        try {
            for (const std::string& pair : IniFile(sharedIni).ReadSectionValues(kMessageLogSection)) {
                const std::size_t eq = pair.find('=');
                values_.emplace(LowerCase(pair.substr(0, eq)), pair.substr(eq + 1));
            }
        } catch (const std::exception&) {
            // A log that cannot be read marks nothing.
            values_.clear();
        }
    }
    // AlertHandled on the log as read.
    bool Handled(const std::string& record) const {
        const std::string id = TextBefore(record, '=');
        bool handled = false;
        if (!id.empty()) {
            const auto it = values_.find(LowerCase(Trimmed(id)));
            handled = it != values_.end() && IsHandledValue(it->second);
        }
        LogFmt("AlertHandled: <%s> %s", {id, handled ? "T" : "F"});
        return handled;
    }

private:
    static std::string Trimmed(const std::string& s) {
        std::size_t b = 0, e = s.size();
        while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
        while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
        return s.substr(b, e - b);
    }
    std::unordered_map<std::string, std::string> values_;
};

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
    std::string found;
    ForEachAlertRecord(alerts, [&](int i, std::string_view record) {
        if (i < index) return true;
        found = std::string(record);
        return false;
    });
    return found;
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
        if (!id.empty() && log.ValueExists(kMessageLogSection, id))
            handled = IsHandledValue(log.ReadString(kMessageLogSection, id, ""));
    } catch (const std::exception&) {
        // A log that cannot be read (a folder in its place) marks nothing.
        handled = false;
    }
    LogFmt("AlertHandled: <%s> %s", {id, handled ? "T" : "F"});
    return handled;
}

int FirstAvailableAlert(const std::string& alerts, std::int32_t& cachedCount,
                        const std::string& sharedIni) {
    const int count = AlertCount(alerts, cachedCount);
    if (count <= 0) return -1;
    const MessageLog log(sharedIni);
    int found = -1;
    // One pass over the records up to the count; the log is read once.
    ForEachAlertRecord(alerts, [&](int i, std::string_view piece) {
        if (i >= count) return false;
        // A record without "=" has no dates, so it is never meant for
        // anyone; passing it by at once keeps a section of empty records
        // (";;;...") cheap.
        if (piece.find('=') == std::string_view::npos) return true;
        const std::string record(piece);
        if (log.Handled(record) || AlertEligible(record).empty()) return true;
        // The id names the message file on the server and the saved message
        // on disk; one that is no plain file name is never offered.
        const std::string id = TextBefore(record, '=');
        if (!IsSafeAlertId(id)) {
            LogFmt("AlertAvailable: <%s> is not a file name, skipped", {id});
            return true;
        }
        found = i;
        return false;
    });
    return found;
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

std::string SavedMessageTrailer(const std::string& alerts, int index) {
    if (index < 0) return "";
    std::string rest = GetAlertRecord(alerts, index);
    SplitOff(rest, "=");
    std::string title = QuotedField(rest, ',', 3);
    if (title.find(',') != std::string::npos) title = '"' + title + '"';
    return kParameters + QuotedField(rest, ',', 1) + "," + QuotedField(rest, ',', 2) + "," + title;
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
    const std::string raw = web.GetFileAtMost(WithTrailingSlash(host) + name + urlSuffix, kMaxFormatFileBytes);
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

std::string SavedMessageTrailer(const TmbVers& vers) {
    return SavedMessageTrailer(vers.FAlerts, vers.FAlertIndex);
}

bool MarkAlertHandled(const TmbVers& vers) {
    return MarkAlertHandled(vers.FAlerts, vers.FAlertIndex, vers.FSharedIni);
}

std::string GetAlertMessage(TmbVers& vers) {
    if (!vers.FWeb) return "";
    return GetAlertMessage(*vers.FWeb, vers.FHost, vers.FAlerts, vers.FAlertIndex, vers.FUrlSuffix);
}

}  // namespace quilo
