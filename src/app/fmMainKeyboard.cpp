// The main window's keyboard use and what screen readers learn of it: the
// Tab order, the keys that open the Settings menu and change tips, Enter and
// Space on the panels and links, the focus look, and the accessible names
// and roles of the window and its drawn controls.
#include "app/fmMain.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QShortcut>
#include <QTextBlock>

#include "app/uHintWin.h"
#include "ui_fmMain.h"
#include "widgets/AccessibleControls.h"
#include "widgets/Widgets.h"
#include "widgets/WindowPlacement.h"

namespace quilo {

namespace {
// The keys that open the Settings menu: F10 and Shift+F10, Alt+S, the menu key.
bool IsMenuKey(const QKeyEvent* key) {
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    switch (key->key()) {
        case Qt::Key_F10: return mods == Qt::NoModifier || mods == Qt::ShiftModifier;
        case Qt::Key_S: return mods == Qt::AltModifier;
        case Qt::Key_Menu: return mods == Qt::NoModifier;
        default: return false;
    }
}
}  // namespace

void TMainForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // A menu key that no shortcut took (the window not yet counted active).
    if (IsMenuKey(event)) {
        if (!event->isAutoRepeat()) OpenSettingsMenuFromKeyboard();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TMainForm::SetUpKeyboard() {
    // Tab reaches the panels, the links, the tip arrows, the tip pane,
    // minimise and close, in that order; a click focuses none of them but
    // the tip pane, so the pointer's look is unchanged. Inside the tip pane
    // Tab goes from link to link and leaves after the last.
    QWidget* const order[] = {ui_->pn1,   ui_->pn2,    ui_->pn3,     ui_->pn4,         ui_->pn5,
                              ui_->lbSettings, ui_->lbFaq, ui_->lbContact, ui_->sbLeft, ui_->sbRight,
                              ui_->web, ui_->btnMinimize, ui_->BtnClose};
    for (QWidget* w : order) w->setFocusPolicy(Qt::TabFocus);
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
    ui_->web->setFocusPolicy(Qt::StrongFocus);
    ui_->web->setTabChangesFocus(true);
    // The links and the tip pane show the focus mark around them; the
    // panels show the focus by their lit look, the buttons by their own.
    ShowFocusMarks({ui_->lbSettings, ui_->lbFaq, ui_->lbContact, ui_->web});

    auto shortcut = [this](const QKeySequence& keys, void (TMainForm::*handler)()) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, handler);
    };
    // The Settings menu, as the menu bar key, its letter and the menu key open menus.
    for (const QKeySequence& k : {QKeySequence(Qt::Key_F10), QKeySequence(Qt::ALT | Qt::Key_S),
                                  QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)})
        shortcut(k, &TMainForm::OpenSettingsMenuFromKeyboard);
    for (const QKeySequence& k : {QKeySequence(Qt::Key_Left), QKeySequence(Qt::Key_PageUp)})
        shortcut(k, &TMainForm::PreviousTipFromKeyboard);
    for (const QKeySequence& k : {QKeySequence(Qt::Key_Right), QKeySequence(Qt::Key_PageDown)})
        shortcut(k, &TMainForm::NextTipFromKeyboard);

    // A link that was lit when a menu or a box took the pointer away is
    // put back; the window system may never report that the pointer left.
    connect(popupMenu1_, &QMenu::aboutToHide, this, &TMainForm::ClearLinkHover);
}

void TMainForm::SetUpAccessibility() {
    const QLabel* captions[] = {ui_->lb1, ui_->lb2, ui_->lb3, ui_->lb4, ui_->lb5};
    ActionPanel* panels[] = {ui_->pn1, ui_->pn2, ui_->pn3, ui_->pn4, ui_->pn5};
    for (int i = 0; i < 5; ++i)
        MarkPressable(panels[i], QAccessible::Button, captions[i]->text(), captions[i]->toolTip());
    MarkPressable(ui_->lbSettings, QAccessible::ButtonMenu, ui_->lbSettings->text(), ui_->lbSettings->toolTip());
    MarkPressable(ui_->lbFaq, QAccessible::Link, ui_->lbFaq->text(), ui_->lbFaq->toolTip());
    MarkPressable(ui_->lbContact, QAccessible::Button, ui_->lbContact->text(), ui_->lbContact->toolTip());
    ui_->sbLeft->setAccessibleName(QStringLiteral("Previous tip"));
    ui_->sbRight->setAccessibleName(QStringLiteral("Next tip"));
    ui_->btnMinimize->setAccessibleName(QStringLiteral("Minimize"));
    ui_->BtnClose->setAccessibleName(QStringLiteral("Close"));
    for (QWidget* w : {static_cast<QWidget*>(ui_->sbLeft), static_cast<QWidget*>(ui_->sbRight)})
        w->setAccessibleDescription(w->toolTip());
    MarkAccessibleDocument(ui_->web, QStringLiteral("Quillon tip"));
    popupMenu1_->setAccessibleName(QStringLiteral("Settings"));
    // Announced by the title the title bar and the task bar show.
    MarkAccessibleWindow(this, windowTitle(), popupMenu1_);
}

