// The modal-window answer of the GUI tests.
#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

namespace quilo::test {

namespace {

// Closes a window the way its own close box would; a dialog is rejected so
// its event loop ends.
void Dismiss(QWidget* w) {
    if (auto* dialog = qobject_cast<QDialog*>(w))
        dialog->reject();
    else
        w->close();
}

}  // namespace

bool AnswerModalWidget(const std::function<void()>& open, const std::function<void(QWidget*)>& answer,
                       const QMetaObject& expected, int timeoutMs) {
    QPointer<QWidget> window;  // the modal window that came up
    bool answered = false;
    bool timedOut = false;
    QElapsedTimer clock;
    clock.start();
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        if (!window && !answered) {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) {
                if (clock.elapsed() > timeoutMs) {
                    watch.stop();
                    timedOut = true;
                    ADD_FAILURE() << "no modal window came up within " << timeoutMs << " ms";
                }
                return;
            }
            window = modal;
            clock.restart();
            if (!expected.cast(modal)) {
                ADD_FAILURE() << "the modal window is a " << modal->metaObject()->className() << ", not a "
                              << expected.className();
                Dismiss(modal);
                return;
            }
            answered = true;
            answer(modal);
            return;
        }
        if (!window || !window->isVisible()) {
            watch.stop();
            return;
        }
        if (clock.elapsed() > timeoutMs) {
            watch.stop();
            ADD_FAILURE() << "the modal " << window->metaObject()->className() << " did not close within "
                          << timeoutMs << " ms of its answer";
            Dismiss(window);
        }
    });
    watch.start();
    open();
    watch.stop();
    if (!window && !answered && !timedOut) ADD_FAILURE() << "no modal window came up";
    return answered;
}

}  // namespace quilo::test
