// The launcher's run.
#include "app/Launcher.h"

#include <QApplication>
#include <exception>
#include <memory>

#include "app/fmMain.h"
#include "support/MessageBoxes.h"
#include "widgets/Widgets.h"

namespace quilo {

int RunLauncher(const std::string& firstParam) {
    RegisterFonts();
    try {
        auto form = std::make_unique<TMainForm>(firstParam);
        form->show();
        return QApplication::exec();
    } catch (const std::exception& e) {
        InfoBox(e.what());
        return 1;
    }
}

}  // namespace quilo
