// The widget set the forms are drawn with: the styled panel with a
// background picture, the action panel that can be raised and highlighted,
// flat tool buttons, pixel-sized fonts, colours that read on their
// backgrounds under any desktop palette, the keyboard's focus mark and the
// keys that open a link reached with Tab.
#pragma once

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QList>
#include <QPixmap>
#include <QToolButton>

class QKeyEvent;
class QPainter;
class QTextEdit;

namespace quilo {

// Windows colour values (0x00BBGGRR) as Qt colours.
inline QColor WinColor(unsigned value) {
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// Makes the compiled-in pictures (":/images/...") available.
void EnsureResources();

// The launcher's colours, as Windows colour values.
namespace colors {
inline constexpr unsigned kMaroon = 128;             // RGB 128, 0, 0
inline constexpr unsigned kPanelRed = 786911;        // RGB 223, 1, 12
inline constexpr unsigned kGolden = 3394815;         // RGB 255, 204, 51
inline constexpr unsigned kWhite = 16777215;         // RGB 255, 255, 255
inline constexpr unsigned kNavy = 8388608;           // RGB 0, 0, 128
inline constexpr unsigned kBlue = 16711680;          // RGB 0, 0, 255
inline constexpr unsigned kButtonPressed = 14210002;  // RGB 210, 211, 216
inline constexpr unsigned kButtonHover = 13289415;    // RGB 199, 199, 202
}  // namespace colors

// The contrast of two colours as the web's accessibility guidelines define
// it: (L1 + 0.05) / (L2 + 0.05) of their relative luminances, lighter over
// darker; 1 for equal colours, 21 for black and white.
double ContrastRatio(const QColor& a, const QColor& b);
// Black or white, whichever reads better on the background.
QColor ReadableOn(const QColor& background);
// A link colour that reads on the background: a dark blue on light
// backgrounds, a light blue on dark ones, the text colour on middle tones
// where neither blue reads.
QColor LinkColorOn(const QColor& background);

// The colour a widget fills its background with (filled or not). The text
// colours that go with a background (plain text and links) are set with it
// to ones that read on it, so a dark desktop palette never puts light text
// on the launcher's own light surfaces; SetTextColor afterwards picks
// another text colour.
void SetBackground(QWidget* widget, unsigned color, bool fill = true);
// The colour a widget (and children that take it over) draw text in.
void SetTextColor(QWidget* widget, unsigned color);
// A text area's paper (the Base the text is drawn on) and its text colour,
// with links, selection and a focused link's highlight that read on them,
// whatever the desktop's palette is.
void SetPaper(QWidget* widget, const QColor& paper, const QColor& text);
// Gives the widget the desktop's palette with every role set, so it
// follows the desktop as a whole (light or dark) instead of taking over the
// colours of a window around it that fixes its own.
void FollowDesktopPalette(QWidget* widget);
// Draws the keyboard's focus mark around rect: a black and a white frame,
// one inside the other, so one of them stands out on any colour.
void DrawFocusMark(QPainter& painter, const QRect& rect);

// Frames whichever of the widgets has the keyboard's focus with the focus
// mark, drawn in the kFocusMarkWidth pixels just outside its edge, for
// controls whose own look shows the focus faintly or not at all (scroll
// bars, the style's push buttons, labels and text panes). The widgets share
// one parent; the mark is a child of it and ignores the pointer.
inline constexpr int kFocusMarkWidth = 3;
void ShowFocusMarks(const QList<QWidget*>& widgets);

// The target of the link a text browser has selected: the one Tab moved
// to (a browser shows it selected). Empty when no link is selected.
QString SelectedLink(const QTextEdit& browser);
// Whether a key press opens a link reached with the keyboard: Enter,
// Return or Space without modifiers (the keypad's Enter counts).
bool IsLinkOpenKey(const QKeyEvent& event);

// Registers Tahoma from the wine fonts when present. Returns the family the
// forms use: Tahoma, or a close sans-serif.
QString RegisterFonts();
QString UiFamily();
// A font of the given family and pixel height.
QFont PixelFont(const QString& family, int pixels, bool bold, bool underline = false);

// Centres a label horizontally in its parent: its left edge goes to
// (parent width - label width) div 2; its top stays.
void CentreLabel(QWidget* label);

// A panel with no bevel that paints a background picture over its colour.
class StyledPanel : public QFrame {
    Q_OBJECT
public:
    explicit StyledPanel(QWidget* parent = nullptr);
    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
};

// A plain coloured panel that draws a raised single-pixel bevel and border
// when asked to, and whose text colour its children inherit.
class ActionPanel : public QFrame {
    Q_OBJECT
public:
    explicit ActionPanel(QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QColor color() const { return color_; }
    void setFontColor(const QColor& color);
    QColor fontColor() const;
    void setRaisedBorder(bool raised);
    bool raisedBorder() const { return raised_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
    bool raised_ = false;
};

// A flat tool button that paints itself: its face colour (none for a
// transparent face), another colour under the pointer and when pressed, and
// its text or icon centred. Tab reaches it (a click does not focus it); with
// the focus it keeps its face and shows the focus mark, and Space or Enter
// presses it.
class FlatToolButton : public QToolButton {
    Q_OBJECT
public:
    explicit FlatToolButton(QWidget* parent = nullptr);
    void setColors(const QColor& face, const QColor& hover, const QColor& pressed,
                   const QColor& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QColor face_, hover_, pressed_, text_;
    bool under_ = false;
};

// Styles a tool button flat: black face, white text, the given colours under
// the pointer and when pressed. Buttons that are FlatToolButtons paint
// themselves; others get a style sheet.
void MakeFlatButton(QToolButton* button, const QFont& font, const QColor& hover,
                    const QColor& pressed);

}  // namespace quilo
