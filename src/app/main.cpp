// Program entry of the launcher.
#include <exception>
#include <memory>

#include "app/QuiloApplication.h"
#include "app/fmMain.h"
#include "platform/host/HostPlatform.h"
#include "support/MessageBoxes.h"
#include "support/fmTaskDialog.h"
#include "widgets/Widgets.h"

int main(int argc, char** argv) {
    quilo::HostPlatform host;
    quilo::SetPlatform(&host);

    quilo::QuiloApplication app(argc, argv);
    quilo::QtDialogService dialogs;
    quilo::SetDialogService(&dialogs);
    quilo::RegisterFonts();

    // The first command-line parameter goes on to the DOS monitor.
    std::string firstParam = argc > 1 ? std::string(argv[1]) : std::string();

    int status = 0;
    try {
        auto form = std::make_unique<quilo::TMainForm>(firstParam);
        form->show();
        status = app.exec();
    } catch (const std::exception& e) {
        quilo::InfoBox(e.what());
        status = 1;
    }
    quilo::SetDialogService(nullptr);
    quilo::SetPlatform(nullptr);
    return status;
}
