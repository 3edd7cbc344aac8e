// Widgets of the download window: a panel that shades from one colour to
// another, a rounded tool button with shaded faces for rest, hover and
// press, and a progress bar whose fill colour changes at two thresholds.
#pragma once

#include <QColor>
#include <QFrame>
#include <QToolButton>

namespace quilo {

// A panel shaded from top to bottom between two colours.
class GradientPanel : public QFrame {
    Q_OBJECT
public:
    explicit GradientPanel(QWidget* parent = nullptr);
    void setColors(const QColor& from, const QColor& to);
    QColor colorFrom() const { return from_; }
    QColor colorTo() const { return to_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor from_{255, 0, 0};
    QColor to_{128, 0, 0};
};

// A rounded tool button with a shaded face: one pair of colours at rest,
// one under the pointer, one while pressed; white text.
class GradientButton : public QToolButton {
    Q_OBJECT
public:
    explicit GradientButton(QWidget* parent = nullptr);
    void setShades(const QColor& from, const QColor& to, const QColor& hoverFrom,
                   const QColor& hoverTo, const QColor& downFrom, const QColor& downTo);
    bool underPointer() const { return under_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QColor from_{255, 0, 0}, to_{0, 0, 0};
    QColor hoverFrom_{255, 0, 0}, hoverTo_{233, 140, 1};
    QColor downFrom_{233, 140, 1}, downTo_{255, 0, 0};
    bool under_ = false;
};

// A smooth progress bar with a border whose fill colour changes once the
// position reaches 70 % and again at 90 % of the range. A new position is
// cheap: the bar is repainted (later, with the next round of events) only
// when the filled width or the colour changes, so a download can report
// every kilobyte.
class LevelProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit LevelProgressBar(QWidget* parent = nullptr);
    void setRange(qint64 minimum, qint64 maximum);
    void setValue(qint64 value);
    qint64 minimum() const { return minimum_; }
    qint64 maximum() const { return maximum_; }
    qint64 value() const { return value_; }
    // The fill colour the bar paints at its current position.
    QColor fillColor() const;
    // The filled width in pixels inside the border.
    int filledWidth() const;

    static constexpr int kLevel1Percent = 70;
    static constexpr int kLevel2Percent = 90;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qint64 minimum_ = 0, maximum_ = 100, value_ = 0;
};

}  // namespace quilo
