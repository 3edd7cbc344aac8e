// Application object with the general error handling.
#include "app/QuiloApplication.h"

#include <exception>

#include "support/MessageBoxes.h"

namespace quilo {

QuiloApplication::QuiloApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("quilo"));
    setApplicationDisplayName(QString::fromLatin1(kApplicationTitle));
    setApplicationVersion(QStringLiteral(QUILO_VERSION_TEXT));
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
