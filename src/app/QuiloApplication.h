// The application object: shows an error that escapes an event handler in
// a message box instead of ending the program.
#pragma once

#include <QApplication>

namespace quilo {

// The name of the launcher's desktop entry (quillon-quilo.desktop), which
// the installer writes; the window carries it as its Wayland app id.
inline constexpr const char* kDesktopEntryName = "quillon-quilo";

// Names the application as the desktop knows it: the application name
// "quilo" (the X11 window class, which the desktop entry names as its
// StartupWMClass) and the desktop entry's name (the Wayland app id).
void ApplyDesktopIdentity();

class QuiloApplication : public QApplication {
    Q_OBJECT
public:
    QuiloApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace quilo
