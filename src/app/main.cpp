// Program entry of the launcher.
#include <string>

#include "app/Launcher.h"
#include "app/QuiloApplication.h"
#include "app/SingleInstance.h"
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

    // One launcher per installation folder: when this folder's launcher
    // already runs, it comes to the front and this start ends before it
    // touches the display, the settings or the log. One that does not
    // answer within a second is left alone and this start runs.
    quilo::SingleInstance instance(quilo::UserRuntimeFolder(), quilo::InstallationOf(host.ExecutablePath()),
                                   quilo::StartToken());
    if (instance.HandedOver()) {
        quilo::SetPlatform(nullptr);
        return 0;
    }

    // The font configuration and the backdrop load on other cores while the
    // application object connects to the display.
    quilo::StartupWarmUp warmUp;
    quilo::QuiloApplication app(qtArgc, qtArgv);
    warmUp.ApplicationMade();
    quilo::LauncherDialogs dialogs;
    quilo::SetDialogService(&dialogs);

    int status = quilo::RunLauncher(firstParam, &instance);

    quilo::SetDialogService(nullptr);
    quilo::SetPlatform(nullptr);
    return status;
}
