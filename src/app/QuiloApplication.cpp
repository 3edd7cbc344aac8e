// Application object with the general error handling.
#include "app/QuiloApplication.h"

#include <exception>

#include "app/Version.h"
#include "support/MessageBoxes.h"

namespace quilo {

void ApplyDesktopIdentity() {
    QCoreApplication::setApplicationName(QStringLiteral("quilo"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopEntryName));
}

QuiloApplication::QuiloApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The desktop matches the window to the installed entry and its icon.
    ApplyDesktopIdentity();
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
