// The tips manager's rotation and the record it keeps in the configuration file.
#include "tips/WebWinManager.h"

#include "config/IniFile.h"
#include "support/VexFiles.h"

namespace quilo {

namespace {
constexpr const char* kTipsSection = "tips";
}  // namespace

tWebWinManager::tWebWinManager(IniFile& config) : FConfig(config) {
    FTipsFolder = ExeFolder() + "tips" + kPathSep;
    FTipList.clear();
    SetDefaultTips();
    SaveTipState();
}

tWebWinManager::~tWebWinManager() {
    FConfig.WriteInteger(kTipsSection, "tip_index", FTipIndex);
}

void tWebWinManager::SetDefaultTips() {
    FTipList = kDefaultTipList;
    FTipCount = kDefaultTipCount;
    FTipIndex = kDefaultTipCount;
}

// The keys are a record for people reading the file; no run reads them back.
void tWebWinManager::SaveTipState() {
    FConfig.WriteInteger(kTipsSection, "nr_tips", FTipCount);
    FConfig.WriteInteger(kTipsSection, "tip_index", FTipIndex);
    FConfig.WriteString(kTipsSection, "tiplist", FTipList);
}

std::string tWebWinManager::NextTip() {
    ++FTipIndex;
    if (FTipIndex >= FTipCount) FTipIndex = 0;
    return FTipsFolder + TipName(FTipIndex);
}

std::string tWebWinManager::PrevTip() {
    --FTipIndex;
    if (FTipIndex < 0) FTipIndex = FTipCount - 1;
    return FTipsFolder + TipName(FTipIndex);
}

std::string tWebWinManager::TipName(std::int32_t n) const {
    if (n < 0 || FTipList.empty() || FTipList.front() != ';') return std::string();
    // Walk the pieces between consecutive ";"; the walk ends with the list.
    std::size_t start = 1;
    for (std::int32_t i = 0;; ++i) {
        std::size_t stop = FTipList.find(';', start);
        if (stop == std::string::npos) return std::string();
        if (i == n) return FTipList.substr(start, stop - start);
        start = stop + 1;
    }
}

}  // namespace quilo
