// One launcher per installation folder, seen from the program: a start of
// a folder whose launcher already runs brings that launcher's window to
// the front and ends; a start of another folder runs on its own. The lock
// and the socket that decide it are the platform's (InstanceChannel); this
// unit watches the socket in the event loop and passes on the desktop's
// activation token, so the running window may take the focus.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;
class QWidget;

namespace quilo {

namespace posix {
class InstanceChannel;
}

// How long a start waits for the running launcher of its folder to answer
// before it runs on its own.
inline constexpr int kTwinAnswerMs = 1000;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // runtimeDir: the user's runtime folder (empty: every start runs on
    // its own); installFolder: the folder of the launcher's executable.
    // token: what the desktop gave this start to pass its focus on. Needs
    // no application object: a start that is taken over ends before it
    // connects to the display.
    SingleInstance(const std::string& runtimeDir, const std::string& installFolder, const QString& token,
                   int answerMs = kTwinAnswerMs);
    ~SingleInstance() override;

    // A launcher of the same folder runs and has taken this start over:
    // this one ends without a window.
    bool HandedOver() const { return handedOver_; }
    // Answers later starts of the folder from the event loop (needs the
    // application object). False when this start cannot answer them.
    bool Listen();
    // Called with the later start's activation token (maybe empty) each
    // time one asks.
    void OnRequest(std::function<void(const QString& token)> bringToFront) { onRequest_ = std::move(bringToFront); }

private:
    void Accept();

    std::unique_ptr<posix::InstanceChannel> channel_;
    QSocketNotifier* notifier_ = nullptr;
    std::function<void(const QString&)> onRequest_;
    bool handedOver_ = false;
};

// The user's runtime folder: XDG_RUNTIME_DIR, else the private folder Qt
// makes for it; empty when there is none that only this user can write.
std::string UserRuntimeFolder();

// The folder of the executable at exePath as one name for the
// installation: resolved, without a trailing separator.
std::string InstallationOf(const std::string& exePath);

// The token the desktop started this program with, for the window it
// activates: XDG_ACTIVATION_TOKEN (Wayland) or DESKTOP_STARTUP_ID (X11).
// Empty when there is none or it holds anything but printable ASCII.
QString StartToken();

// Brings window to the front: shown, not minimised, raised and activated,
// with token where the window system takes one.
void BringToFront(QWidget* window, const QString& token);

}  // namespace quilo
