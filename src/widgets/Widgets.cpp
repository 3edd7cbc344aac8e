// The widget set.
#include "widgets/Widgets.h"

#include <QFile>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>

// The pictures are compiled into this static library; its resource
// initialiser must be referenced, or the linker drops it.
static void InitQuiloResources() {
    Q_INIT_RESOURCE(quilo);
    // The @2x pictures the build draws (src/CMakeLists.txt).
    Q_INIT_RESOURCE(pictures2x);
}

namespace quilo {

namespace {
QString g_family;
}

void EnsureResources() {
    static bool done = false;
    if (!done) {
        done = true;
        InitQuiloResources();
    }
}

QString RegisterFonts() {
    if (!g_family.isEmpty()) return g_family;
    const QString files[] = {QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"),
                             QStringLiteral("/usr/share/wine/fonts/tahomabd.ttf"),
                             QStringLiteral("/usr/share/fonts/truetype/msttcorefonts/tahoma.ttf")};
    for (const QString& f : files)
        if (QFile::exists(f)) QFontDatabase::addApplicationFont(f);
    const QStringList families = QFontDatabase::families();
    for (const QString& candidate : {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
                                     QStringLiteral("Liberation Sans"), QStringLiteral("Sans Serif")}) {
        if (families.contains(candidate)) {
            g_family = candidate;
            return g_family;
        }
    }
    g_family = QStringLiteral("Sans Serif");
    return g_family;
}

void SetBackground(QWidget* widget, unsigned color, bool fill) {
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, WinColor(color));
    widget->setPalette(p);
    widget->setAutoFillBackground(fill);
}

void SetTextColor(QWidget* widget, unsigned color) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, WinColor(color));
    widget->setPalette(p);
}

QString UiFamily() { return RegisterFonts(); }

QFont PixelFont(const QString& family, int pixels, bool bold, bool underline) {
    QFont f(family);
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setUnderline(underline);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

void CentreLabel(QWidget* label) {
    if (label == nullptr || label->parentWidget() == nullptr) return;
    label->move((label->parentWidget()->width() - label->width()) / 2, label->y());
}

StyledPanel::StyledPanel(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
}

void StyledPanel::setPicture(const QPixmap& picture) {
    picture_ = picture;
    update();
}

void StyledPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (!picture_.isNull()) {
        QPainter p(this);
        // A picture of twice the pixels on a screen scaled to 1.5 is
        // shrunk smoothly, not by dropping pixels.
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(0, 0, picture_);
    }
}

ActionPanel::ActionPanel(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ActionPanel::setColor(const QColor& color) {
    color_ = color;
    update();
}

void ActionPanel::setFontColor(const QColor& color) {
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    setPalette(pal);
}

QColor ActionPanel::fontColor() const { return palette().color(QPalette::WindowText); }

void ActionPanel::setRaisedBorder(bool raised) {
    raised_ = raised;
    update();
}

void ActionPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), color_);
    if (raised_) {
        // Single border, then the raised bevel inside it.
        QRect r = rect().adjusted(0, 0, -1, -1);
        p.setPen(QColor(0, 0, 0));
        p.drawRect(r);
        r.adjust(1, 1, -1, -1);
        p.setPen(QColor(255, 255, 255));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(QColor(160, 160, 160));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }
}

FlatToolButton::FlatToolButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    // Reached with Tab, not taken by a click: the mouse look stays as it is.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

void FlatToolButton::keyPressEvent(QKeyEvent* event) {
    // Enter presses the button as Space does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        return;
    }
    QToolButton::keyPressEvent(event);
}

void FlatToolButton::setColors(const QColor& face, const QColor& hover, const QColor& pressed,
                               const QColor& text) {
    face_ = face;
    hover_ = hover;
    pressed_ = pressed;
    text_ = text;
    update();
}

void FlatToolButton::enterEvent(QEnterEvent* event) {
    under_ = true;
    update();
    QToolButton::enterEvent(event);
}

void FlatToolButton::leaveEvent(QEvent* event) {
    under_ = false;
    update();
    QToolButton::leaveEvent(event);
}

void FlatToolButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The keyboard's focus looks like the pointer over the button, with a
    // dotted frame inside its edge.
    QColor fill = isDown() ? pressed_ : (under_ || hasFocus()) ? hover_ : face_;
    if (fill.isValid()) p.fillRect(rect(), fill);
    if (hasFocus()) {
        QPen pen(text_.isValid() ? text_ : palette().color(QPalette::ButtonText));
        pen.setStyle(Qt::DotLine);
        p.setPen(pen);
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }
    if (!icon().isNull()) {
        QSize s = iconSize();
        QRect r(QPoint(0, 0), s);
        r.moveCenter(rect().center());
        icon().paint(&p, r);
        return;
    }
    p.setPen(text_.isValid() ? text_ : palette().color(QPalette::ButtonText));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

void MakeFlatButton(QToolButton* button, const QFont& font, const QColor& hover,
                    const QColor& pressed) {
    button->setAutoRaise(true);
    button->setFont(font);
    button->setFocusPolicy(Qt::TabFocus);
    if (auto* flat = qobject_cast<FlatToolButton*>(button)) {
        flat->setColors(QColor(0, 0, 0), hover, pressed, QColor(255, 255, 255));
        return;
    }
    button->setStyleSheet(
        QStringLiteral("QToolButton { background: black; color: white; border: none; padding: 0; }"
                       "QToolButton:hover { background: %1; }"
                       "QToolButton:pressed { background: %2; }")
            .arg(hover.name(), pressed.name()));
}

}  // namespace quilo
