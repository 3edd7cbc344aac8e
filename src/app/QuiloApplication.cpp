// Application object with the general error handling.
#include "app/QuiloApplication.h"

#include <exception>

#include "app/Version.h"
#include "support/MessageBoxes.h"

namespace quilo {

QuiloApplication::QuiloApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The X11 window class is the application name ("quilo", which the
    // desktop entry names as its StartupWMClass); the Wayland app id is the
    // desktop entry's name, so the desktop matches the window to the
    // installed entry and its icon.
    setApplicationName(QStringLiteral("quilo"));
    setDesktopFileName(QString::fromLatin1(kDesktopEntryName));
    // No application display name: Qt would append it to every window's
    // caption, and each window carries exactly its own ("Quillon Launcher"
    // on the taskbar). A box without a title of its own is given
    // kApplicationTitle where it is made.
    setApplicationVersion(QString::fromLatin1(ProgramVersionText()));
}

bool QuiloApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ReportError(e.what());
    } catch (...) {
        ReportError("Unknown error");
    }
    return false;
}

}  // namespace quilo
