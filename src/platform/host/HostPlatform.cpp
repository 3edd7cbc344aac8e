// Host platform implementation.
#include "platform/host/HostPlatform.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDate>
#include <QSocketNotifier>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <QWindow>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <thread>

#include "app/Version.h"
#include "messages/RtfReader.h"
#include "platform/host/EventLoopWait.h"
#include "platform/posix/PosixFiles.h"
#include "support/CommandLine.h"

namespace quilo {
namespace {

std::string FromEnv(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string WithoutTrailingSeparators(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

bool StartsWithMagic(const std::string& path, const char* magic, std::size_t n) {
    std::ifstream in(path, std::ios::binary);
    char buf[4] = {};
    in.read(buf, std::streamsize(n));
    return std::size_t(in.gcount()) == n && std::string(buf, n) == std::string(magic, n);
}

bool IsUrl(const std::string& s) {
    QUrl url(QString::fromUtf8(s.c_str()), QUrl::StrictMode);
    if (!url.isValid()) return false;
    QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("mailto") || scheme == QLatin1String("ftp");
}

// A bare host name such as www.example.com, which the Windows shell opens
// in the browser.
bool LooksLikeBareHost(const std::string& s) {
    if (s.empty() || s.find('/') == 0 || s.find(' ') != std::string::npos) return false;
    return s.rfind("www.", 0) == 0;
}

}  // namespace

bool IsRunnableProgram(const std::string& path) {
    QFileInfo info(QString::fromLocal8Bit(path.c_str()));
    if (!info.isFile()) return false;
    if (StartsWithMagic(path, "MZ", 2)) {
        return !QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty();
    }
    return info.isExecutable();
}

std::string HostPlatform::ExecutablePath() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) return std::string(buf, std::size_t(n));
    return QCoreApplication::applicationFilePath().toLocal8Bit().toStdString();
}

std::string HostPlatform::ExecutableVersion() { return ProgramVersionText(); }

std::string HostPlatform::SpecialFolder(int csidl) {
    std::string folder;
    switch (csidl) {
        case 0:
            folder = FromEnv("QUILO_DESKTOP_DIR");
            if (folder.empty())
                folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)
                             .toLocal8Bit()
                             .toStdString();
            break;
        case 38:
            folder = FromEnv("QUILO_PROGRAM_FILES_DIR");
            if (folder.empty()) folder = "/opt";
            break;
        case 46:
            folder = FromEnv("QUILO_COMMON_DOCS_DIR");
            if (folder.empty())
                folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                             .toLocal8Bit()
                             .toStdString();
            break;
        default:
            return "";
    }
    return WithoutTrailingSeparators(folder);
}

std::string HostPlatform::SystemRoot() {
    std::string root = FromEnv("QUILO_SYSTEM_ROOT");
    if (root.empty()) root = "/";
    if (root.back() != '/') root += '/';
    return root;
}

namespace {

// Hands a document or address to the desktop's opener (xdg-open) and
// returns at once. Its verdict comes later: an opener that is missing or
// gives up is reported to the platform's open-failure handler on the
// window's thread; one that goes on running (a browser it waits for) is
// simply left to run, as is everything it started once this program ends.
bool OpenWithDesktop(Platform& platform, const std::string& target, const std::string& shown) {
    const int fd = posix::StartWatched({"xdg-open", target});
    if (fd < 0) {
        platform.ReportOpenFailure({OpenFailure::NoOpener, shown, 0});
        return false;
    }
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, fd, shown, &platform] {
        char text[16] = {};
        const ssize_t n = read(fd, text, sizeof text - 1);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        notifier->setEnabled(false);
        notifier->deleteLater();
        close(fd);
        // No status at all: the shell that watched the opener was ended.
        if (n <= 0) return;
        const int status = std::atoi(text);
        if (status == 0) return;
        platform.ReportOpenFailure(status == 127 ? OpenFailure{OpenFailure::NoOpener, shown, 0}
                                                 : OpenFailure{OpenFailure::OpenerFailed, shown, status});
    });
    return true;
}

}  // namespace

