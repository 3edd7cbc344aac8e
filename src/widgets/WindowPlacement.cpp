// Window placement on the desktop's screens and system moves.
#include "widgets/WindowPlacement.h"

#include <QMouseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <vector>

#include "app/ScreenGeometry.h"

namespace quilo {

namespace {

Rect ToRect(const QRect& r) { return Rect{r.left(), r.top(), r.width(), r.height()}; }

QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.width, r.height); }

// An empty rectangle when there is no screen, so each caller's isValid check leaves the window
// where it is.
QRect WorkArea(const QScreen* screen) {
    return screen ? screen->availableGeometry() : QRect();
}

}  // namespace

// Tries the owner's top-level screen first, then the focused window's screen, then the primary
// screen, which can still be null.
QScreen* LauncherScreen(const QWidget* owner) {
    if (owner && owner->window()->screen()) return owner->window()->screen();
    if (QWindow* focus = QGuiApplication::focusWindow())
        if (focus->screen()) return focus->screen();
    return QGuiApplication::primaryScreen();
}

// Centres by frame size, so the title bar and borders fit in the work area too.
void PlaceCentredOnScreen(QWidget* window, const QWidget* owner) {
    QScreen* screen = owner ? LauncherScreen(owner) : window->screen();
    if (!screen) screen = LauncherScreen(nullptr);
    const QRect area = WorkArea(screen);
    if (!area.isValid()) return;
    const QSize size = window->frameGeometry().size();
    window->move(ToQRect(CentredIn(ToRect(area), size.width(), size.height())).topLeft());
}

// The screen is chosen from the screens' full geometry, but the window is kept inside that
// screen's work area; a negative index leaves the window unmoved.
void KeepOnScreen(QWidget* window) {
    const QRect frame = window->frameGeometry();
    std::vector<Rect> screens;
    const QList<QScreen*> all = QGuiApplication::screens();
    for (const QScreen* s : all) screens.push_back(ToRect(s->geometry()));
    const int i = ScreenOf(screens, ToRect(frame));
    if (i < 0) return;
    const QRect area = WorkArea(all[i]);
    if (!area.isValid()) return;
    window->move(ToQRect(KeptInside(ToRect(area), ToRect(frame))).topLeft());
}

// Only acts on xcb, and only when the native window's position differs from the widget's.
void ConfirmPosition(QWidget* window) {
    QWindow* handle = window->windowHandle();
    if (!handle || !window->isWindow() || !window->isVisible()) return;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    // The widget's geometry is its client area, as the window's position is.
    const QPoint placed = window->geometry().topLeft();
    if (handle->position() != placed) handle->setPosition(placed);
}

// False when there is no native window or the platform refuses the move.
bool StartSystemMove(QWidget* window) {
    QWindow* handle = window->windowHandle();
    return handle && handle->startSystemMove();
}

// Used only when no system move starts. For a press at (500,300) with the frame at (400,280), the
// offset is (100,20).
void TitleStripDrag::Begin(QWidget* window, const QMouseEvent* press) {
    if (StartSystemMove(window)) return;
    dragging_ = true;
    offset_ = press->globalPosition().toPoint() - window->frameGeometry().topLeft();
}

// Returns false unless a manual drag is under way and the left button is held. A move to (600,350)
// then puts the frame at (500,330).
bool TitleStripDrag::Follow(QWidget* window, const QMouseEvent* move) {
    if (!dragging_ || !(move->buttons() & Qt::LeftButton)) return false;
    window->move(move->globalPosition().toPoint() - offset_);
    return true;
}

}  // namespace quilo
