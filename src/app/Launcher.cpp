// The launcher's run.
#include "app/Launcher.h"

#include <QAccessible>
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
    // The pictures of the first window, in the order it takes them, on one
    // thread: more threads only take the cores from the application object.
    PreloadPictures({QStringLiteral(":/images/quilo.png"), QStringLiteral(":/images/backdrop.png"),
                     QStringLiteral(":/images/panel1.png"),
                     QStringLiteral(":/images/panel2.png"), QStringLiteral(":/images/panel3.png"),
                     QStringLiteral(":/images/panel4.png"), QStringLiteral(":/images/panel5.png"),
                     QStringLiteral(":/images/arrow_left.png"), QStringLiteral(":/images/arrow_right.png")});
}

void StartupWarmUp::ApplicationMade() {
    fonts_.Wait();
    // The bridge asks for the session bus when it is made, once; made here,
    // it has asked before the environment is given back.
    QAccessible::isActive();
    bus_.Restore();
}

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
