// The application's hint window: navy with white text, at most a fifth of
// the screen wide and wrapping, shown 200 ms after the pointer rests on a
// control with a hint and kept for 15 seconds.
#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QTimer>

namespace quilo {

class tCusHintWindow : public QLabel {
    Q_OBJECT
public:
    explicit tCusHintWindow(QWidget* parent = nullptr);
    // Shows the hint text below the pointer, wrapped at maxWidth pixels.
    void ShowHint(const QString& text, const QPoint& globalPos, int maxWidth);
};

// Hint settings of the application.
struct HintSettings {
    int delayMs = 200;
    int hideAfterMs = 15000;
    unsigned backgroundColor = 8388608;  // navy
    unsigned textColor = 16777215;       // white
    QString fontName = QStringLiteral("Segoui");
    int fontPoints = 13;
};

// Gives the application the style that shows hints after 200 ms; called
// before the first window is made (InstallHintWindow does it otherwise).
void PrepareHintStyle();

// Makes tCusHintWindow the application's hint window with the settings
// above: tooltips of every widget are shown through it.
void InstallHintWindow();
// The hint window the application shows now (null before the first hint).
tCusHintWindow* CurrentHintWindow();
const HintSettings& TheHintSettings();

}  // namespace quilo
