// Application object with the general error handling.
#include "app/QuiloApplication.h"

#include <exception>

#include "app/Version.h"
#include "support/MessageBoxes.h"

namespace quilo {

QuiloApplication::QuiloApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("quilo"));
    setApplicationDisplayName(QString::fromLatin1(kApplicationTitle));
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
