// The tip pane: a text browser that shows tip files (HTML pages and web
// archives) and reports every navigation to its owner instead of following it.
// It is drawn on its own light paper whatever the desktop's palette, as
// the tips are written for one. With the keyboard's focus Tab moves through
// its links, Enter or Space opens the link reached, and the arrows up and
// down, Page Up, Page Down, Home and End scroll it.
#pragma once

#include <QTextBrowser>
#include <functional>
#include <string>

#include "tips/MhtArchive.h"

namespace quilo {

class TipBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit TipBrowser(QWidget* parent = nullptr);

    // Asked before every navigation with the URL; true lets the pane load it.
    std::function<bool(const QString& url)> beforeNavigate;

    // Navigates to a local file or to "about:blank". Returns false when the
    // owner cancelled it or the file could not be read.
    bool Navigate(const QString& url);
    // The local file shown now; empty for the blank page.
    QString CurrentFile() const { return current_; }

protected:
    QVariant loadResource(int type, const QUrl& name) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnAnchorClicked(const QUrl& url);
    bool Load(const QString& path);

    QString current_;
    MhtArchive archive_;
    bool isArchive_ = false;
};

}  // namespace quilo
