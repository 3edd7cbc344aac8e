// The configuration store: the one settings object of a run. It is the INI
// file beside the executable (quilo.ini for quilo.exe) and at the same time
// the owner of the services the main window drives: the tips manager, the
// versions service and the results of the Internet checks.
#pragma once

#include <memory>
#include <string>

#include "config/IniFile.h"

namespace quilo {

class tWebWinManager;
// The versions service; the store owns it once the Internet checks exist.
class TmbVers;

// The section of the store's own keys.
inline constexpr const char* kConfigSection = "quilo";

class tConfigData : public IniFile {
public:
    // Binds the store to the file and records this run: "installed" when the
    // file already existed, "lastversion" when the program's version changed.
    explicit tConfigData(const std::string& fileName);
    // The same with a batch of the file opened before the first write; the
    // caller ends it (EndBatch) once the start-up records are all made, so
    // they reach the disk as one write.
    struct WithBatch {};
    tConfigData(const std::string& fileName, WithBatch);
    // Frees the tips manager (which writes its position into this store),
    // then writes "timerdelay" when it is absent and "lastrundate".
    ~tConfigData() override;

    // "checkinternet", true by default.
    bool GetCheckInternet();
    void SetCheckInternet(bool value);
    // The tip rotation interval in milliseconds: "timerdelay" seconds (10 by
    // default) times 1000. A stored value above 30 is replaced on disk by 10
    // and gives 10000. A negative value is passed on as it is; the main
    // window decides what to do with it.
    int GetTimerDelay();
    // "dosboxsize", empty by default: the DOSBox window size the user chose.
    std::string GetDosboxSize();
    void SetDosboxSize(const std::string& value);

    // Full paths of the next and the previous tip file, from the tips
    // manager; empty when there is none.
    std::string NextTipFile();
    std::string PrevTipFile();

    // The Internet checks. Creates the versions service on first use (which
    // loads the copy of the day or downloads the file), then works out
    // whether a message is waiting (FMessageAvailable) and whether the
    // running build may upgrade (FUpgradeVersion, FNewestVersion). Gives
    // whether the versions data is valid; with invalid data the results of
    // the last good check stay. A broken zlib payload raises
    // DecompressionError and leaves FVersions empty.
    bool InternetChecks();
    // InternetChecks when automatic checks are on; nothing otherwise.
    void StartupChecks();
    // Makes sure the versions service exists, then downloads the versions
    // file again whatever the age of its disk copy.
    void ReloadVersions();
    // The versions service exists and its data is valid.
    bool VersionsValid() const;
    // Lets the network go once a check is over: closes the versions
    // service's connection and unloads the transfer library (loaded again
    // by the next transfer), so an idle launcher does not hold it. Does
    // nothing while a transfer runs.
    void ReleaseNetwork();

    // Downloads and starts the installer of this program's newest version
    // (TmbVers::GetUpgrade); true when it was started and the launcher
    // should close. False without a versions service.
    bool GetNewVersion();
    // The content of the message file of the selected alert record; empty
    // when there is none or it could not be downloaded. A payload that is
    // not a zlib stream raises DecompressionError.
    std::string GetAlertMessage();
    // Offers the waiting message from the maker, fetches it into the
    // saved-message folder and opens the message viewer on it. Interactive
    // (from the menu) it reloads the versions file first and also says when
    // there is nothing new or the site cannot be reached; silent (at start)
    // it shows only the offer.
    void AlertMessageCheck(bool interactive);
    // The folder the maker's messages are saved in and browsed from:
    // "messages" in the program folder, with its trailing separator.
    std::string MessageFolder() const;
    // The maker's public key installers must be signed with (hexadecimal):
    // the key "makerkey" of section "quilo", else the key built into the
    // program (none unless the release build names one).
    std::string MakerKey() const;

    // Where the versions file is fetched from: maker's host + "/exes/mbvers.dat",
    // without a scheme (the transport adds "https://").
    std::string FVersionsUrl;
    // The version recorded in "lastversion" differed from the running one
    // (also on a first run).
    bool FJustUpdated = false;
    // Owned; stays null until the versions service is created by the first
    // Internet check. Freed last when the store is destroyed.
    std::unique_ptr<TmbVers> FVersions;
    bool FMessageAvailable = false;
    std::string FUpgradeVersion;
    // Folder of the running executable with its trailing separator.
    std::string FExeFolder;
    std::string FNewestVersion;
    std::unique_ptr<tWebWinManager> FTips;

private:
    // The constructors' records of this run.
    void Open();
};

// The one store of the run; null before CreateConfig and after FreeConfig.
// Code that works with the store is handed it; the global names it for the
// run as a whole.
extern tConfigData* ConfigData;

// Starts the run's settings: logging to the executable's path with ".log"
// (an AssertionError for a bad log location propagates), the store on the
// executable's path with ".ini" with its tips manager, which writes its keys
// into the store, then the global ConfigData. Gives the store.
tConfigData& CreateConfig(const std::string& exePath);
// Destroys the store (while ConfigData still points at it) and clears ConfigData.
void FreeConfig();

// The run's store for the life of one scope: made by the constructor
// (CreateConfig), freed by the destructor (FreeConfig), so it goes also when
// what follows its creation fails. The main window holds one.
class ConfigScope {
public:
    explicit ConfigScope(const std::string& exePath) : store_(CreateConfig(exePath)) {}
    ~ConfigScope() { FreeConfig(); }

    ConfigScope(const ConfigScope&) = delete;
    ConfigScope& operator=(const ConfigScope&) = delete;

    tConfigData& Store() const { return store_; }

private:
    tConfigData& store_;
};

}  // namespace quilo
