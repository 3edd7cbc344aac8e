// Program entry of the launcher.
#include <string>

#include "app/Launcher.h"
#include "app/QuiloApplication.h"
#include "platform/host/HostPlatform.h"
#include "support/MessageBoxes.h"
#include "app/LauncherDialogs.h"

int main(int argc, char** argv) {
    // The command line is the launcher's own: its first parameter goes on to
    // the DOS monitor as it was typed. It is read before the application
    // object exists, and Qt is given the program name only, so none of Qt's
    // own options ("-reverse", "-style", ...) is taken from it or acted on.
    std::string firstParam = argc > 1 ? std::string(argv[1]) : std::string();
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};

    quilo::HostPlatform host;
    quilo::SetPlatform(&host);

    // The font configuration and the backdrop load on other cores while the
    // application object connects to the display.
    quilo::StartupWarmUp warmUp;
    quilo::QuiloApplication app(qtArgc, qtArgv);
    warmUp.ApplicationMade();
    quilo::LauncherDialogs dialogs;
    quilo::SetDialogService(&dialogs);

    int status = quilo::RunLauncher(firstParam);

    quilo::SetDialogService(nullptr);
    quilo::SetPlatform(nullptr);
    return status;
}
