// The tips manager: the ordered list of tip files shown in the main window's
// tip pane and the position of the tip shown last. It turns requests for the
// next and the previous tip into full file paths; it shows nothing itself and
// never checks that a file exists (the caller skips missing ones).
#pragma once

#include <cstdint>
#include <string>

namespace quilo {

class IniFile;

class tWebWinManager {
public:
    // The list every run starts with: 13 HTML tips and a web archive.
    static constexpr const char* kDefaultTipList =
        ";tip0001.htm;tip0002.htm;tip0003.htm;tip0004.htm;tip0005.htm;tip0006.htm;tip0007.htm;"
        "tip0008.htm;tip0009.htm;tip0010.htm;tip0011.htm;tip0012.htm;tip0013.htm;welcome.mht;";
    static constexpr std::int32_t kDefaultTipCount = 14;

    // Sets the tips folder, the default list and a position just before the
    // first tip, and records them in section "tips" of the configuration
    // store, which must outlive the manager.
    explicit tWebWinManager(IniFile& config);
    // Records the final position ("tip_index") in the store.
    ~tWebWinManager();

    tWebWinManager(const tWebWinManager&) = delete;
    tWebWinManager& operator=(const tWebWinManager&) = delete;

    // Advances (wrapping to the first) and gives tips folder + name.
    std::string NextTip();
    // Steps back (wrapping to the last) and gives tips folder + name.
    std::string PrevTip();
    // The tips are installed with the product and never fetched or extended,
    // so there is nothing to refresh.
    void RefreshTips() {}

    // The name at a 0-based position of the list; empty outside it.
    std::string TipName(std::int32_t n) const;
    std::int32_t CurrentIndex() const { return FTipIndex; }
    const std::string& TipsFolder() const { return FTipsFolder; }

private:
    void SetDefaultTips();
    void SaveTipState();

    IniFile& FConfig;
    // Names each preceded by ";", the last also followed by one.
    std::string FTipList;
    // Kept in its own field, not counted from the list.
    std::int32_t FTipCount = 0;
    // Position of the tip returned last; FTipCount places it before the first.
    std::int32_t FTipIndex = 0;
    // The executable's folder + "tips" + separator, as the system spells it.
    std::string FTipsFolder;
};

}  // namespace quilo
