// The shaded widgets of the download window.
#include "widgets/GradientWidgets.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace quilo {

namespace {
QLinearGradient Vertical(const QRectF& r, const QColor& from, const QColor& to) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    return g;
}
}  // namespace

GradientPanel::GradientPanel(QWidget* parent) : QFrame(parent) { setFrameShape(QFrame::NoFrame); }

void GradientPanel::setColors(const QColor& from, const QColor& to) {
    from_ = from;
    to_ = to;
    update();
}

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
}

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

LevelProgressBar::LevelProgressBar(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(11);
    setFont(f);
}

QColor LevelProgressBar::fillColor() const {
    const qint64 span = qint64(maximum()) - minimum();
    const qint64 done = qint64(value()) - minimum();
    const qint64 percent = span > 0 ? done * 100 / span : 0;
    if (percent >= kLevel2Percent) return QColor(255, 102, 0);
    if (percent >= kLevel1Percent) return QColor(255, 204, 0);
    return QColor(0, 153, 0);
}

void LevelProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, QColor(255, 255, 255));
    const qint64 span = qint64(maximum()) - minimum();
    const qint64 done = qint64(value()) - minimum();
    const int inner = r.width() - 2;
    const int filled = span > 0 ? int(qBound(qint64(0), done * inner / span, qint64(inner))) : 0;
    if (filled > 0) p.fillRect(QRect(1, 1, filled, r.height() - 2), fillColor());
    p.setPen(QColor(96, 96, 96));
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

}  // namespace quilo
