// The main window: the borderless launcher with its five action panels, the
// tip pane, the link labels and the Settings menu.
#pragma once

#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "widgets/WindowPlacement.h"

namespace Ui {
class TMainForm;
}

class QLabel;

namespace quilo {

class ActionPanel;
class ConfigScope;
class tConfigData;

class TMainForm : public QWidget {
    Q_OBJECT
public:
    // firstParam: the launcher's own first command-line parameter. Runs
    // FormCreate; an error there (an invalid log location) propagates, and
    // what was made up to then is released with the members.
    explicit TMainForm(const std::string& firstParam, QWidget* parent = nullptr);
    ~TMainForm() override;

    QMenu* PopupMenu1() const { return popupMenu1_; }
    QAction* miEditDosboxConf() const { return miEditDosboxConf_; }
    QAction* miInternetChecks() const { return miInternetChecks_; }
    QTimer& Timer1() { return timer1_; }
    int HoverIndex() const { return FHoverIndex; }
    bool Ready() const { return FReady; }
    const QString& CurrentTip() const { return FCurrentTip; }
    int TipInterval() const { return FTipInterval; }
    ActionPanel* Panel(int i) const { return FPanels[std::size_t(i)]; }

    // Tip pane.
    void ShowTip(const std::string& path);
    void NextTipAction();
    void sbClick(int tag);
    void Timer1Timer();
    void pnMainMouseEnter();
    void pnMainMouseLeave();

    // Pointer tracking and panel highlight, from the pointer's screen position.
    void FormMouseMove();
    // The same from a point in the window's own coordinates (what mouse
    // events carry, also where the screen position is unknown).
    void FormMouseMoveAt(const QPoint& inWindow);
    void pnClick(int tag);
    void lbFaqClick();
    void lbSettingsClick();
    void miInternetChecksClick();
    void miQuiloWindowSizeClick();
    void miEditDosboxConfClick();
    void QuillonStarterChanges1Click();
    void AboutQuiloStartProgram1Click();
    void CheckforQuiloexeprogramupdate1Click();
    void CheckforNewMessagefromMarrowby1Click();
    void BrowseAlreadyviewedMessages1Click();
    void lbContactClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // The property that numbers the five panels and their captions (1 to 5).
    static constexpr char kTagProperty[] = "tag";

    void FormCreate();
    void FormDestroy();
    // The run's configuration store, which the window owns from FormCreate on.
    tConfigData& Config() const;
    void FormShow();
    void BuildMenu();
    void ApplyLook();
    void RestorePanel(ActionPanel* panel);
    void HighlightPanel(ActionPanel* panel);
    void LinkEnter(QLabel* label);
    void LinkLeave(QLabel* label);
    // Restores the highlighted panel and highlights panel i (-1: none).
    void SetHoverIndex(int i);
    // The link's look from the pointer over it and the keyboard's focus.
    void UpdateLinkLook(QLabel* label);
    void ClearLinkHover();
    // Keyboard use: the Tab order, Enter and Space on panels and links, the
    // keys that open the Settings menu and change tips.
    void SetUpKeyboard();
    // What screen readers announce for the window and its drawn controls.
    void SetUpAccessibility();
    // The tip pane's accessible name: the header of the tip shown.
    void NameTipPane();
    // Enter, Space and focus changes of a panel or link; true when used up.
    bool KeyboardEvent(QWidget* w, QEvent* event);
    void OpenSettingsMenuFromKeyboard();
    void PreviousTipFromKeyboard();
    void NextTipFromKeyboard();
    void DoIdle();
    void EnableTimer();
    // Whether the tip is being read: the pointer rests on the tip pane or
    // the pane has the keyboard's focus. The rotation rests meanwhile.
    bool TipBeingRead() const;
    // Stops the tip timer when reading began, starts it again when it ended.
    void TipReadingChanged();
    bool webBeforeNavigate2(const QString& url);
    // Runs a menu command; an error it raises is reported, never thrown
    // into the event loop.
    void Guarded(const std::function<void()>& command);
    // Whether a command that reaches the maker's site may start now: not
    // while a flow (the start-up checks, another command) or a transfer runs.
    bool NetworkIdle() const;
    // Closes the window once the flow that ran when it was asked to close
    // has returned.
    void CloseIfAsked();

    std::unique_ptr<Ui::TMainForm> ui_;
    // Made in FormCreate, freed by FormDestroy (or with the members when
    // FormCreate fails).
    std::unique_ptr<ConfigScope> config_;
    std::string firstParam_;
    std::array<ActionPanel*, 5> FPanels{};
    int FHoverIndex = -1;
    bool FReady = false;
    QString FCurrentTip;
    int FTipInterval = 10000;
    bool shown_ = false;
    bool idleInstalled_ = false;
    bool idleDone_ = false;
    TitleStripDrag drag_;
    QTimer timer1_;
    QMenu* popupMenu1_ = nullptr;
    QAction* miEditDosboxConf_ = nullptr;
    QAction* miInternetChecks_ = nullptr;
    QAction* miCheckUpdate_ = nullptr;
    QAction* miCheckMessage_ = nullptr;
    // A close was asked for while a flow ran: it stopped the transfers and
    // ends the program once the flow has returned.
    bool closeAsked_ = false;
    // Flows (the start-up checks, the menu commands) running now, nested.
    int flowDepth_ = 0;
    // Cleared by the first resize of the visible window.
    bool firstResize_ = true;
};

// The one main window of the run (null before and after).
extern TMainForm* MainForm;

}  // namespace quilo
