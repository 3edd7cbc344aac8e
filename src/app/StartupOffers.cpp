// The start-up offers and the upgrade check.
#include "app/StartupOffers.h"

#include "config/ConfigData.h"
#include "support/MessageBoxes.h"
#include "support/VexFiles.h"
#include "support/VexUtils.h"
#include "support/uLogging.h"

namespace quilo {

bool doCheckUpgrade(tConfigData& config, bool interactive) {
    LogStr("doCheckUpgrade.start");
    std::string message;
    if (interactive) config.ReloadVersions();
    config.InternetChecks();
    if (!config.VersionsValid()) {
        message =
            "Unable to access the Internet or the Marrowby web site.\r\nPlease try again later. If "
            "this problem persists please\r\ncontact Marrowby by phone or email.";
    } else {
        const std::string newest = config.FNewestVersion;
        if (newest.empty())
            message =
                "Marrowby web site was checked and there are no\r\nupgrades to this program "
                "available at this time.";
        else if (VersionNumber(newest) <= VersionNumber(ExeVersionText()))
            message = "The newest version available is " + newest + ". This is not newer\r\n" +
                      "than the version you are using.";
    }
    if (!message.empty()) {
        // Logged before the box shows, so the log has it while the box is up.
        LogFmt("doCheckUpgrade.error exit: %s", {message});
        if (interactive) ShowTitled(kApplicationTitle, message);
        return false;
    }
    const std::string question = std::string("A new version of ") + kApplicationTitle +
                                 " is available\r\nfor a free upgrade. The new version is build "
                                 "number " + config.FNewestVersion + ".\r\n\r\nInstall the new version now?";
    bool started = false;
    if (TaskMessageBox(nullptr, question, "Upgrade Available", 68) == IdYes) {
        ProcessMessages();
        LogStr("doCheckUpgradeGetNewVersion");
        if (config.GetNewVersion()) {
            LogStr("doCheckUpgrade.GetNewVersion.done");
            started = true;
        }
    }
    LogStr("doCheckUpgrade.done");
    return started;
}

bool StartupOffers(tConfigData& config) {
    config.StartupChecks();
    if (config.FJustUpdated) {
        // After an update only the change notes are shown on this start.
        const std::string notes = config.FExeFolder + "QuiloChanges.txt";
        if (FileExists(notes)) ViewTextFile("Your Quillon Start Program has been Updated", notes);
        return false;
    }
    if (!config.FUpgradeVersion.empty()) return doCheckUpgrade(config, false);
    // The message offer reaches the maker's server only when the user lets
    // the launcher check on start.
    if (config.GetCheckInternet() && config.VersionsValid() && config.FMessageAvailable)
        config.AlertMessageCheck(false);
    return false;
}

}  // namespace quilo