bool HostPlatform::ShellExecute(const ShellRequest& request) {
    const std::string& file = request.file;
    if (file.empty()) return false;
    if (IsUrl(file)) return OpenWithDesktop(*this, file, file);
    if (LooksLikeBareHost(file)) return OpenWithDesktop(*this, "https://" + file, file);

    QString path = QString::fromLocal8Bit(file.c_str());
    if (!QFileInfo(path).isAbsolute()) {
        QString found = QStandardPaths::findExecutable(path);
        if (found.isEmpty()) return false;
        path = found;
    }
    QFileInfo info(path);
    // Only tried (the PDF viewer beside the manuals): its callers say what
    // is missing.
    if (!info.exists()) return false;

    // An argument list given whole, or the parameter string split as
    // Windows splits a command line.
    QStringList args;
    for (const std::string& a : request.args.empty() ? SplitCommandLine(request.params) : request.args)
        args << QString::fromLocal8Bit(a.c_str());
    QString workDir = QString::fromLocal8Bit(request.dir.c_str());

    bool isOpenVerb = request.verb.empty() || request.verb == "open";
    if (isOpenVerb && IsRunnableProgram(file)) {
        if (StartsWithMagic(file, "MZ", 2)) {
            args.prepend(path);
            return QProcess::startDetached(QStringLiteral("wine"), args, workDir);
        }
        if (QProcess::startDetached(path, args, workDir)) return true;
        ReportOpenFailure({OpenFailure::CannotStart, file, 0});
        return false;
    }
    if (StartsWithMagic(file, "MZ", 2)) return false;  // a Windows program that cannot run here
    // A document: the desktop's default handler opens it.
    const std::string absolute = info.absoluteFilePath().toLocal8Bit().toStdString();
    return OpenWithDesktop(*this, absolute, absolute);
}

std::vector<std::string> HostPlatform::ProcessImages() { return posix::ProcessImages(); }

bool HostPlatform::ProcessUsesFile(const std::string& path) { return posix::ProcessUsesFile(path); }

bool HostPlatform::MoveToTrash(const std::string& path) {
    return QFile::moveToTrash(QString::fromLocal8Bit(path.c_str()));
}

Rect HostPlatform::DesktopWorkArea() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The screen of the launcher's active window, which may be any of
        // the desktop's screens; the primary one when no window is active.
        QScreen* screen = QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->screen() : nullptr;
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (screen) {
            QRect r = screen->availableGeometry();
            return Rect{r.left(), r.top(), r.width(), r.height()};
        }
    }
    return Rect{0, 0, 1920, 1040};
}

std::unique_ptr<LockedFile> HostPlatform::OpenExclusive(const std::string& path, bool create) {
    return posix::OpenExclusive(path, create);
}

bool HostPlatform::MakeExecutable(const std::string& path) { return posix::MakeExecutable(path); }

std::unique_ptr<PrivateFolder> HostPlatform::MakePrivateFolder() {
    // The user's runtime folder (its own, mode 0700, gone at log-out), else
    // the temporary folder (sticky, as /tmp is), else the user's cache
    // folder; the first of them that no other user can change and that
    // lets programs run.
    std::vector<std::string> parents;
    if (std::string runtime = FromEnv("XDG_RUNTIME_DIR"); !runtime.empty())
        parents.push_back(runtime);
    if (std::string temp = FromEnv("TMPDIR"); !temp.empty()) parents.push_back(temp);
    parents.push_back("/tmp");
    if (std::string cache = FromEnv("XDG_CACHE_HOME"); !cache.empty()) parents.push_back(cache);
    if (std::string home = FromEnv("HOME"); !home.empty()) parents.push_back(home + "/.cache");
    return posix::MakePrivateFolder(parents, "quilo-");
}

