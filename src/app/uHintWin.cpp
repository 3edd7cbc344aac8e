// The custom hint window and the application-wide filter that shows it in
// place of Qt's own tooltips.
#include "app/uHintWin.h"

#include <QApplication>
#include <QHelpEvent>
#include <QProxyStyle>
#include <QScreen>
#include <QToolTip>

#include "widgets/Widgets.h"

namespace quilo {

namespace {

HintSettings g_settings;
QPointer<tCusHintWindow> g_window;

// Qt asks the style how long the pointer must rest before a tooltip.
class HintDelayStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override {
        if (hint == SH_ToolTip_WakeUpDelay) return g_settings.delayMs;
        if (hint == SH_ToolTip_FallAsleepDelay) return 0;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

class HintFilter : public QObject {
public:
    explicit HintFilter(QObject* parent) : QObject(parent) {
        hideTimer_.setSingleShot(true);
        connect(&hideTimer_, &QTimer::timeout, this, [] {
            if (g_window) g_window->hide();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::ToolTip: {
                auto* widget = qobject_cast<QWidget*>(watched);
                if (!widget) return false;
                // The nearest widget with a hint answers, as with Qt's own tooltips.
                QWidget* w = widget;
                while (w && w->toolTip().isEmpty() && !w->isWindow()) w = w->parentWidget();
                if (!w || w->toolTip().isEmpty()) {
                    if (g_window) g_window->hide();
                    return true;
                }
                auto* help = static_cast<QHelpEvent*>(event);
                if (!g_window) g_window = new tCusHintWindow();
                QScreen* screen = widget->screen();
                int maxWidth = (screen ? screen->geometry().width() : 1920) / 5;
                g_window->ShowHint(w->toolTip(), help->globalPos(), maxWidth);
                hideTimer_.start(g_settings.hideAfterMs);
                return true;
            }
            case QEvent::Leave:
            case QEvent::MouseButtonPress:
            case QEvent::KeyPress:
            case QEvent::Wheel:
                if (g_window && g_window->isVisible() && watched != g_window) g_window->hide();
                return false;
            default:
                return false;
        }
    }

private:
    QTimer hideTimer_;
};

HintFilter* g_filter = nullptr;

}  // namespace

tCusHintWindow::tCusHintWindow(QWidget* parent)
    : QLabel(parent, Qt::ToolTip | Qt::FramelessWindowHint) {
    QFont f(g_settings.fontName);
    f.setPointSize(g_settings.fontPoints);
    f.setBold(false);
    f.setItalic(false);
    f.setUnderline(false);
    setFont(f);
    setWordWrap(true);
    setMargin(3);
    setTextFormat(Qt::PlainText);
    setAttribute(Qt::WA_ShowWithoutActivating);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, WinColor(g_settings.backgroundColor));
    pal.setColor(QPalette::WindowText, WinColor(g_settings.textColor));
    setPalette(pal);
    setAutoFillBackground(true);
}

void tCusHintWindow::ShowHint(const QString& text, const QPoint& globalPos, int maxWidth) {
    setText(text);
    setMaximumWidth(maxWidth);
    setMinimumWidth(0);
    // Wrap only when the text is wider than the limit.
    QFontMetrics fm(font());
    int natural = fm.horizontalAdvance(text) + 2 * margin() + 4;
    int width = qMin(natural, maxWidth);
    setFixedWidth(width);
    int height = heightForWidth(width);
    if (height < 0) height = sizeHint().height();
    setFixedHeight(height);
    QPoint pos = globalPos + QPoint(0, 20);
    if (QScreen* s = QGuiApplication::screenAt(globalPos)) {
        QRect g = s->geometry();
        if (pos.x() + width > g.right()) pos.setX(g.right() - width);
        if (pos.y() + height > g.bottom()) pos.setY(globalPos.y() - height - 4);
    }
    move(pos);
    show();
    raise();
}

void PrepareHintStyle() {
    // Done before the first window exists, a style change costs nothing;
    // later it re-polishes every widget.
    if (!dynamic_cast<HintDelayStyle*>(QApplication::style()))
        QApplication::setStyle(new HintDelayStyle(QApplication::style()->name()));
}

void InstallHintWindow() {
    // Hints off, the new hint window class, hints on again: any hint window
    // that exists is recreated with the new settings at once.
    if (g_window) delete g_window;
    PrepareHintStyle();
    if (!g_filter) {
        g_filter = new HintFilter(qApp);
        qApp->installEventFilter(g_filter);
    }
    QPalette tip = QToolTip::palette();
    tip.setColor(QPalette::ToolTipBase, WinColor(g_settings.backgroundColor));
    tip.setColor(QPalette::ToolTipText, WinColor(g_settings.textColor));
    QToolTip::setPalette(tip);
}

tCusHintWindow* CurrentHintWindow() { return g_window; }

const HintSettings& TheHintSettings() { return g_settings; }

}  // namespace quilo
