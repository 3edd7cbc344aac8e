// The launcher's run.
#include "app/Launcher.h"

#include <QApplication>
#include <QPointer>
#include <exception>
#include <memory>

#include "app/SingleInstance.h"
#include "app/fmMain.h"
#include "app/uHintWin.h"
#include "support/MessageBoxes.h"
#include "widgets/Pictures.h"
#include "widgets/Widgets.h"

namespace quilo {

StartupWarmUp::StartupWarmUp() {
    PreloadPicture(QStringLiteral(":/images/backdrop.png"));
}

void StartupWarmUp::ApplicationMade() { fonts_.Wait(); }

void PrepareApplication() {
    RegisterFonts();
    PrepareHintStyle();
}

int RunLauncher(const std::string& firstParam, SingleInstance* instance) {
    PrepareApplication();
    try {
        auto form = std::make_unique<TMainForm>(firstParam);
        form->show();
        if (instance) {
            // Guarded: a start may ask while a box outlives the window.
            instance->OnRequest([w = QPointer<QWidget>(form.get())](const QString& token) {
                if (w) BringToFront(w, token);
            });
            instance->Listen();
        }
        return QApplication::exec();
    } catch (const std::exception& e) {
        InfoBox(e.what());
        return 1;
    }
}

}  // namespace quilo
