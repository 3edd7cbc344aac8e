// The text viewer: shows a plain-text file such as the change notes, white
// fixed-pitch text on blue, with its paragraphs rebuilt and wrapped anew to
// the width of the window whenever that width changes.
#pragma once

#include <QDialog>
#include <QMargins>
#include <QRect>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace quilo {

class Tviewform : public QDialog {
    Q_OBJECT
public:
    explicit Tviewform(QWidget* parent = nullptr);
    ~Tviewform() override;

    // Takes the text to show: its paragraphs are rebuilt once here.
    void SetText(const std::string& text);
    // Wraps the paragraphs anew when the text area's client width differs
    // from the width of the last wrap (and the window is showing).
    void FormResize();

    const std::vector<std::string>& Paragraphs() const { return FParagraphs; }
    int LastWidth() const { return FLastWidth; }
    // How often the text area has been refilled.
    int WrapCount() const { return wrapCount_; }
    // Whether wrapped lines still wait to be added to the text area (a
    // long text is shown from its beginning at once and filled up from the
    // event loop, a slice at a time).
    bool Filling() const { return nextLine_ < pendingLines_.size(); }
    // The columns of the text area at its current width.
    int Columns() const;
    // Places the window's outer frame (the window manager's title bar and
    // borders included) on the rectangle, in screen coordinates: its
    // top-left at once, and its size whenever the window manager makes the
    // frame known or changes its width (so a later resize by the user
    // stays).
    void CoverRect(const QRect& outer);

    QPlainTextEdit* Memo1 = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* BtnOK = nullptr;
    QAction* EditSelectAll1 = nullptr;
    QAction* EditCopy1 = nullptr;

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Rewrap();
    // Adds the next slice of the wrapped lines to the text area and, while
    // lines are left, asks for the next slice from the event loop. A slice
    // of an earlier wrap (the width changed since) does nothing.
    void AppendSlice(unsigned fill);
    // Fits the frame to FCover when the frame's margins differ from those
    // it was last fitted with.
    void FitFrame();

    std::vector<std::string> FParagraphs;
    QRect FCover;           // the outer rectangle to cover; null for none
    QMargins FFrameMargins; // the frame's margins when it was last fitted
    int FLastWidth = 0;
    int wrapCount_ = 0;
    // The wrapped lines not yet in the text area, from nextLine_ on, and
    // which wrap they belong to.
    std::vector<std::string> pendingLines_;
    std::size_t nextLine_ = 0;
    unsigned fill_ = 0;
};

// Creates the viewer with the given caption over the owner window (its
// outer frame on the owner's outer rectangle) and with the text's
// paragraphs rebuilt, without showing it. ViewText shows what this returns modally.
std::unique_ptr<Tviewform> CreateTextViewer(QWidget* owner, const std::string& title,
                                            const std::string& text);

// Shows a Windows-1252 text modally over the owner window; returns when the
// viewer is closed.
void ViewText(QWidget* owner, const std::string& title, const std::string& text);

// Shows a file's text; a missing or unreadable file gives an empty viewer.
void ViewTextFile(QWidget* owner, const std::string& title, const std::string& path);

}  // namespace quilo
