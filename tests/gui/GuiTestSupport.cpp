// The modal-window answer of the GUI tests.
#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTimer>

#include "widgets/GradientWidgets.h"
#include "widgets/Widgets.h"

namespace quilo::test {

namespace {

// Closes a window the way its own close box would; a dialog is rejected so
// its event loop ends.
void Dismiss(QWidget* w) {
    // qobject_cast gives null for anything that is not a QDialog, so plain windows take the close
    // path instead.
    if (auto* dialog = qobject_cast<QDialog*>(w))
        dialog->reject();
    else
        w->close();
}

}  // namespace

// Polls with a 10 ms timer that fires inside the event loop the modal window runs while open
// blocks. Phase one waits for a modal window and answers it. Phase two watches until that window
// is hidden or gone.
bool AnswerModalWidget(const std::function<void()>& open, const std::function<void(QWidget*)>& answer,
                       const QMetaObject& expected, int timeoutMs) {
    // QPointer goes null when the window is deleted, so the visibility check below also covers a
    // window its answer destroyed.
    QPointer<QWidget> window;  // the modal window that came up
    bool answered = false;
    bool timedOut = false;
    QElapsedTimer clock;
    clock.start();
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        // Phase one. The answered flag keeps a window deleted by its answer (window null again)
        // from being taken for one that has not come up yet.
        if (!window && !answered) {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) {
                // This first timeout counts from the start of open. timedOut stops the final check
                // from adding a second failure for the same miss.
                if (clock.elapsed() > timeoutMs) {
                    watch.stop();
                    timedOut = true;
                    ADD_FAILURE() << "no modal window came up within " << timeoutMs << " ms";
                }
                return;
            }
            window = modal;
            // Restarted so the second timeout counts from the moment the window appeared, not from
            // open.
            clock.restart();
            // cast gives null when modal is neither the expected class nor derived from it. window
            // stays set, so later ticks wait for the dismissed window to go, and answered stays
            // false.
            if (!expected.cast(modal)) {
                ADD_FAILURE() << "the modal window is a " << modal->metaObject()->className() << ", not a "
                              << expected.className();
                Dismiss(modal);
                return;
            }
            answered = true;
            answer(modal);
            return;
        }
        // Phase two: a null or hidden window means it has closed. Stopping the timer here keeps it
        // from ticking on after open returns.
        if (!window || !window->isVisible()) {
            watch.stop();
            return;
        }
        if (clock.elapsed() > timeoutMs) {
            watch.stop();
            ADD_FAILURE() << "the modal " << window->metaObject()->className() << " did not close within "
                          << timeoutMs << " ms of its answer";
            // Closing it lets open return, so the test can go on past a window that ignored its
            // answer.
            Dismiss(window);
        }
    });
    watch.start();
    open();
    // open has returned, so nothing remains to watch.
    watch.stop();
    // open came back before any tick saw a modal window, for example because it showed none and
    // returned at once.
    if (!window && !answered && !timedOut) ADD_FAILURE() << "no modal window came up";
    return answered;
}

QStringList UnnamedForReaders(QWidget* root) {
    QStringList unnamed;
    auto named = [](QWidget* w) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        // A name made only of white space counts as no name.
        return a && !a->text(QAccessible::Name).trimmed().isEmpty();
    };
    // The root counts only as a window, so an embedded panel passed as root is not itself checked.
    if (root->isWindow() && !named(root)) unnamed << root->objectName();
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) continue;
        // Widgets without an object name are reported by class name, so the message still points
        // somewhere.
        if (!named(w)) unnamed << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                             : w->objectName());
    }
    return unnamed;
}

// saved_ copies the palette before it is replaced. The destructor puts that copy back.
DarkPalette::DarkPalette() : saved_(QApplication::palette()) {
    // Roles left unset keep the values of a default-constructed QPalette.
    QPalette dark;
    const QColor window(45, 45, 45), base(30, 30, 30), light(236, 236, 236);
    for (QPalette::ColorRole r : {QPalette::Window, QPalette::Button, QPalette::AlternateBase, QPalette::ToolTipBase})
        dark.setColor(r, window);
    dark.setColor(QPalette::Base, base);
    for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText,
                                  QPalette::BrightText, QPalette::PlaceholderText})
        dark.setColor(r, light);
    dark.setColor(QPalette::Link, QColor(138, 180, 248));
    dark.setColor(QPalette::LinkVisited, QColor(180, 150, 248));
    dark.setColor(QPalette::Highlight, QColor(53, 132, 228));
    dark.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    QApplication::setPalette(dark);
}

DarkPalette::~DarkPalette() { QApplication::setPalette(saved_); }

namespace {
// The colours the links of a document are drawn in: their own where the
// text gives them one (the rich-text reader gives every link the desktop's
// link colour of the moment it reads them), else the palette's.
std::vector<QColor> LinkColours(const QTextDocument& doc, const QPalette& palette) {
    std::vector<QColor> colours;
    // One entry per anchored fragment, so a link split into differently formatted fragments gives
    // several colours.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // An anchor without an href is only a target, not a drawn link.
            if (!f.isAnchor() || f.anchorHref().isEmpty()) continue;
            colours.push_back(f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color()
                                                                          : palette.color(QPalette::Link));
        }
    return colours;
}

