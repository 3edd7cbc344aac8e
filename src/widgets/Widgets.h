// The widget set the forms are drawn with: the styled panel with a
// background picture, the action panel that can be raised and highlighted,
// flat tool buttons, and pixel-sized fonts.
#pragma once

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QPixmap>
#include <QToolButton>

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

// The colour a widget fills its background with (filled or not).
void SetBackground(QWidget* widget, unsigned color, bool fill = true);
// The colour a widget (and children that take it over) draw text in.
void SetTextColor(QWidget* widget, unsigned color);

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
// the focus it shows the pointer's colour and a dotted frame, and Space or
// Enter presses it.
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
