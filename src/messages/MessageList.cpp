// The message viewer's list and texts.
#include "messages/MessageList.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/Platform.h"
#include "support/LinkCheck.h"
#include "support/VexFiles.h"
#include "support/VexUtils.h"

namespace fs = std::filesystem;

namespace quilo {

namespace {

bool HasRtfExtension(const std::string& lowerName) {
    return lowerName.size() >= 4 && lowerName.compare(lowerName.size() - 4, 4, ".rtf") == 0;
}

// The local day of a directory entry's last-write time; 0 when unknown.
int LastWriteDay(const fs::directory_entry& entry) {
    std::error_code ec;
    fs::file_time_type ft = entry.last_write_time(ec);
    if (ec) return 0;
    auto sys = std::chrono::file_clock::to_sys(ft);
    const DateTime local =
        ThePlatform().ToLocal(std::chrono::time_point_cast<TimePoint::duration>(sys));
    return DayNumber(local.year, local.month, local.day);
}

// The date of a day number (days since 30 December 1899).
DateTime DateOfDay(int day) {
    using namespace std::chrono;
    const sys_days epoch = year_month_day{year{1899}, December, std::chrono::day{30}};
    const year_month_day ymd{epoch + days{day}};
    DateTime d;
    d.year = int(ymd.year());
    d.month = int(unsigned(ymd.month()));
    d.day = int(unsigned(ymd.day()));
    return d;
}

void ExchangeSort(std::vector<MessageEntry>& e, int lo, int hi) {
    // The larger part is sorted by the loop, the smaller by recursion, so the
    // depth stays logarithmic; the order of exchanges is the same as sorting
    // (lo, j) before (i, hi).
    while (lo < hi) {
        const int pivot = e[std::size_t((lo + hi) / 2)].day;
        int i = lo, j = hi;
        do {
            while (e[std::size_t(i)].day < pivot) ++i;
            while (e[std::size_t(j)].day > pivot) --j;
            if (i <= j) {
                std::swap(e[std::size_t(i)], e[std::size_t(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        // The two parts do not overlap, so sorting them in either order gives
        // the same result.
        if (j - lo < hi - i) {
            if (lo < j) ExchangeSort(e, lo, j);
            lo = i;
        } else {
            if (i < hi) ExchangeSort(e, i, hi);
            hi = j;
        }
    }
}

}  // namespace

std::vector<MessageEntry> ListMessageFiles(const std::string& folder) {
    std::vector<MessageEntry> entries;
    std::error_code ec;
    const fs::path dir = folder.empty() ? fs::current_path(ec) : fs::path(folder);
    if (ec) return entries;
    fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    if (ec) return entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::string fileName = it->path().filename().string();
        std::string name = LowerCase(fileName);
        if (!HasRtfExtension(name)) continue;
        entries.push_back(MessageEntry{std::move(name), LastWriteDay(*it), std::move(fileName)});
    }
    // The system lists a folder in no fixed order, where Windows lists its
    // folders in name order; the day sort below then orders messages of one
    // day from that. Sorting by name first gives the same order on every
    // opening, and the one the launcher shows on Windows.
    std::sort(entries.begin(), entries.end(),
              [](const MessageEntry& a, const MessageEntry& b) { return a.name < b.name; });
    return entries;
}

void SortMessagesByDay(std::vector<MessageEntry>& entries) {
    if (entries.size() > 1) ExchangeSort(entries, 0, int(entries.size()) - 1);
}

int IndexOfMessage(const std::vector<MessageEntry>& entries, const std::string& name) {
    const std::string key = LowerCase(ExtractFileName(name));
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == key) return int(i);
    return -1;
}

SavedMessage SplitSavedMessage(const std::string& content) {
    SavedMessage m;
    const std::size_t at = content.find(kParameters);
    if (at == std::string::npos) {
        m.text = content;
        return m;
    }
    m.text = content.substr(0, at);
    m.title = QuotedField(content.substr(at), ',', 3);
    return m;
}

bool TargetNamesMessage(const std::string& target) {
    return target.find(".rtf") != std::string::npos;
}

std::string MessageFolderOf(const std::string& target) {
    return TargetNamesMessage(target) ? ExtractFilePath(target) : target;
}

std::string MessageWindowTitle(const std::string& path, int day, const std::string& title) {
    return Format("Message %s, %s %s",
                  {FileStem(path), ThePlatform().ShortDate(DateOfDay(day)), title});
}

std::string DeleteHint(const std::string& path) {
    return Format("Delete this message file (%s.rtf will be recycled).", {FileStem(path)});
}

std::string LinkToOpen(const std::string& url) {
    if (!IsLinkSafeToOpen(url)) return "";
    const std::string lower = LowerCase(url);
    for (const char* scheme : {"http://", "https://", "mailto:"})
        if (lower.rfind(scheme, 0) == 0 && lower.size() > std::char_traits<char>::length(scheme))
            return LinkWithAsciiHost(url);
    if (lower.rfind("www.", 0) == 0 && lower.size() > 4) return LinkWithAsciiHost("http://" + url);
    return "";
}

void MessageList::Open(const std::string& target) {
    folder_ = MessageFolderOf(target);
    entries_ = ListMessageFiles(folder_);
    SortMessagesByDay(entries_);
    current_ = TargetNamesMessage(target) ? IndexOfMessage(entries_, target) : Count() - 1;
}

std::string MessageList::CurrentPath() const {
    return HasMessage() ? folder_ + entries_[std::size_t(current_)].fileName : std::string();
}

void MessageList::Next() {
    if (current_ < Count() - 1) ++current_;
}

void MessageList::Prev() {
    if (current_ > 0) --current_;
}

void MessageList::RemoveCurrent() {
    if (!HasMessage()) return;
    entries_.erase(entries_.begin() + current_);
    if (current_ >= Count()) --current_;
}

}  // namespace quilo
