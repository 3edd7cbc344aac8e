// One launcher per installation folder.
#include "app/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

#include "platform/posix/InstanceChannel.h"

namespace quilo {

namespace {

// How long the running launcher waits for a later start's request once it
// has connected: the request is written right after the connection.
constexpr int kRequestMs = 250;
constexpr int kMaxToken = 512;

const char kActivate[] = "activate";

bool PrintableAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f) return false;
    return true;
}

}  // namespace

SingleInstance::SingleInstance(const std::string& runtimeDir, const std::string& installFolder,
                               const QString& token, int answerMs)
    : channel_(std::make_unique<posix::InstanceChannel>(posix::InstanceBase(runtimeDir, installFolder))) {
    if (channel_->role() == posix::InstanceChannel::Role::Twin) {
        std::string request = kActivate;
        if (!token.isEmpty()) request += ' ' + token.toStdString();
        handedOver_ = channel_->AskPrimary(request, answerMs);
    }
}

bool SingleInstance::Listen() {
    if (notifier_) return true;
    if (channel_->role() != posix::InstanceChannel::Role::Primary || channel_->ListenFd() < 0) return false;
    notifier_ = new QSocketNotifier(qintptr(channel_->ListenFd()), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SingleInstance::Accept);
    return true;
}

SingleInstance::~SingleInstance() {
    // The notifier goes before the socket it watches.
    delete notifier_;
    notifier_ = nullptr;
}

void SingleInstance::Accept() {
    std::string request;
    if (!channel_->AcceptRequest(request, kRequestMs)) return;
    // "activate", or "activate <token>".
    const std::string verb = kActivate;
    QString token;
    if (request.size() > verb.size() + 1 && request.compare(0, verb.size() + 1, verb + ' ') == 0)
        token = QString::fromLatin1(request.substr(verb.size() + 1));
    else if (request != verb)
        return;
    if (token.size() > kMaxToken || !PrintableAscii(token)) token.clear();
    if (onRequest_) onRequest_(token);
}

std::string UserRuntimeFolder() {
    // Qt checks that the folder belongs to this user and that no one else
    // may enter it, and makes a private one when the session names none.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) return {};
    const QFileInfo info(dir);
    if (!info.isDir() || info.isSymLink()) return {};
    return QFile::encodeName(dir).toStdString();
}

std::string InstallationOf(const std::string& exePath) {
    const QFileInfo exe(QFile::decodeName(QByteArray::fromStdString(exePath)));
    QString folder = exe.absolutePath();
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    if (!resolved.isEmpty()) folder = resolved;
    return QFile::encodeName(QDir::cleanPath(folder)).toStdString();
}

QString StartToken() {
    for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
        const QString token = qEnvironmentVariable(name);
        if (!token.isEmpty() && token.size() <= kMaxToken && PrintableAscii(token)) return token;
    }
    return {};
}

void BringToFront(QWidget* window, const QString& token) {
    if (!window) return;
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    // Qt's Wayland platform activates with the token in XDG_ACTIVATION_TOKEN
    // when the compositor offers activation; a compositor grants the focus
    // to a window that presents the token of a start the user made.
    if (!token.isEmpty() && QGuiApplication::platformName().startsWith(QStringLiteral("wayland")))
        qputenv("XDG_ACTIVATION_TOKEN", token.toLatin1());
    window->activateWindow();
}

}  // namespace quilo
