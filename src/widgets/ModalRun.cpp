// The boxes' modal run.
#include "widgets/ModalRun.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <vector>

#include "support/MessageBoxes.h"
#include "support/uLogging.h"
#include "widgets/AnsiText.h"

namespace quilo {

namespace {

// The boxes that run now, innermost last.
std::vector<QPointer<QDialog>> gOpen;

// How often a running box looks whether it is on screen, and after how many
// looks without it (its owner on screen) it is asked for again, and given up.
constexpr int kWatchMs = 1000;
constexpr int kShowAgainAfter = 2;
constexpr int kGiveUpAfter = 5;

bool OnScreen(const QWidget* w) {
    const QWindow* window = w ? w->windowHandle() : nullptr;
    return window && window->isExposed();
}

}  // namespace

int RunModal(QDialog& box) {
    if (ProgramEnding()) return QDialog::Rejected;
    box.setWindowModality(Qt::WindowModal);
    gOpen.emplace_back(&box);
    struct Unlist {
        QDialog* box;
        ~Unlist() {
            gOpen.erase(std::remove_if(gOpen.begin(), gOpen.end(),
                                       [this](const QPointer<QDialog>& p) { return !p || p == box; }),
                        gOpen.end());
        }
    } unlist{&box};
    // A box that the window system does not bring up (a window manager
    // that holds it back, an owner mapped late) would block its owner's
    // input for good: once its owner has been on screen without it for a
    // while, it is asked for again, and after a while longer dismissed.
    QTimer watch;
    watch.setInterval(kWatchMs);
    int missing = 0;
    QObject::connect(&watch, &QTimer::timeout, &box, [&box, &missing] {
        const QWidget* owner = box.parentWidget() ? box.parentWidget()->window() : nullptr;
        // With its owner off screen (minimised, another desktop) the box is
        // off screen with it, as it should be.
        if (!box.isVisible() || OnScreen(&box) || !owner || !OnScreen(owner)) {
            missing = 0;
            return;
        }
        ++missing;
        if (missing == kShowAgainAfter) {
            box.hide();
            box.show();
            box.raise();
            box.activateWindow();
        } else if (missing >= kGiveUpAfter) {
            LogStr("A box the desktop did not show was closed: " + ToAnsi(box.windowTitle()));
            box.reject();
        }
    });
    watch.start();
    return box.exec();
}

bool ModalBoxOpen() {
    return std::any_of(gOpen.begin(), gOpen.end(), [](const QPointer<QDialog>& p) { return !p.isNull(); });
}

void DismissOpenBoxes() {
    const std::vector<QPointer<QDialog>> open = gOpen;
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if (*it) (*it)->reject();
}

}  // namespace quilo