// What a label is drawn over: the nearest ancestor that paints a plain
// colour or a shading; invalid over a picture.
QColor BackgroundBehind(QWidget* w) {
    // The label's middle, in its own coordinates. It is mapped into each ancestor to find where
    // the label sits.
    const QPoint middle = w->rect().center();
    for (QWidget* a = w->parentWidget(); a; a = a->parentWidget()) {
        if (auto* panel = qobject_cast<GradientPanel*>(a)) {
            // Shading runs top to bottom only. t is the middle's height over height minus 1,
            // clamped to 0..1, with a divisor of at least 1. For example, on a 101-pixel panel
            // from (0,0,0) to (200,100,50), a middle at y 50 gives t 0.5 and the colour
            // (100,50,25).
            const qreal t = qBound(0.0, qreal(w->mapTo(a, middle).y()) / std::max(1, a->height() - 1), 1.0);
            const QColor f = panel->colorFrom(), to = panel->colorTo();
            return QColor(qRound(f.red() + (to.red() - f.red()) * t), qRound(f.green() + (to.green() - f.green()) * t),
                          qRound(f.blue() + (to.blue() - f.blue()) * t));
        }
        if (auto* panel = qobject_cast<ActionPanel*>(a)) return panel->color();
        // An invalid colour makes every caller skip the text, since no single colour lies behind
        // it.
        if (auto* styled = qobject_cast<StyledPanel*>(a); styled && !styled->picture().isNull()) return QColor();
        // A window always ends the walk, so an invalid result means the walk met a picture or ran
        // out of parents.
        if (a->autoFillBackground() || a->isWindow()) return a->palette().color(a->backgroundRole());
    }
    return QColor();
}
}  // namespace

std::vector<TextOnBackground> TextsAndBackgrounds(QWidget* root) {
    std::vector<TextOnBackground> found;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root)) continue;
        // Polishing applies style sheets and styles first, so font and palette are the ones drawn.
        w->ensurePolished();
        const QString name = w->objectName();
        // 18 points are 24 pixels at 96 dots per inch, 14 points 18.7.
        const QFontInfo font(w->font());
        // 24 px is 18 pt and 19 px rounds up 14 pt (18.7 px), both at 96 dpi.
        const bool large = font.pixelSize() >= 24 || (font.bold() && font.pixelSize() >= 19);
        // Remembers where this widget's entries start, so the large flag below reaches its link
        // and selection entries too.
        const std::size_t first = found.size();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // The continue skips the large loop safely, because nothing has been pushed for this
            // widget yet.
            if (label->text().isEmpty() || !label->pixmap().isNull()) continue;
            const QColor behind = label->autoFillBackground() ? label->palette().color(label->backgroundRole())
                                                              : BackgroundBehind(label);
            if (!behind.isValid()) continue;
            found.push_back({name, label->palette().color(label->foregroundRole()), behind});
            // Only text with an anchor tag is parsed, and it is parsed in a fresh document with
            // the label's palette.
            if (label->text().contains(QLatin1String("<a "))) {
                // The label's text read as the label reads it.
                QTextDocument doc;
                doc.setHtml(label->text());
                for (const QColor& c : LinkColours(doc, label->palette()))
                    found.push_back({name + QStringLiteral(" link"), c, behind});
            }
        } else if (auto* edit = qobject_cast<QTextEdit*>(w)) {
            const QBrush paper = edit->document()->rootFrame()->frameFormat().background();
            // A document background, like the tips' bgcolor, replaces the palette's Base as the
            // paper.
            const QColor back = paper.style() != Qt::NoBrush ? paper.color() : edit->palette().color(QPalette::Base);
            found.push_back({name, edit->palette().color(QPalette::Text), back});
            for (const QColor& c : LinkColours(*edit->document(), edit->palette()))
                found.push_back({name + QStringLiteral(" link"), c, back});
            found.push_back({name + QStringLiteral(" selection"), edit->palette().color(QPalette::HighlightedText),
                             edit->palette().color(QPalette::Highlight)});
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
            found.push_back({name, plain->palette().color(QPalette::Text), plain->palette().color(QPalette::Base)});
        } else if (qobject_cast<QPushButton*>(w)) {
            // Palette colours only; what the style actually paints on the button face is not
            // looked at.
            found.push_back({name, w->palette().color(QPalette::ButtonText), w->palette().color(QPalette::Button)});
        } else if (qobject_cast<QCheckBox*>(w)) {
            const QColor behind = BackgroundBehind(w);
            if (behind.isValid()) found.push_back({name, w->palette().color(QPalette::WindowText), behind});
        }
        for (std::size_t i = first; i < found.size(); ++i) found[i].large = large;
    }
    return found;
}

int PixelsChangedBy(const QImage& before, const QImage& after, double minContrast) {
    // Pictures of different sizes are not compared and count as no change.
    if (before.size() != after.size()) return 0;
    int changed = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (ContrastRatio(before.pixelColor(x, y), after.pixelColor(x, y)) >= minContrast) ++changed;
    return changed;
}

}  // namespace quilo::test
