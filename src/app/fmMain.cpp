// The main window.
#include "app/fmMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>
#include <QWindow>

#include "app/LaunchActions.h"
#include "app/MainWindowRules.h"
#include "app/OpenFailures.h"
#include "app/StartupOffers.h"
#include "app/uHintWin.h"
#include "config/ConfigData.h"
#include "config/MakerSite.h"
#include "dosbox/DosboxWindow.h"
#include "dosbox/fmAdjDbox.h"
#include "forms/fmAbout.h"
#include "forms/fmDlProgress.h"
#include "forms/viewmemo.h"
#include "net/WebAccess.h"
#include "platform/Platform.h"
#include "support/ContactInfo.h"
#include "support/LinkCheck.h"
#include "support/MessageBoxes.h"
#include "support/VexFiles.h"
#include "support/uLogging.h"
#include "ui_fmMain.h"
#include "widgets/AnsiText.h"
#include "widgets/ModalRun.h"
#include "widgets/Pictures.h"
#include "widgets/Widgets.h"
#include "widgets/WindowPlacement.h"

namespace quilo {

TMainForm* MainForm = nullptr;

namespace {
using namespace colors;
constexpr unsigned kPressed = kButtonPressed;
constexpr unsigned kHover = kButtonHover;


const char* kHoveredProperty = "pointerOver";

}  // namespace

TMainForm::TMainForm(const std::string& firstParam, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TMainForm>()), firstParam_(firstParam) {
    // A window of its own: nothing of an earlier one's ending holds here.
    SetProgramEnding(false);
    AllowTransfers();
    FormCreate();
    // Centred before the window system makes the window, which takes its
    // first place from that: a window manager that ignores later moves of a
    // new window (Weston's for X11 programs) keeps it there, not in its
    // corner. showEvent places it again on the screen it is shown on.
    PlaceCentredOnScreen(this, nullptr);
    // Named the run's main window only once it stands: nothing during its
    // making reaches for it.
    MainForm = this;
}

TMainForm::~TMainForm() {
    ThePlatform().SetOpenFailureHandler(nullptr);
    FormDestroy();
    if (MainForm == this) MainForm = nullptr;
}

tConfigData& TMainForm::Config() const { return config_->Store(); }

void TMainForm::FormCreate() {
    EnsureResources();
    ui_->setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFixedSize(700, 520);
    // Hints show whenever the pointer rests on a control, also while another
    // program has the focus.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    ApplyLook();
    BuildMenu();
    SetUpKeyboard();
    SetUpAccessibility();

    // 2. The log, the configuration store and the tips manager.
    config_ = std::make_unique<ConfigScope>(ThePlatform().ExecutablePath());

    // 3. The tip pane starts blank.
    ui_->web->beforeNavigate = [this](const QString& url) { return webBeforeNavigate2(url); };
    ui_->web->Navigate(QStringLiteral("about:blank"));

    // 4. and 5. The panels, each showing its label's hint over its whole area.
    FPanels = {ui_->pn1, ui_->pn2, ui_->pn3, ui_->pn4, ui_->pn5};
    QLabel* images[] = {ui_->im1, ui_->im2, ui_->im3, ui_->im4, ui_->im5};
    QLabel* labels[] = {ui_->lb1, ui_->lb2, ui_->lb3, ui_->lb4, ui_->lb5};
    for (int i = 0; i < 5; ++i) {
        FPanels[std::size_t(i)]->setToolTip(labels[i]->toolTip());
        images[i]->setToolTip(labels[i]->toolTip());
        for (QWidget* w : {static_cast<QWidget*>(FPanels[std::size_t(i)]),
                           static_cast<QWidget*>(images[i]), static_cast<QWidget*>(labels[i])}) {
            w->setProperty(kTagProperty, i);
            w->setMouseTracking(true);
            w->installEventFilter(this);
            w->setCursor(Qt::PointingHandCursor);
        }
    }

    // 6.
    FHoverIndex = -1;

    // 7. The version, right-aligned with the action panels.
    ui_->lbVersion->setText(QStringLiteral("quilo.exe version ") + FromAnsi(ExeVersionText()));
    ui_->lbVersion->adjustSize();
    ui_->lbVersion->move(ui_->pn5->x() + ui_->pn5->width() - ui_->lbVersion->width(),
                         ui_->lbVersion->y());

    // 8. The installed location.
    std::string folder = ExeFolder();
    while (folder.size() > 1 && folder.back() == kPathSep) folder.pop_back();
    ui_->lbInstalledDir->setText(QStringLiteral("Installed Location: ") + FromPath(folder));
    ui_->lbInstalledDir->setToolTip(QStringLiteral("Quillon is installed in %1.").arg(FromPath(folder)));
    ui_->lbInstalledDir->adjustSize();

    // 9.
    InstallHintWindow();

    // What the panels, links and menu commands open and does not open is
    // said in a box (and logged), never left to a terminal nobody sees.
    ThePlatform().SetOpenFailureHandler(&ReportFailedOpen);

    // 10. Editing dosbox.conf is offered where the DOS product runs in DOSBox.
    miEditDosboxConf_->setVisible(ThePlatform().IsWow64());

    // 11. The start-up work runs on the first idle moment after the window
    // has been painted (see eventFilter); should the window never be exposed
    // (started minimised, on another workspace, a display that maps nothing),
    // it runs a little later all the same: the checks run once in every
    // process, as on Windows, where the idle moment comes shown or not.
    idleInstalled_ = true;
    QTimer::singleShot(3000, this, &TMainForm::DoIdle);

    // 12.
    miInternetChecks_->setChecked(Config().GetCheckInternet());

    // 13.
    FTipInterval = Config().GetTimerDelay();

    // 14.
    FReady = true;

    // 15. The first tip; this also starts the tip timer (still at 1000 ms).
    NextTipAction();

    // 16. After an update the user's DOSBox window size goes back into dosbox.conf.
    if (Config().FJustUpdated) ResetDosboxWindowSize(Config());
}

void TMainForm::FormDestroy() {
    timer1_.stop();
    Config().SetCheckInternet(miInternetChecks_->isChecked());
    config_.reset();
}

void TMainForm::ApplyLook() {
    const QString family = UiFamily();
    SetBackground(this, kMaroon);
    setFont(PixelFont(family, 19, true));
    setWindowTitle(QStringLiteral("Quillon Launcher"));
    // Pictures of twice the pixels on scaled screens (x1.5, x2) keep the
    // backdrop's lettering and the icons sharp.
    const qreal ratio = screen() ? screen()->devicePixelRatio() : 1.0;
    QIcon appIcon(Picture(QStringLiteral(":/images/quilo.png")));
    if (ratio > 1.0) appIcon.addPixmap(ScaledPicture(QStringLiteral(":/images/quilo.png"), 2.0));
    setWindowIcon(appIcon);

    auto whiteText = [](QWidget* w) { SetTextColor(w, kWhite); };
    ui_->lbCaption->setFont(PixelFont(family, 13, true));
    whiteText(ui_->lbCaption);

    MakeFlatButton(ui_->BtnClose, PixelFont(family, 19, true), WinColor(kHover), WinColor(kPressed));
    MakeFlatButton(ui_->btnMinimize, PixelFont(family, 19, true), WinColor(kHover),
                   WinColor(kPressed));
    ui_->BtnClose->raise();
    ui_->btnMinimize->raise();
    connect(ui_->BtnClose, &QToolButton::clicked, this, &QWidget::close);
    connect(ui_->btnMinimize, &QToolButton::clicked, this, &QWidget::showMinimized);

    // The main panel: white under its backdrop, golden bold panel text.
    StyledPanel* main = ui_->pnMain;
    QPalette mp = main->palette();
    mp.setColor(QPalette::Window, WinColor(kWhite));
    mp.setColor(QPalette::WindowText, WinColor(kGolden));
    main->setPalette(mp);
    main->setFont(PixelFont(family, 23, true));
    main->setPicture(ScaledPicture(QStringLiteral(":/images/backdrop.png"), ratio));
    main->setMouseTracking(true);
    main->installEventFilter(this);

    for (QLabel* l : {ui_->lbVersion, ui_->lbInstalledDir}) {
        l->setFont(PixelFont(family, 12, false));
        whiteText(l);
    }
    for (QLabel* l : {ui_->lbSettings, ui_->lbFaq, ui_->lbContact}) {
        l->setFont(PixelFont(family, 13, true, true));
        whiteText(l);
        l->setCursor(Qt::PointingHandCursor);
        l->setProperty("designGeometry", l->geometry());
        l->installEventFilter(this);
    }
    ui_->lbSettings->setContextMenuPolicy(Qt::PreventContextMenu);

    const QString images[] = {QStringLiteral(":/images/panel1.png"), QStringLiteral(":/images/panel2.png"),
                              QStringLiteral(":/images/panel3.png"), QStringLiteral(":/images/panel4.png"),
                              QStringLiteral(":/images/panel5.png")};
    QLabel* ims[] = {ui_->im1, ui_->im2, ui_->im3, ui_->im4, ui_->im5};
    QLabel* lbs[] = {ui_->lb1, ui_->lb2, ui_->lb3, ui_->lb4, ui_->lb5};
    ActionPanel* pns[] = {ui_->pn1, ui_->pn2, ui_->pn3, ui_->pn4, ui_->pn5};
    for (int i = 0; i < 5; ++i) {
        QPixmap pm = ScaledPicture(images[i], ratio);
        if (i == 4 && !pm.isNull()) {
            const qreal dpr = pm.devicePixelRatio();
            pm = pm.scaled(ims[i]->size() * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            pm.setDevicePixelRatio(dpr);
        }
        ims[i]->setPixmap(pm);
        ims[i]->setScaledContents(i != 4);
        ims[i]->setAlignment(Qt::AlignCenter);
        lbs[i]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        pns[i]->setColor(WinColor(kPanelRed));
        pns[i]->setFontColor(WinColor(kGolden));
    }
    ui_->lb5->setText(QStringLiteral("Go to ") + QString::fromLatin1(kMakerWebSite));

    ui_->sbLeft->setIcon(QIcon(ScaledPicture(QStringLiteral(":/images/arrow_left.png"), ratio)));
    ui_->sbRight->setIcon(QIcon(ScaledPicture(QStringLiteral(":/images/arrow_right.png"), ratio)));
    for (FlatToolButton* b : {ui_->sbLeft, ui_->sbRight}) {
        b->setIconSize(QSize(16, 16));
        b->setColors(QColor(), QColor(255, 255, 255, 60), QColor(255, 255, 255, 110), QColor());
    }
    connect(ui_->sbLeft, &QToolButton::clicked, this, [this] { sbClick(0); });
    connect(ui_->sbRight, &QToolButton::clicked, this, [this] { sbClick(1); });

    // Tips that name no font of their own read in the window's face.
    ui_->web->setFont(PixelFont(family, 12, false));
    ui_->web->setMouseTracking(true);
    ui_->web->viewport()->setMouseTracking(true);

    // pnMain and everything inside it report the pointer coming and going.
    for (QWidget* w : main->findChildren<QWidget*>()) w->installEventFilter(this);
    setMouseTracking(true);

    timer1_.setInterval(1000);
    connect(&timer1_, &QTimer::timeout, this, &TMainForm::Timer1Timer);
}

void TMainForm::BuildMenu() {
    popupMenu1_ = new QMenu(this);
    popupMenu1_->setObjectName(QStringLiteral("PopupMenu1"));
    auto add = [this](const char* name, const QString& caption) {
        QAction* a = popupMenu1_->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    QAction* size = add("miQuiloWindowSize", QStringLiteral("Change Quillon WINDOW SIZE"));
    connect(size, &QAction::triggered, this, [this] { miQuiloWindowSizeClick(); });
    miEditDosboxConf_ = add("miEditDosboxConf", QStringLiteral("*** Edit Dosbox.conf (ADVANCED USE ONLY)"));
    connect(miEditDosboxConf_, &QAction::triggered, this, [this] { miEditDosboxConfClick(); });
    miCheckUpdate_ = add("CheckforQuiloexeprogramupdate1", QStringLiteral("Check for Quilo.exe PROGRAM UPDATE"));
    connect(miCheckUpdate_, &QAction::triggered, this, [this] { CheckforQuiloexeprogramupdate1Click(); });
    miCheckMessage_ = add("CheckforNewMessagefromMarrowby1", QStringLiteral("Check for NEW MESSAGE  from Marrowby"));
    connect(miCheckMessage_, &QAction::triggered, this, [this] { CheckforNewMessagefromMarrowby1Click(); });
    connect(add("BrowseAlreadyviewedMessages1", QStringLiteral("Browse PAST MESSAGES")),
            &QAction::triggered, this, [this] { BrowseAlreadyviewedMessages1Click(); });
    // While a flow or a download runs, the commands that would start
    // another one wait.
    connect(popupMenu1_, &QMenu::aboutToShow, this, [this] {
        const bool idle = NetworkIdle();
        miCheckUpdate_->setEnabled(idle);
        miCheckMessage_->setEnabled(idle);
    });
    miInternetChecks_ = add("miInternetChecks", QStringLiteral("Enable Internet AUTO CHECKS on startup"));
    miInternetChecks_->setCheckable(true);
    connect(miInternetChecks_, &QAction::triggered, this, [this] { miInternetChecksClick(); });
    connect(add("QuillonStarterChanges1", QStringLiteral("See What's NEW")), &QAction::triggered,
            this, [this] { QuillonStarterChanges1Click(); });
    connect(add("AboutQuiloStartProgram1", QStringLiteral("ABOUT Quilo Start Program")),
            &QAction::triggered, this, [this] { AboutQuiloStartProgram1Click(); });
}

// ---- tip pane ---------------------------------------------------------------

void TMainForm::ShowTip(const std::string& path) {
    if (path.empty() || !FileExists(path)) return;
    FCurrentTip = FromPath(path);
    try {
        ui_->web->Navigate(QUrl::fromLocalFile(FCurrentTip).toString());
    } catch (...) {
        // A tip that cannot be shown is skipped without a message.
    }
    NameTipPane();
}

void TMainForm::sbClick(int tag) {
    std::string path = tag != 0 ? Config().NextTipFile() : Config().PrevTipFile();
    ShowTip(path);
    EnableTimer();
}

void TMainForm::NextTipAction() { sbClick(1); }

void TMainForm::Timer1Timer() {
    if (TipBeingRead()) return;
    NextTipAction();
}

bool TMainForm::TipBeingRead() const {
    return ui_->web->underMouse() || ui_->web->hasFocus();
}

void TMainForm::EnableTimer() {
    // Enabling a running timer does not restart its countdown; an interval of
    // zero or less never ticks. While the tip is read the timer rests.
    timer1_.setProperty("enabled", true);
    if (!timer1_.isActive() && timer1_.interval() > 0 && !TipBeingRead()) timer1_.start();
}

void TMainForm::TipReadingChanged() {
    if (TipBeingRead()) {
        timer1_.stop();
        return;
    }
    // Once the reader leaves the tip, the rotation goes on with a full
    // interval.
    if (timer1_.property("enabled").toBool() && !timer1_.isActive() && timer1_.interval() > 0) timer1_.start();
}

void TMainForm::pnMainMouseEnter() {
    int interval = FTipInterval > 0 ? FTipInterval : 0;
    if (timer1_.interval() != interval) {
        timer1_.setInterval(interval);
        if (timer1_.property("enabled").toBool()) {
            timer1_.stop();
            if (interval > 0 && !TipBeingRead()) timer1_.start();
        }
    }
    EnableTimer();
}

void TMainForm::pnMainMouseLeave() {
    timer1_.setProperty("enabled", false);
    timer1_.stop();
}

bool TMainForm::webBeforeNavigate2(const QString& url) {
    switch (ClassifyTipNavigation(ToPath(FCurrentTip), ToPath(url))) {
        case TipNavigation::Proceed:
            return true;
        case TipNavigation::OpenInShell: {
            ShellRequest r;
            r.verb = "open";
            // A host that mixes scripts opens in its ASCII form.
            r.file = LinkWithAsciiHost(url.toStdString());
            ThePlatform().ShellExecute(r);
            return false;
        }
        case TipNavigation::Refuse:
            LogStr("Refused a link from a tip: " + ToPath(url));
            return false;
    }
    return false;
}

void TMainForm::DoIdle() {
    if (idleDone_) return;
    // The start-up flow's boxes never open under an open menu (whose
    // pointer and keyboard grab the box could not get): it waits until the
    // menu has closed.
    if (QApplication::activePopupWidget()) {
        QTimer::singleShot(200, this, &TMainForm::DoIdle);
        return;
    }
    idleDone_ = true;
    bool upgraded = false;
    ++flowDepth_;
    try {
        upgraded = StartupOffers(Config());
        Config().ReleaseNetwork();
    } catch (const std::exception& e) {
        --flowDepth_;
        // Logged before its box shows (the general error report below logs
        // its own line before its box).
        LogStr(std::string("Error happened in DoIdle, ") + e.what());
        InfoBox(std::string("Error happened in DoIdle, ") + e.what());
        // The general error handling reports it as well; nothing is thrown
        // on into the event loop. The tips keep their start-up pace.
        ReportError(e.what());
        CloseIfAsked();
        return;
    }
    --flowDepth_;
    if (upgraded || closeAsked_) {
        close();
        return;
    }
    // From here on the tips rotate at the configured interval.
    pnMainMouseEnter();
}

void TMainForm::Guarded(const std::function<void()>& command) {
    ++flowDepth_;
    try {
        command();
        Config().ReleaseNetwork();
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
    --flowDepth_;
    CloseIfAsked();
}

bool TMainForm::NetworkIdle() const { return flowDepth_ == 0 && !ProgressWindowOpen() && !TransferRunning(); }

void TMainForm::CloseIfAsked() {
    if (closeAsked_ && flowDepth_ == 0 && !ProgressWindowOpen()) close();
}

void TMainForm::CheckforQuiloexeprogramupdate1Click() {
    // A command chosen while another flow waits for the network (the menu
    // was opened before it began) does nothing.
    if (!NetworkIdle()) return;
    bool started = false;
    Guarded([this, &started] { started = doCheckUpgrade(Config(), true); });
    if (started) close();
}

void TMainForm::CheckforNewMessagefromMarrowby1Click() {
    if (!NetworkIdle()) return;
    Guarded([this] { Config().AlertMessageCheck(true); });
}

void TMainForm::BrowseAlreadyviewedMessages1Click() {
    Guarded([this] { ViewMessages(Config().MessageFolder()); });
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // A flow (the start-up checks, a menu command) runs inside this
    // window's handlers and waits for its transfers there: every transfer
    // stops at once, the flow unwinds without showing anything more, and
    // the window closes once it has returned.
    // A box open over the window (one of a flow's, or one the user opened)
    // is dismissed as if closed, and no box comes after it.
    if (flowDepth_ > 0 || ProgressWindowOpen() || TransferRunning()) {
        closeAsked_ = true;
        SetProgramEnding(true);
        StopAllTransfers();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<TdlProgressForm*>(w)) dialog->SetCancelled(true);
        DismissOpenBoxes();
        event->ignore();
        return;
    }
    if (ModalBoxOpen()) {
        SetProgramEnding(true);
        DismissOpenBoxes();
    }
    QWidget::closeEvent(event);
}

// ---- pointer, panels, labels --------------------------------------------------

void TMainForm::FormMouseMove() {
    if (!FReady) return;
    QPoint p = QCursor::pos();
    FormMouseMoveAt(QPoint(p.x() - geometry().left(), p.y() - geometry().top()));
}

void TMainForm::FormMouseMoveAt(const QPoint& inWindow) {
    if (!FReady) return;
    SetHoverIndex(PanelAtPoint(inWindow.x(), inWindow.y() - ui_->pnMain->y()));
}

void TMainForm::SetHoverIndex(int i) {
    if (i != FHoverIndex && FHoverIndex != -1) {
        RestorePanel(FPanels[std::size_t(FHoverIndex)]);
        FHoverIndex = -1;
    }
    if (i != -1 && i != FHoverIndex) {
        FHoverIndex = i;
        HighlightPanel(FPanels[std::size_t(i)]);
    }
}

void TMainForm::RestorePanel(ActionPanel* panel) {
    panel->move(panel->x(), panel->y() + 1);
    panel->setColor(WinColor(kPanelRed));
    panel->setRaisedBorder(false);
    panel->setFontColor(WinColor(kGolden));
}

void TMainForm::HighlightPanel(ActionPanel* panel) {
    panel->move(panel->x(), panel->y() - 1);
    panel->setColor(WinColor(kWhite));
    panel->setRaisedBorder(true);
    panel->setFontColor(WinColor(kNavy));
}

void TMainForm::LinkEnter(QLabel* label) {
    label->setProperty(kHoveredProperty, true);
    UpdateLinkLook(label);
}

void TMainForm::LinkLeave(QLabel* label) {
    label->setProperty(kHoveredProperty, false);
    UpdateLinkLook(label);
}

void TMainForm::UpdateLinkLook(QLabel* label) {
    // Lit under the pointer and with the keyboard's focus. The look is made
    // from the design place and size each time, so an enter or leave that
    // the window system leaves out (around menus and boxes) cannot shift it.
    const bool lit = label->property(kHoveredProperty).toBool() || label->hasFocus();
    const QRect design = label->property("designGeometry").toRect();
    if (lit) {
        // Under the pointer blue; with the focus golden, which stands out
        // on the dark backdrop behind the links, and framed by the focus
        // mark (SetUpKeyboard).
        SetTextColor(label, label->hasFocus() ? kGolden : kBlue);
        // One point larger: 13 pixels are 10 points at 96 dpi, 11 points are 15 pixels.
        label->setFont(PixelFont(UiFamily(), 15, true, true));
        label->move(design.x() - 2, design.y());
        label->adjustSize();
    } else {
        SetTextColor(label, kWhite);
        label->setFont(PixelFont(UiFamily(), 13, true, true));
        label->setGeometry(design);
    }
}

void TMainForm::ClearLinkHover() {
    for (QLabel* l : {ui_->lbSettings, ui_->lbFaq, ui_->lbContact}) LinkLeave(l);
}

void TMainForm::pnClick(int tag) { PanelClick(Config(), tag, firstParam_); }

void TMainForm::lbFaqClick() { OpenFaq(Config()); }

void TMainForm::lbSettingsClick() {
    // Directly below the label's bottom-left corner, mapped from the
    // window's place as the window system records it, made right first
    // (under Wayland the compositor places the menu beside the window).
    const QRect design = ui_->lbSettings->property("designGeometry").toRect();
    ConfirmPosition(this);
    popupMenu1_->popup(ui_->pnMain->mapToGlobal(QPoint(design.left(), design.top() + design.height())));
}

void TMainForm::miInternetChecksClick() {
    // The action has already inverted its check mark.
    bool on = miInternetChecks_->isChecked();
    Config().SetCheckInternet(on);
    if (on)
        ShowTitled("Quillon Starter Program", "Automatic Internet checks on startup are enabled.");
    else
        ShowTitled("Quillon Starter Program",
                   "Internet auto checks on startup are turned off. This means the program will "
                   "not be able to tell you:\n  1) if a new version becomes available,\n  2) New "
                   "tips become available,\n  3) New Message from Marrowby is available\n  4) New "
                   "Special offers are available.\n\nCheck settings then item again to re-Enable "
                   "auto Internet Checks.");
}

void TMainForm::miQuiloWindowSizeClick() {
    if (ThePlatform().IsWow64())
        AdjustDosboxWindowSize(Config(), [this](DosboxSize& size) { return RunAdjForm(this, size); });
    else
        OpenGuideAtPage(11);
}

void TMainForm::miEditDosboxConfClick() { EditDosboxConf(); }

void TMainForm::QuillonStarterChanges1Click() {
    std::string path = Config().FExeFolder + "quilover.txt";
    if (FileExists(path))
        ViewTextFile(this, "Quillon Change Notes", path);
    else
        ShowInstruction("Unable to locate Change Notes.");
}

void TMainForm::AboutQuiloStartProgram1Click() { ShowAbout(this, ui_->pnMain->picture()); }

void TMainForm::lbContactClick() { ShowContactInfo(); }

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::Expose) {
        // Framed and shown by the window system: its record of the window's
        // place is made right before anything is placed from it.
        if (windowHandle()->isExposed()) ConfirmPosition(this);
        // The expose is painted when this returns; the checks wait for the
        // next turn of the event loop, so the user sees the window first.
        if (idleInstalled_ && !idleDone_ && windowHandle()->isExposed())
            QTimer::singleShot(0, this, &TMainForm::DoIdle);
        return false;
    }
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return false;
    bool inMain = w == ui_->pnMain || ui_->pnMain->isAncestorOf(w);
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            if (KeyboardEvent(w, event)) return true;
            break;
        default:
            break;
    }
    // The tip rests while the pointer is on the pane or the pane has the
    // focus; the pointer's enter and leave are seen after the rest of this
    // filter has run (the panel's enter restarts the timer).
    const bool tipPane = w == ui_->web;
    if (tipPane && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut ||
                    event->type() == QEvent::Enter || event->type() == QEvent::Leave))
        QTimer::singleShot(0, this, &TMainForm::TipReadingChanged);
    switch (event->type()) {
        case QEvent::MouseMove:
            // From the event's own position: the pointer's global position
            // is not known under Wayland.
            if (inMain) FormMouseMoveAt(w->mapTo(this, static_cast<QMouseEvent*>(event)->position().toPoint()));
            break;
        case QEvent::Enter:
            if (w == ui_->lbSettings || w == ui_->lbFaq || w == ui_->lbContact) LinkEnter(static_cast<QLabel*>(w));
            if (inMain) {
                pnMainMouseEnter();
                if (const auto* enter = dynamic_cast<const QEnterEvent*>(event))
                    FormMouseMoveAt(w->mapTo(this, enter->position().toPoint()));
            }
            break;
        case QEvent::Leave:
            if (w == ui_->lbSettings || w == ui_->lbFaq || w == ui_->lbContact) LinkLeave(static_cast<QLabel*>(w));
            if (inMain) {
                // Leaving one inner control for another (or for the panel itself)
                // counts as a leave followed by an enter; leaving the panel stops
                // the rotation.
                pnMainMouseLeave();
                QPoint local = ui_->pnMain->mapFromGlobal(QCursor::pos());
                if (w != ui_->pnMain && ui_->pnMain->rect().contains(local) &&
                    local.y() + ui_->pnMain->y() < height())
                    pnMainMouseEnter();
                // Leaving the main panel itself leaves every band; leaving a
                // control inside it is followed by the enter or move of the
                // one the pointer went to, which carries its position.
                if (w == ui_->pnMain) SetHoverIndex(-1);
            }
            break;
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::LeftButton && w->rect().contains(me->position().toPoint())) {
                QVariant tag = w->property(kTagProperty);
                if (tag.isValid()) {
                    pnClick(tag.toInt());
                    return true;
                }
                if (w == ui_->lbFaq) {
                    lbFaqClick();
                    return true;
                }
                if (w == ui_->lbSettings) {
                    lbSettingsClick();
                    return true;
                }
                if (w == ui_->lbContact) {
                    lbContactClick();
                    return true;
                }
            }
            break;
        }
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(event);
            if (w == ui_->lbSettings && me->button() == Qt::RightButton) {
                popupMenu1_->popup(me->globalPosition().toPoint());
                return true;
            }
            break;
        }
        default:
            break;
    }
    return false;
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shown_) {
        shown_ = true;
        if (windowHandle()) windowHandle()->installEventFilter(this);
        // Centred in the work area of its screen, the title strip and the
        // close button on screen however small it is.
        PlaceCentredOnScreen(this, nullptr);
        // The window itself holds the focus until the first Tab, which goes
        // to the first panel.
        setFocus(Qt::OtherFocusReason);
        FormShow();
        resizeEvent(nullptr);
    }
}

