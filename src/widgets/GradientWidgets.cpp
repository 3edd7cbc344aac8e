// The shaded widgets of the download window.
#include "widgets/GradientWidgets.h"
#include "widgets/AccessibleControls.h"
#include "widgets/Widgets.h"

#include <QAccessible>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quilo {

namespace {
// Colours run from the top edge to the bottom edge of r, and the gradient fills the whole width of
// any shape painted with it.
QLinearGradient Vertical(const QRectF& r, const QColor& from, const QColor& to) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    return g;
}
}  // namespace

// With no frame, the full-rect fill in paintEvent is the panel's whole look.
GradientPanel::GradientPanel(QWidget* parent) : QFrame(parent) { setFrameShape(QFrame::NoFrame); }

void GradientPanel::setColors(const QColor& from, const QColor& to) {
    from_ = from;
    to_ = to;
    update();
}

// The base frame painting is not called, so the gradient covers the whole widget.
void GradientPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Vertical(rect(), from_, to_));
}

GradientButton::GradientButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
}

void GradientButton::setShades(const QColor& from, const QColor& to, const QColor& hoverFrom,
                               const QColor& hoverTo, const QColor& downFrom, const QColor& downTo) {
    from_ = from;
    to_ = to;
    hoverFrom_ = hoverFrom;
    hoverTo_ = hoverTo;
    downFrom_ = downFrom;
    downTo_ = downTo;
    update();
}

// The pressed face wins over hover, and hover applies only while enabled. The half-pixel inset
// puts the 1-pixel antialiased outline on pixel centres.
void GradientButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor a = from_, b = to_;
    if (isDown()) {
        a = downFrom_;
        b = downTo_;
    } else if (under_ && isEnabled()) {
        a = hoverFrom_;
        b = hoverTo_;
    }
    QPainterPath path;
    path.addRoundedRect(r, 6, 6);
    p.fillPath(path, Vertical(r, a, b));
    p.setPen(QColor(0, 0, 0, 140));
    p.drawPath(path);
    p.setPen(isEnabled() ? QColor(255, 255, 255) : QColor(200, 200, 200));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
    // The keyboard's focus: the focus mark inside the rounded edge.
    if (hasFocus()) DrawFocusMark(p, rect().adjusted(3, 3, -3, -3));
}

// Hover is tracked here rather than from the style, so paintEvent can choose the hover colours.
void GradientButton::enterEvent(QEnterEvent* event) {
    under_ = true;
    update();
    QToolButton::enterEvent(event);
}

void GradientButton::leaveEvent(QEvent* event) {
    under_ = false;
    update();
    QToolButton::leaveEvent(event);
}

// The factory is installed before anything can ask for the bar's interface, because Qt keeps the
// first interface it makes.
LevelProgressBar::LevelProgressBar(QWidget* parent) : QWidget(parent) {
    // Announced as a progress bar with its value (widgets/AccessibleControls).
    InstallAccessibleControls();
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(11);
    setFont(f);
}

// A maximum below the minimum is raised to it, and the current value is clamped into the new
// range.
void LevelProgressBar::setRange(qint64 minimum, qint64 maximum) {
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
    value_ = std::clamp(value_, minimum_, maximum_);
    update();
}

// A repaint is scheduled only if the fill width or colour changes. For example, a 202-pixel bar
// (200 inside) over 0..100000 moves one pixel per 500 units. A value event still goes out for each
// change while accessibility is active.
void LevelProgressBar::setValue(qint64 value) {
    value = std::clamp(value, minimum_, maximum_);
    if (value == value_) return;
    const int width = filledWidth();
    const QColor colour = fillColor();
    value_ = value;
    if (filledWidth() != width || fillColor() != colour) update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent changed(this, value_);
        QAccessible::updateAccessibility(&changed);
    }
}

// Integer percent: over 0..1000, 699 gives 69 (green), 700 gives yellow, and 900 gives orange.
QColor LevelProgressBar::fillColor() const {
    const qint64 span = maximum_ - minimum_;
    const qint64 percent = span > 0 ? (value_ - minimum_) * 100 / span : 0;
    if (percent >= kLevel2Percent) return QColor(255, 102, 0);
    if (percent >= kLevel1Percent) return QColor(255, 204, 0);
    return QColor(0, 153, 0);
}

// The 1-pixel border on each side is excluded. For example, a width of 102 over 0..100 at 25 fills
// 25 pixels; an empty range fills nothing.
int LevelProgressBar::filledWidth() const {
    const qint64 span = maximum_ - minimum_;
    const int inner = std::max(0, width() - 2);
    if (span <= 0) return 0;
    return int(qBound(qint64(0), (value_ - minimum_) * inner / span, qint64(inner)));
}

// The fill starts inside the border at (1, 1). The outline is drawn last on a rectangle shrunk by
// one, since a 1-pixel pen reaches one pixel past its right and bottom edges.
void LevelProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, QColor(255, 255, 255));
    const int filled = filledWidth();
    if (filled > 0) p.fillRect(QRect(1, 1, filled, r.height() - 2), fillColor());
    p.setPen(QColor(96, 96, 96));
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

}  // namespace quilo