void TMainForm::NameTipPane() {
    // The tip's header ("QUILLON TIP 2 OF 13") names the pane; a header in
    // capitals is read out as words, not spelled.
    // The first line with text, looked for block by block: the whole tip
    // is not turned into text for it.
    QString header;
    for (QTextBlock b = ui_->web->document()->begin(); b.isValid() && header.isEmpty(); b = b.next())
        for (const QString& line : b.text().split(QChar::LineSeparator)) {
            header = line.simplified();
            if (!header.isEmpty()) break;
        }
    if (!header.isEmpty() && header == header.toUpper()) {
        header = header.toLower();
        header[0] = header[0].toUpper();
    }
    if (header.isEmpty()) header = ui_->web->documentTitle().simplified();
    ui_->web->setAccessibleName(header.isEmpty() ? QStringLiteral("Quillon tip") : header);
}

bool TMainForm::KeyboardEvent(QWidget* w, QEvent* event) {
    auto* panel = qobject_cast<ActionPanel*>(w);
    auto* link = (w == ui_->lbSettings || w == ui_->lbFaq || w == ui_->lbContact) ? static_cast<QLabel*>(w) : nullptr;
    if (!panel && !link) return false;
    switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // The window's shortcuts take these keys only while the toolkit
            // counts the window as the active one. Right after a box closed
            // a key can reach the focused control before that: it still
            // opens the menu and never falls to the panel.
            if (IsMenuKey(key)) {
                if (!key->isAutoRepeat()) OpenSettingsMenuFromKeyboard();
                return true;
            }
            const bool press = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                               key->key() == Qt::Key_Space;
            if (!press || (key->modifiers() & ~Qt::KeypadModifier)) return false;
            if (key->isAutoRepeat()) return true;
            if (panel) pnClick(panel->property(kTagProperty).toInt());
            else if (link == ui_->lbSettings) OpenSettingsMenuFromKeyboard();
            else if (link == ui_->lbFaq) lbFaqClick();
            else lbContactClick();
            return true;
        }
        case QEvent::KeyRelease: {
            const int k = static_cast<QKeyEvent*>(event)->key();
            return k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space;
        }
        case QEvent::FocusIn:
            if (panel) {
                // The focused panel looks as under the pointer and shows its
                // hint, unless a menu is open over it (the window became
                // active again after the menu was opened from the keyboard).
                SetHoverIndex(panel->property(kTagProperty).toInt());
                if (QApplication::activePopupWidget()) return false;
                ConfirmPosition(this);
                QHelpEvent hint(QEvent::ToolTip, QPoint(panel->width() / 4, panel->height()),
                                panel->mapToGlobal(QPoint(panel->width() / 4, panel->height())));
                QApplication::sendEvent(panel, &hint);
            } else {
                UpdateLinkLook(link);
            }
            return false;
        case QEvent::FocusOut:
            if (panel) {
                if (FHoverIndex == panel->property(kTagProperty).toInt()) SetHoverIndex(-1);
                // Its hint goes with it (also when a menu takes the keys).
                if (tCusHintWindow* hint = CurrentHintWindow()) hint->hide();
            } else {
                UpdateLinkLook(link);
            }
            return false;
        default:
            return false;
    }
}

bool TMainForm::focusNextPrevChild(bool next) {
    // Nothing inside has the focus yet: the first Tab goes to the first
    // panel, the first Shift+Tab to the close button.
    QWidget* focused = focusWidget();
    if (!focused || focused == this) {
        if (next) ui_->pn1->setFocus(Qt::TabFocusReason);
        else ui_->BtnClose->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void TMainForm::OpenSettingsMenuFromKeyboard() {
    lbSettingsClick();
    // The first command is active, so arrows and Enter work from the start.
    for (QAction* a : popupMenu1_->actions())
        if (a->isVisible() && a->isEnabled()) {
            popupMenu1_->setActiveAction(a);
            break;
        }
}

void TMainForm::PreviousTipFromKeyboard() { sbClick(0); }

void TMainForm::NextTipFromKeyboard() { sbClick(1); }

}  // namespace quilo
