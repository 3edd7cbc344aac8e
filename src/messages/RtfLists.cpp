// The reader's lists: the list table (\listtable: each list's levels, their
// number format, start and text) and the overrides that name them (\ls),
// and the number or bullet of a list paragraph that comes without its own
// \listtext, counted per list and level as a word processor counts.
#include <algorithm>
#include <string>

#include "messages/RtfReaderState.h"

namespace quilo::rtf {

namespace {

// Lists, overrides and level text kept of one document.
constexpr std::size_t kMaxLists = 1024;
constexpr std::size_t kMaxLevels = 9;
constexpr std::size_t kMaxLevelText = 256;
// The longest number or bullet written (a level's text with its numbers).
constexpr std::size_t kMaxListMarker = 64;

void AppendRoman(std::string& out, std::int32_t n, bool upper) {
    static constexpr struct {
        int value;
        const char* upper;
        const char* lower;
    } kDigits[] = {{1000, "M", "m"}, {900, "CM", "cm"}, {500, "D", "d"}, {400, "CD", "cd"},
                   {100, "C", "c"},  {90, "XC", "xc"},  {50, "L", "l"},  {40, "XL", "xl"},
                   {10, "X", "x"},   {9, "IX", "ix"},   {5, "V", "v"},   {4, "IV", "iv"},
                   {1, "I", "i"}};
    for (const auto& d : kDigits)
        while (n >= d.value) {
            out += upper ? d.upper : d.lower;
            n -= d.value;
        }
}

// A level's number in its format (\levelnfc): 0 decimal, 1 and 2 upper and
// lower roman, 3 and 4 upper and lower letters (a..z, then aa..zz, ...),
// 22 decimal of two digits; 23 (bullet) and 255 (none) show no number.
// Other formats (of other scripts) are decimal.
void AppendNumber(std::string& out, std::int32_t n, std::uint8_t format) {
    switch (format) {
        case 1: case 2:
            if (n >= 1 && n < 4000) {
                AppendRoman(out, n, format == 1);
                return;
            }
            break;
        case 3: case 4:
            if (n >= 1) {
                const char letter = char((format == 3 ? 'A' : 'a') + (n - 1) % 26);
                out.append(std::min<std::size_t>(std::size_t((n - 1) / 26 + 1), kMaxListMarker), letter);
                return;
            }
            break;
        case 22:
            if (n >= 0 && n < 10) out += '0';
            break;
        case 23: case 255:
            return;
        default:
            break;
    }
    out += std::to_string(n);
}

}  // namespace

void Reader::ApplyListWord(Word word, bool hasParam, long long param) {
    auto clampInt = [](long long v, long long lo, long long hi) {
        return int(std::clamp(v, lo, hi));
    };
    if (st_.dest == Dest::ListOverrides) {
        // {\listoverride\listidN ...\lsM}: paragraphs of list M are of list N.
        if (word == Word::Listoverride) overrideList_ = 0;
        else if (word == Word::Listid) overrideList_ = param;
        else if (word == Word::Ls && listOverrides_.size() < kMaxLists) listOverrides_[param] = overrideList_;
        return;
    }
    if (word == Word::List) {
        readingList_ = lists_.size() < kMaxLists;
        if (readingList_) lists_.emplace_back();
        return;
    }
    if (!readingList_) return;
    List& list = lists_.back();
    if (word == Word::Listid) {
        list.id = param;
        listIndex_.emplace(param, lists_.size() - 1);
        return;
    }
    if (word == Word::Listlevel) {
        // Levels beyond the ninth are read into the ninth.
        if (list.levels.size() < kMaxLevels) list.levels.emplace_back();
        else list.levels.back() = ListLevel{};
        return;
    }
    if (list.levels.empty()) return;
    ListLevel& level = list.levels.back();
    switch (word) {
        case Word::Levelnfc: level.format = std::uint8_t(clampInt(param, 0, 255)); return;
        case Word::Levelstartat: level.startAt = clampInt(param, 0, 32767); return;
        case Word::Levelfollow: level.follow = std::uint8_t(clampInt(param, 0, 2)); return;
        case Word::Levelnorestart: level.noRestart = !hasParam || param != 0; return;
        case Word::F: level.fontNumber = param; return;
        case Word::Leveltext:
            st_.dest = Dest::LevelText;
            inLevelNumbers_ = false;
            level.text.clear();
            return;
        case Word::Levelnumbers:
            st_.dest = Dest::LevelText;
            inLevelNumbers_ = true;
            level.numberAt.reset();
            level.numbersGiven = true;
            return;
        default: return;
    }
}

void Reader::AddLevelText(std::uint32_t item) {
    if (!readingList_ || lists_.back().levels.empty()) return;
    ListLevel& level = lists_.back().levels.back();
    if (inLevelNumbers_) {
        const std::uint32_t at = item & ~kRawByte;
        if (at < level.numberAt.size()) level.numberAt.set(at);
    } else if (level.text.size() < kMaxLevelText) {
        level.text.push_back(item);
    }
}

void Reader::ListItem(bool show) {
    paraListCounted_ = true;
    if (show) paraListShown_ = true;
    const auto over = listOverrides_.find(st_.list);
    if (over == listOverrides_.end()) return;
    const auto found = listIndex_.find(over->second);
    if (found == listIndex_.end()) return;
    List& list = lists_[found->second];
    const std::size_t at = st_.level;
    if (at >= list.levels.size()) return;

    // Count: the level goes on from its start, the levels below it start
    // again (unless they say they do not).
    if (list.counted[at]) {
        if (list.counters[at] < 1000000000) ++list.counters[at];
    } else {
        list.counters[at] = list.levels[at].startAt;
        list.counted[at] = true;
    }
    for (std::size_t k = at + 1; k < kMaxLevels; ++k)
        if (k >= list.levels.size() || !list.levels[k].noRestart) list.counted[k] = false;
    if (!show) return;

    // The level's text: a length, then characters and, where \levelnumbers
    // says (or, without it, at the bytes 0 to 8), the number of that level.
    const ListLevel& level = list.levels[at];
    int font = -1;
    if (level.fontNumber >= 0) {
        const auto f = fontIndex_.find(level.fontNumber);
        if (f != fontIndex_.end()) font = f->second;
    }
    const std::string_view fontName = font >= 0 ? std::string_view(doc_.fonts[std::size_t(font)]) : "";
    const int codePage = FontCodePage(font);
    std::string text;
    bool symbol = false;  // a symbol font's character turned into Unicode
    const std::size_t length = level.text.empty() ? 0 : std::min<std::size_t>(level.text[0] & 0xFFu, level.text.size() - 1);
    for (std::size_t i = 1; i <= length && text.size() < kMaxListMarker; ++i) {
        const std::uint32_t item = level.text[i];
        const bool raw = (item & kRawByte) != 0;
        const std::uint32_t value = item & ~kRawByte;
        const bool number = level.numbersGiven ? level.numberAt.test(i) : raw && value < kMaxLevels;
        if (number) {
            if (value < list.levels.size())
                AppendNumber(text, list.counted[value] ? list.counters[value] : list.levels[value].startAt,
                             list.levels[value].format);
            continue;
        }
        std::uint32_t cp = value;
        if (raw) {
            const unsigned char b = static_cast<unsigned char>(value);
            if (b < 0x20) continue;
            if (codePage == kSymbolCodePage) {
                cp = SymbolFontCodePoint(fontName, b);
                symbol = symbol || cp != 0;
                if (cp == 0) cp = Cp1252ToUnicode(b);
            } else {
                const CodePage& page = codePages_.Get(codePage);
                if (page.IsLeadByte(b) && i < length && (level.text[i + 1] & kRawByte)) {
                    cp = page.Decode(b, static_cast<unsigned char>(level.text[++i]));
                } else {
                    cp = page.Decode(b);
                }
            }
        } else if (const std::uint32_t meaning = SymbolPrivateUseCodePoint(fontName, cp); meaning != 0) {
            cp = meaning;
            symbol = true;
        }
        if (cp != 0) AppendUtf8(text, cp);
    }
    if (text.size() > kMaxListMarker) {
        // Cut before the character that does not fit whole.
        std::size_t cut = kMaxListMarker;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.resize(cut);
    }
    if (level.follow == 0) text += '\t';
    else if (level.follow == 1) text += ' ';
    if (text.empty()) return;

    // Written in the paragraph's format, in the level's font (the
    // document's for a symbol turned into Unicode), and no link.
    const RtfCharFormat format = st_.format;
    const std::int32_t link = st_.link;
    if (symbol) st_.format.font = -1;
    else if (font >= 0) st_.format.font = font;
    st_.link = -1;
    Emit(text.data(), text.size());
    st_.format = format;
    st_.link = link;
}

}  // namespace quilo::rtf
