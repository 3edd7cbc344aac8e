// The configuration store and its start-up and shut-down steps.
#include "config/ConfigData.h"

#include <cstdint>

#include "config/MakerSite.h"
#include "messages/Alerts.h"
#include "messages/MessageList.h"
#include "net/CurlLibrary.h"
#include "net/WebAccess.h"
#include "support/MessageBoxes.h"
#include "support/VexFiles.h"
#include "versions/Inflate.h"
#include "support/VexUtils.h"
#include "support/uLogging.h"
#include "tips/WebWinManager.h"
#include "versions/mbVers.h"

namespace quilo {

tConfigData* ConfigData = nullptr;

namespace {
constexpr std::int32_t kDefaultTimerDelay = 10;   // seconds
constexpr std::int32_t kMaxTimerDelay = 30;       // seconds
// This program's key in the upgrade section of the versions file.
constexpr const char* kProgramKey = "quilo";
// The maker's key built into the program; the release build of the maker
// names it (CMake option QUILO_MAKER_KEY), other builds trust no key.
#ifndef QUILO_MAKER_KEY_HEX
#define QUILO_MAKER_KEY_HEX ""
#endif
constexpr const char* kMessageCheckCaption = "Check for Message from Marrowby";
}  // namespace

tConfigData::tConfigData(const std::string& fileName, WithBatch) : IniFile(fileName) {
    BeginBatch();
    Open();
}

tConfigData::tConfigData(const std::string& fileName) : IniFile(fileName) { Open(); }

void tConfigData::Open() {
    const std::string& fileName = FileName();
    FExeFolder = ExeFolder();
    // Rewritten on every run after the first, so it records the last run's
    // date rather than the first install.
    if (FileExists(fileName))
        WriteString(kConfigSection, "installed", ThePlatform().ShortDate(LocalNow()));
    FVersionsUrl = MakerHost(*this) + "/exes/mbvers.dat";
    std::string running = ExeVersionText();
    if (ReadString(kConfigSection, "lastversion", "") != running) {
        FJustUpdated = true;
        WriteString(kConfigSection, "lastversion", running);
    }
}

tConfigData::~tConfigData() {
    // The closing records are written to the file as one.
    BeginBatch();
    // The tips manager writes its position into this store.
    FTips.reset();
    if (!ValueExists(kConfigSection, "timerdelay"))
        WriteInteger(kConfigSection, "timerdelay", GetTimerDelay() / 1000);
    DateTime today = LocalNow();
    WriteInteger(kConfigSection, "lastrundate", DayNumber(today.year, today.month, today.day));
    EndBatch();
    UpdateFile();
    FVersions.reset();
}

bool tConfigData::GetCheckInternet() { return ReadBool(kConfigSection, "checkinternet", true); }

void tConfigData::SetCheckInternet(bool value) { WriteBool(kConfigSection, "checkinternet", value); }

int tConfigData::GetTimerDelay() {
    std::int32_t seconds = ReadInteger(kConfigSection, "timerdelay", kDefaultTimerDelay);
    if (seconds <= kMaxTimerDelay) {
        // Very negative values would overflow the product; they stay negative.
        std::int64_t ms = std::int64_t(seconds) * 1000;
        return ms < INT32_MIN ? INT32_MIN : int(ms);
    }
    WriteInteger(kConfigSection, "timerdelay", kDefaultTimerDelay);
    return kDefaultTimerDelay * 1000;
}

std::string tConfigData::GetDosboxSize() { return ReadString(kConfigSection, "dosboxsize", ""); }

void tConfigData::SetDosboxSize(const std::string& value) {
    WriteString(kConfigSection, "dosboxsize", value);
}

std::string tConfigData::NextTipFile() { return FTips ? FTips->NextTip() : std::string(); }

std::string tConfigData::PrevTipFile() { return FTips ? FTips->PrevTip() : std::string(); }

bool tConfigData::VersionsValid() const { return FVersions && FVersions->FValid; }

void tConfigData::ReleaseNetwork() {
    if (FVersions && FVersions->FWeb) FVersions->FWeb->Disconnect();
    UnloadCurlIfUnused();
}

bool tConfigData::InternetChecks() {
    if (!FVersions) {
        LogStr("InternetChecks-mbVers.create");
        // A raised error leaves FVersions empty; the next call tries again.
        FVersions = std::make_unique<TmbVers>(FVersionsUrl, "", "");
        FVersions->FMakerKey = MakerKey();
        LogFmt("mbVers.done [%s]", {VersionsValid() ? "Accessed" : "No Access"});
    }
    const bool valid = VersionsValid();
    if (valid) {
        FMessageAvailable = AlertAvailable(*FVersions);
        LogFmt("mbvers.alert.available: %s", {FMessageAvailable ? "Yes" : "No"});
        FUpgradeVersion.clear();
        const int pos = FVersions->FindKey(kProgramKey);
        if (pos >= 0) {
            const std::string newestField = FVersions->GetField(pos, 2);
            try {
                const std::int32_t current = VersionNumber(ExeVersionText());
                const std::int32_t newest = VersionNumber(newestField);
                const std::int32_t lowest = VersionNumber(FVersions->GetField(pos, 1));
                FNewestVersion = newestField;
                // Half open: the lowest listed build may upgrade, the newest may not.
                if (lowest <= current && current < newest) FUpgradeVersion = FNewestVersion;
            } catch (const OverflowError&) {
                // A version too large for a version number: a damaged entry
                // offers nothing, and the newest version known so far stays,
                // as when the entry is missing.
            }
            LogFmt("mbvers.upgrade: %s", {FUpgradeVersion.empty() ? "No" : "Available"});
        }
        if (FTips) FTips->RefreshTips();
    }
    LogStr(std::string("InternetChecks.done: ") + (valid ? "True" : "False"));
    return valid;
}

void tConfigData::StartupChecks() {
    if (GetCheckInternet()) InternetChecks();
}

void tConfigData::ReloadVersions() {
    if (!FVersions) InternetChecks();
    if (FVersions) FVersions->Reload();
}

std::string tConfigData::MakerKey() const {
    return ReadString(kConfigSection, "makerkey", QUILO_MAKER_KEY_HEX);
}

std::string tConfigData::MessageFolder() const { return FExeFolder + "messages" + kPathSep; }

bool tConfigData::GetNewVersion() { return FVersions && FVersions->GetUpgrade(kProgramKey); }

std::string tConfigData::GetAlertMessage() {
    return FVersions ? quilo::GetAlertMessage(*FVersions) : std::string();
}

void tConfigData::AlertMessageCheck(bool interactive) {
    LogStr("AlertMessage Check");
    if (interactive) ReloadVersions();
    InternetChecks();
    if (!VersionsValid()) {
        if (interactive) {
            const std::string text =
                "Unable to access the Internet or the Marrowby web site. If you are sure you are "
                "connected to the Internet please try again later. If this problem persists please "
                "advise Marrowby of this problem via email.";
            // The reason is in the log before the box shows.
            LogFmt("AlertMessage Check.error %s", {text});
            TaskMessageBox(nullptr, text, kMessageCheckCaption, 64);
        }
        return;
    }
    if (!FMessageAvailable) {
        if (interactive)
            TaskMessageBox(nullptr,
                           "The Marrowby web site was checked and there are no new messages from "
                           "Marrowby.",
                           kMessageCheckCaption, 64);
        return;
    }
    std::string title = AlertTitle(*FVersions);
    if (title.empty()) title = "Message from Marrowby";
    const int answer = AskWithCheckBox(
        title,
        "A new message to users of this program is available from Marrowby. Do you want to view "
        "this message now?",
        "", IconInformation, IdOk, BtnOk | BtnCancel, "Don't offer this message again.\n");
    if (answer < 0) {
        // The box was ticked: the message is not offered again.
        MarkAlertHandled(*FVersions);
        return;
    }
    if (answer != IdOk) return;  // offered again by the next check

    const std::string id = AlertId(*FVersions);
    std::string text;
    try {
        text = GetAlertMessage();
    } catch (const DecompressionError&) {
        // A damaged file on the server is reported like a missing one: the
        // message stays unhandled and is offered again once it is mended.
        LogFmt("AlertMessage %s: the message file is damaged", {id});
        text.clear();
    }
    if (text.empty()) {
        LogFmt("AlertMessage %s: not downloaded", {id});
        ShowTitled(title,
                   "The message could not be downloaded from the Marrowby web site.\n\nIt will be "
                   "offered again the next time the program checks for messages.");
        return;
    }
    // Saved where "Browse PAST MESSAGES" finds it, then shown from there,
    // with the trailer that gives the viewer the message's title (a message
    // that carries one of its own keeps it).
    if (text.find(kParameters) == std::string::npos) text += SavedMessageTrailer(*FVersions);
    std::string folder = MessageFolder();
    EnsureDirExists(folder);
    const std::string path = WithTrailingBackslash(folder) + LowerCase(id) + ".rtf";
    if (!ThePlatform().ReplaceFile(path, text).ok()) {
        LogFmt("AlertMessage %s: not saved as %s", {id, path});
        ShowTitled(title, "The message could not be saved as " + path +
                              ".\n\nIt will be offered again the next time the program checks "
                              "for messages.");
        return;
    }
    LogFmt("AlertMessage %s saved", {id});
    ViewMessages(path);
    MarkAlertHandled(*FVersions);
}

tConfigData& CreateConfig(const std::string& exePath) {
    InitLogging(ChangeFileExt(exePath, ".log"), true, false);
    // The start-up records of the store and of the tips manager reach the
    // file as one write.
    auto store = std::make_unique<tConfigData>(ChangeFileExt(exePath, ".ini"), tConfigData::WithBatch{});
    store->FTips = std::make_unique<tWebWinManager>(*store);
    store->EndBatch();
    ConfigData = store.release();
    return *ConfigData;
}

void FreeConfig() {
    delete ConfigData;
    ConfigData = nullptr;
}

}  // namespace quilo