ReplaceResult HostPlatform::ReplaceFile(const std::string& path, const std::string& bytes) {
    return posix::ReplaceFile(path, bytes);
}

TimePoint HostPlatform::Now() { return std::chrono::system_clock::now(); }

DateTime HostPlatform::ToLocal(TimePoint t) {
    using namespace std::chrono;
    std::time_t secs = system_clock::to_time_t(time_point_cast<seconds>(t));
    if (time_point_cast<seconds>(t) > t) --secs;
    std::tm tm{};
    ::localtime_r(&secs, &tm);
    int ms = int(duration_cast<milliseconds>(t - system_clock::from_time_t(secs)).count());
    return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                    tm.tm_min,         tm.tm_sec,     ms};
}

std::string HostPlatform::ShortDate(const DateTime& d) {
    return AnsiShortDate(QLocale::system(), QDate(d.year, d.month, d.day));
}

namespace {

// The Windows-1252 byte of a character; -1 when the code page has none.
int Cp1252Byte(char16_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return int(u);
    for (int b = 0x80; b <= 0x9F; ++b)
        if (Cp1252ToUnicode(static_cast<unsigned char>(b)) == u) return b;
    return -1;
}

}  // namespace

char AnsiGroupSeparator(const QString& separator) {
    if (separator.size() != 1) return '\0';
    const char16_t u = separator.at(0).unicode();
    // The narrow and the figure no-break space (French, for one, groups with
    // the first) are no-break spaces to the code page.
    if (u == 0x202F || u == 0x2007) return '\xA0';
    const int byte = Cp1252Byte(u);
    return byte < 0 ? '\0' : static_cast<char>(byte);
}

namespace {

// The text in Windows-1252 when every character has a byte there.
std::optional<std::string> ExactCp1252(const QString& text) {
    std::string bytes;
    for (QChar c : text) {
        const int byte = Cp1252Byte(c.unicode());
        if (byte <= 0) return std::nullopt;
        bytes += static_cast<char>(byte);
    }
    return bytes;
}

}  // namespace

std::string AnsiTimeDesignator(const QString& designator, bool pm) {
    const std::optional<std::string> text = ExactCp1252(designator);
    return text && !text->empty() ? *text : std::string(pm ? "PM" : "AM");
}

std::string AnsiShortDate(const QLocale& locale, const QDate& date) {
    if (auto text = ExactCp1252(locale.toString(date, QLocale::ShortFormat))) return *text;
    // The locale's own pattern with Latin digits; the direction marks some
    // locales put around the separators go, as the code page has none.
    QString latin = QLocale::c().toString(date, locale.dateFormat(QLocale::ShortFormat));
    latin.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
    if (auto text = ExactCp1252(latin)) return *text;
    return date.toString(Qt::ISODate).toStdString();
}

char HostPlatform::ThousandsSeparator() { return AnsiGroupSeparator(QLocale::system().groupSeparator()); }

std::string HostPlatform::TimeDesignator(bool pm) {
    const QLocale locale = QLocale::system();
    return AnsiTimeDesignator(pm ? locale.pmText() : locale.amText(), pm);
}

std::uint64_t HostPlatform::HeapUsage() { return posix::HeapInUse(); }

void* HostPlatform::LoadSharedLibrary(const std::string& name) { return posix::LoadSharedLibrary(name); }

void* HostPlatform::SharedLibrarySymbol(void* library, const char* name) {
    return posix::SharedLibrarySymbol(library, name);
}

void HostPlatform::UnloadSharedLibrary(void* library) { posix::UnloadSharedLibrary(library); }

void HostPlatform::Sleep(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void HostPlatform::WaitForWorker(const std::function<bool()>& step, int tickMs) {
    if (!WaitTurningEvents(step, tickMs)) Platform::WaitForWorker(step, tickMs);
}

void HostPlatform::WakeWaiter() {
    WakeEventLoop();
    Platform::WakeWaiter();
}

}  // namespace quilo
