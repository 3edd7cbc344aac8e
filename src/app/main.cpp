// Program entry of the launcher.
#include <string>

#include "app/Launcher.h"
#include "app/QuiloApplication.h"
#include "platform/host/HostPlatform.h"
#include "support/MessageBoxes.h"
#include "app/LauncherDialogs.h"

int main(int argc, char** argv) {
    quilo::HostPlatform host;
    quilo::SetPlatform(&host);

    quilo::QuiloApplication app(argc, argv);
    quilo::LauncherDialogs dialogs;
    quilo::SetDialogService(&dialogs);

    // The first command-line parameter goes on to the DOS monitor.
    std::string firstParam = argc > 1 ? std::string(argv[1]) : std::string();
    int status = quilo::RunLauncher(firstParam);

    quilo::SetDialogService(nullptr);
    quilo::SetPlatform(nullptr);
    return status;
}
