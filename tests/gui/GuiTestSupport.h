// What the GUI tests share: expected texts written as literals, printing Qt
// values in failure messages, finding a form's widgets by object name, and
// the one way to answer a modal window.
#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPalette>
#include <QStringList>
#include <QObject>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

// A text a test expects, written as a literal in the test's UTF-8 source.
// The program's own byte strings never become a QString without saying how
// (the Qt targets are built with QT_NO_CAST_FROM_ASCII); a literal in a test
// is compared as UTF-8 here, and only a literal: a byte string held in a
// variable still needs QString::fromUtf8 or FromAnsi.
template <std::size_t N>
bool operator==(const QString& text, const char (&utf8)[N]) {
    return text == QString::fromUtf8(utf8);
}

// QString in GoogleTest's failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace quilo::test {

// The widget of that class and object name below root. A test that names a
// widget the window does not have ends with an exception, which GoogleTest
// reports as the test's failure.
template <class T>
T* Child(const QObject* root, const char* name) {
    T* found = root->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        throw std::logic_error(std::string("no ") + T::staticMetaObject.className() + " \"" + name +
                               "\" in " + root->metaObject()->className());
    return found;
}

// The widgets of a form that a test looks at, found by their object names
// the way a user finds them by their place, not through the form's
// generated code. W is a struct whose first member is the form,
//     struct AboutWidgets {
//         const QWidget* form;
//         QLabel* Label3 = Child<QLabel>(form, "Label3");
//     };
// and FindWidgets<AboutWidgets>(form)->Label3 is the form's Label3.
template <class W, class Form>
std::unique_ptr<const W> FindWidgets(const Form& form) {
    return std::make_unique<const W>(W{&*form});
}

// How long a modal window may take to come up, and to go once answered.
// Only a guard against a hanging test: a window that behaves comes and goes
// within a few turns of the event loop.
inline constexpr int kModalTimeoutMs = 5000;

// Calls open, which shows a modal window and returns once it has closed,
// and answers that window with answer as soon as it is the active modal
// window. The test fails when no modal window comes up within the timeout,
// when it is no T, or when it is still open the timeout after the answer;
// such a window is closed, so the test goes on. Gives whether answer ran.
bool AnswerModalWidget(const std::function<void()>& open, const std::function<void(QWidget*)>& answer,
                       const QMetaObject& expected, int timeoutMs);

template <class T = QWidget>
bool AnswerModal(const std::function<void()>& open, const std::type_identity_t<std::function<void(T*)>>& answer,
                 int timeoutMs = kModalTimeoutMs) {
    return AnswerModalWidget(
        open, [&answer](QWidget* w) { answer(static_cast<T*>(w)); }, T::staticMetaObject, timeoutMs);
}

// The focusable controls below root (visible, enabled, reached with Tab)
// and root itself when it is a window, that assistive technology would find
// without a name; by object name. Empty when everything is named.
QStringList UnnamedForReaders(QWidget* root);

// A dark desktop palette (light text on dark window and base colours, as a
// dark desktop theme gives a Qt program) for the object's lifetime; the
// application's palette comes back after.
class DarkPalette {
public:
    DarkPalette();
    ~DarkPalette();
    DarkPalette(const DarkPalette&) = delete;
    DarkPalette& operator=(const DarkPalette&) = delete;

private:
    QPalette saved_;
};

// A text a form shows, the colour it is drawn in and the colour behind it.
struct TextOnBackground {
    QString what;  // the widget's object name, and the role for links
    QColor text;
    QColor background;
    // Large print (18 points, or 14 points bold, and more), which reads at a
    // lower contrast than body text.
    bool large = false;
};
// Every text below root with the colour behind it: labels (their text and,
// for rich text, their link colour) over the nearest ancestor that paints a
// plain colour or a shading (taken where the label's middle lies); text
// areas over their paper (the document's own background colour where it
// sets one); push buttons and check boxes over their face. Labels over a
// picture are left out.
std::vector<TextOnBackground> TextsAndBackgrounds(QWidget* root);

// The pixels of two pictures of one size whose colours differ by a contrast
// of at least minContrast: how much a focus indicator changes.
int PixelsChangedBy(const QImage& before, const QImage& after, double minContrast);

}  // namespace quilo::test
