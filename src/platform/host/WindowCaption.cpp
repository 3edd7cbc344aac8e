// An empty caption for a window under an X11 window manager.
#include "platform/host/WindowCaption.h"

#include <QGuiApplication>
#include <QWindow>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/Platform.h"

namespace quilo {

namespace {

// The few calls of the X protocol library (libxcb) this needs. Qt's X11
// platform has the library loaded; its functions are looked up there, so
// the program takes no build or link dependency on it.
struct XcbConnection;
struct XcbCookie {
    unsigned int sequence;
};
// This mirrors the reply's layout in the library, so field sizes and order must match for atom to
// be read from the right offset.
struct XcbAtomReply {
    std::uint8_t responseType, pad0;
    std::uint16_t sequence;
    std::uint32_t length;
    std::uint32_t atom;
};
using InternAtom = XcbCookie(XcbConnection*, std::uint8_t onlyIfExists, std::uint16_t length, const char* name);
using InternAtomReply = XcbAtomReply*(XcbConnection*, XcbCookie, void** error);
using ChangeProperty = XcbCookie(XcbConnection*, std::uint8_t mode, std::uint32_t window, std::uint32_t property,
                                 std::uint32_t type, std::uint8_t format, std::uint32_t length, const void* data);
using Flush = int(XcbConnection*);

constexpr std::uint8_t kPropModeReplace = 0;

}  // namespace

void ShowEmptyCaption(QWindow* window) {
#if QT_CONFIG(xcb)
    // Without a native window there is no X window id to rename.
    if (!window || !window->handle()) return;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    void* library = ThePlatform().LoadSharedLibrary("libxcb.so.1");
    if (!library) return;
    InternAtom* internAtom = nullptr;
    InternAtomReply* internAtomReply = nullptr;
    ChangeProperty* changeProperty = nullptr;
    Flush* flush = nullptr;
    // Nothing is sent unless all four functions resolve; the library is unloaded below either way.
    if (ResolveSymbol(library, "xcb_intern_atom", internAtom) &&
        ResolveSymbol(library, "xcb_intern_atom_reply", internAtomReply) &&
        ResolveSymbol(library, "xcb_change_property", changeProperty) && ResolveSymbol(library, "xcb_flush", flush)) {
        auto* connection = reinterpret_cast<XcbConnection*>(x11->connection());
        // onlyIfExists is 0, so the server creates the atom if it lacks it. The reply is allocated
        // by the library and freed here, and a missing reply gives 0, which is never a valid atom.
        auto atom = [&](const char* name) -> std::uint32_t {
            XcbAtomReply* reply =
                internAtomReply(connection, internAtom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
            const std::uint32_t value = reply ? reply->atom : 0;
            std::free(reply);
            return value;
        };
        const std::uint32_t name = atom("_NET_WM_NAME");
        const std::uint32_t utf8 = atom("UTF8_STRING");
        if (name && utf8) {
            // Replaces _NET_WM_NAME with a zero-length UTF8_STRING in 8-bit format; with a length
            // of 0 no bytes of "" are sent.
            changeProperty(connection, kPropModeReplace, std::uint32_t(window->winId()), name, utf8, 8, 0, "");
            // Nothing waits for a reply to this request, so it is flushed to reach the server now.
            flush(connection);
        }
    }
    // This runs after every resolved pointer has been used for the last time.
    ThePlatform().UnloadSharedLibrary(library);
#else
    (void)window;
#endif
}

}  // namespace quilo