void TMainForm::FormShow() { NextTipAction(); }

void TMainForm::resizeEvent(QResizeEvent* event) {
    if (event) QWidget::resizeEvent(event);
    if (isVisible() && firstResize_) {
        firstResize_ = false;
        ui_->BtnClose->move(width() - ui_->BtnClose->width(), 0);
    }
}

void TMainForm::mousePressEvent(QMouseEvent* event) {
    QPoint p = event->position().toPoint();
    // Only the form's own strip drags the window: a press on pnMain (whose
    // top edge lies inside the strip) reaches the form only because the panel
    // passes it up, and it does not drag. The window system moves the window
    // where it can (the only way under Wayland); otherwise the window
    // follows the pointer.
    if (event->button() == Qt::LeftButton && IsCaptionPoint(p.x(), p.y()) &&
        !ui_->pnMain->geometry().contains(p)) {
        drag_.Begin(this, event);
        return;
    }
    QWidget::mousePressEvent(event);
}

void TMainForm::mouseMoveEvent(QMouseEvent* event) {
    if (drag_.Follow(this, event)) return;
    FormMouseMoveAt(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void TMainForm::mouseReleaseEvent(QMouseEvent* event) {
    drag_.End();
    QWidget::mouseReleaseEvent(event);
}

}  // namespace quilo
