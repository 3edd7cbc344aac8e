// The widget set.
#include "widgets/Widgets.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <cmath>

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

namespace {
// The relative luminance of a colour, from its sRGB channels.
double Luminance(const QColor& c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}
}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& background) {
    const QColor black(0, 0, 0), white(255, 255, 255);
    return ContrastRatio(black, background) >= ContrastRatio(white, background) ? black : white;
}

QColor LinkColorOn(const QColor& background) {
    const QColor text = ReadableOn(background);
    const QColor blue = text == QColor(0, 0, 0) ? QColor(0, 0, 192) : QColor(153, 204, 255);
    // On middle tones no blue reads well enough: the link takes the text
    // colour (links are underlined).
    return ContrastRatio(blue, background) >= 4.5 ? blue : text;
}

void SetBackground(QWidget* widget, unsigned color, bool fill) {
    const QColor background = WinColor(color);
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, ReadableOn(background));
    p.setColor(QPalette::Link, LinkColorOn(background));
    p.setColor(QPalette::LinkVisited, LinkColorOn(background));
    widget->setPalette(p);
    widget->setAutoFillBackground(fill);
}

void SetPaper(QWidget* widget, const QColor& paper, const QColor& text) {
    QPalette p = widget->palette();
    for (QPalette::ColorRole r : {QPalette::Base, QPalette::Window, QPalette::AlternateBase})
        p.setColor(r, paper);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::PlaceholderText, text);
    p.setColor(QPalette::Link, LinkColorOn(paper));
    p.setColor(QPalette::LinkVisited, LinkColorOn(paper));
    // A selection, and a link reached with Tab, which is shown selected:
    // white on navy on a light paper, black on a light yellow on a dark one.
    const bool light = ReadableOn(paper) == QColor(0, 0, 0);
    p.setColor(QPalette::Highlight, light ? QColor(0, 0, 128) : QColor(255, 230, 128));
    p.setColor(QPalette::HighlightedText, light ? QColor(255, 255, 255) : QColor(0, 0, 0));
    widget->setPalette(p);
}

QString SelectedLink(const QTextEdit& browser) {
    const QTextCursor selection = browser.textCursor();
    if (!selection.hasSelection()) return QString();
    // The format of a position is that of the character before it: the
    // first and the last selected character both lie in the one link.
    QTextCursor first(browser.document()), last(browser.document());
    first.setPosition(selection.selectionStart() + 1);
    last.setPosition(selection.selectionEnd());
    const QString href = first.charFormat().anchorHref();
    if (!first.charFormat().isAnchor() || href.isEmpty() || last.charFormat().anchorHref() != href) return QString();
    return href;
}

bool IsLinkOpenKey(const QKeyEvent& event) {
    const int k = event.key();
    return (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space) &&
           !(event.modifiers() & ~Qt::KeypadModifier);
}

void FollowDesktopPalette(QWidget* widget) {
    const QPalette desktop = QApplication::palette();
    QPalette pal;
    for (int g = 0; g < int(QPalette::NColorGroups); ++g)
        for (int r = 0; r < int(QPalette::NColorRoles); ++r) {
            const auto group = QPalette::ColorGroup(g);
            const auto role = QPalette::ColorRole(r);
            pal.setBrush(group, role, desktop.brush(group, role));
        }
    widget->setPalette(pal);
}

void DrawFocusMark(QPainter& painter, const QRect& rect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0), 1));
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.setPen(QPen(QColor(255, 255, 255), 1));
    painter.drawRect(rect.adjusted(1, 1, -2, -2));
    painter.restore();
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
        // The area to paint is the panel less the opaque controls on it
        // (the action panels, the tip pane): many rectangles. Under such a
        // clip the raster engine blends the picture span by span and hands
        // the spans to its thread pool, and the first frame waits for those
        // threads; under a clip of one rectangle it copies the picture's
        // lines. So, unscaled, the picture is drawn rectangle by rectangle.
        const QRegion area = p.paintEngine()->systemClip();
        const QTransform toDevice = p.deviceTransform();
        if (area.rectCount() > 1 && toDevice.type() <= QTransform::TxTranslate) {
            const QTransform toPanel = toDevice.inverted();
            for (const QRect& r : area) {
                p.setClipRect(toPanel.mapRect(r));
                p.drawPixmap(0, 0, picture_);
            }
        } else {
            p.drawPixmap(0, 0, picture_);
        }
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
    // The keyboard's focus keeps the face, so the glyph keeps its contrast,
    // and frames the button with the focus mark.
    QColor fill = isDown() ? pressed_ : under_ ? hover_ : face_;
    if (fill.isValid()) p.fillRect(rect(), fill);
    if (hasFocus()) DrawFocusMark(p, rect());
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

namespace {
// The focus mark of ShowFocusMarks: a frame kFocusMarkWidth pixels wider than
// the focused control on each side, over it, following the focus.
class FocusMarkFrame : public QWidget {
public:
    FocusMarkFrame(QWidget* parent, const QList<QWidget*>& widgets) : QWidget(parent) {
        setObjectName(QStringLiteral("focusMark"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        for (QWidget* w : widgets) watched_.append(QPointer<QWidget>(w));
        hide();
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { Follow(now); });
        for (QWidget* w : widgets) {
            w->installEventFilter(this);
            if (w->hasFocus()) Follow(w);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // White, black and white again from the outside in: one of the
        // rings stands out against the control and one against what lies
        // around it, light or dark.
        QPainter p(this);
        p.setPen(QColor(255, 255, 255));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        DrawFocusMark(p, rect().adjusted(1, 1, -1, -1));
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A control moved or resized while it holds the focus takes the
        // mark along.
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && target_ && watched == target_.data())
            Follow(target_);
        return false;
    }

private:
    void Follow(QWidget* now) {
        target_ = nullptr;
        for (const QPointer<QWidget>& w : watched_)
            if (w && w == now) target_ = now;
        if (!target_) {
            hide();
            return;
        }
        setGeometry(target_->geometry().adjusted(-kFocusMarkWidth, -kFocusMarkWidth, kFocusMarkWidth, kFocusMarkWidth));
        raise();
        show();
        update();
    }

    QList<QPointer<QWidget>> watched_;
    QPointer<QWidget> target_;
};
}  // namespace

void ShowFocusMarks(const QList<QWidget*>& widgets) {
    if (widgets.isEmpty() || !widgets.front()->parentWidget()) return;
    new FocusMarkFrame(widgets.front()->parentWidget(), widgets);
}

}  // namespace quilo
