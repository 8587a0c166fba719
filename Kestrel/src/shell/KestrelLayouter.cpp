/*
 * Places the main window's children for the current WindowState. Windowed layouts come from
 * ComputeWindowedLayout and full screen from ComputeFullScreen, and each child's rectangle and
 * visibility are applied in turn. Apply picks the path by s_.fullScreen. EnterFullScreen hides
 * every control and sizes the window from its monitor, while LeaveFullScreen clears the flag and
 * redoes the windowed layout. The map window, the separate movie window and the layout button's
 * tool tip come from the same geometry, and KeepWindowOnMonitor moves the window back onto the
 * screens Qt reports.
 */
#include "shell/KestrelLayouter.h"

#include "files/CFilerContainerDlg.h"
#include "panels/CInfoDlg.h"
#include "shell/CBlankStatic.h"
#include "shell/CContainerDialog.h"
#include "shell/CPanelHost.h"
#include "skin/CLogoDlg.h"
#include "skin/CSkinButton.h"
#include "skin/CSkinSliderCtrl.h"
#include "skin/UiResources.h"
#include "views/CControllerDlg.h"
#include "views/CMovieDialog.h"
#include "views/CMovieStatic.h"

#include <player/DisplayMode.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace kestrel {

namespace {

EdgeRect ToEdges(const QRect& r) {
    // QRect's right() is inclusive, so the exclusive edge is x + width: a 1920-wide screen at 0
    // gives right = 1920.
    return EdgeRect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

void Place(QWidget* w, const Placement& p) {
    if (w == nullptr) {
        return;
    }
    w->setGeometry(p.rect);
    w->setVisible(p.visible);
}

QScreen* ScreenOf(QWidget& w) {
    // The screen under the window's centre comes first, then the widget's own screen, then the
    // primary screen.
    QScreen* screen = QGuiApplication::screenAt(w.geometry().center());
    if (screen == nullptr) {
        screen = w.screen();
    }
    return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

} // namespace

std::vector<MonitorArea> CurrentMonitors() {
    std::vector<MonitorArea> monitors;
    for (QScreen* screen : QGuiApplication::screens()) {
        // availableGeometry leaves out task bars and docks, which is what MonitorArea::workArea
        // holds.
        monitors.push_back({ToEdges(screen->geometry()), ToEdges(screen->availableGeometry())});
    }
    return monitors;
}

bool KestrelLayouter::ShownViewIsPanorama() const {
    const CMovieStatic* view = c_.views[static_cast<size_t>(s_.shownCamera)];
    return view != nullptr && view->displayMode() == player::ModePanorama;
}

LayoutGeometry KestrelLayouter::CurrentGeometry() const {
    return ComputeWindowedLayout(s_.layout, ShownViewIsPanorama());
}

QRect KestrelLayouter::VideoRect() const {
    if (s_.fullScreen) {
        return c_.views[static_cast<size_t>(s_.shownCamera)]->geometry();
    }
    return CurrentGeometry().video;
}

void KestrelLayouter::Apply() {
    if (s_.fullScreen) {
        EnterFullScreen();
    } else {
        ApplyWindowed();
    }
}

void KestrelLayouter::PlaceShownView(QRect rect, bool sunken) {
    CMovieStatic* view = c_.views[static_cast<size_t>(s_.shownCamera)];
    // The shown view may sit in the separate movie window, so it is moved back under main before
    // it is placed.
    if (view->parentWidget() != &main_) {
        view->setParent(&main_);
    }
    view->SetSunken(sunken);
    view->setGeometry(rect);
    view->show();
    view->raise();
}

void KestrelLayouter::SetBandsBlank(const QRect& area) {
    c_.blank->setGeometry(area);
    c_.blank->show();
    // The blank is lowered under the other children, so it shows only where nothing else is.
    c_.blank->lower();
}

void KestrelLayouter::ApplyWindowed() {
    if (!c_.created()) {
        return;
    }
    const bool panorama = ShownViewIsPanorama();
    const LayoutGeometry g = ComputeWindowedLayout(s_.layout, panorama);
    // Windowed, the main window always has kMainWindowSize at the saved position; only the
    // children differ by layout.
    main_.setGeometry(QRect(s_.savedPosition, kMainWindowSize));

    // Only the small layout puts black bands around a panorama; the larger
    // ones show it in the plain view.
    const bool banded = panorama && !g.blackBands.empty();
    // With bands, the blank spans the video and the first and last band; otherwise it covers the
    // view rectangle.
    SetBandsBlank(banded ? g.video.united(g.blackBands.front()).united(g.blackBands.back())
                         : g.view);
    PlaceShownView(g.view, true);
    Place(c_.positionSlider, g.positionSlider);
    Place(c_.info, g.infoPanel);
    c_.infoDlg->SetLayout(s_.layout, false);
    Place(c_.controller, g.controller);
    c_.controller->SetButtonsVisible(true);
    Place(c_.graph, g.graph);
    if (c_.filer != nullptr) {
        // Side by side in the wide column, tree above list in the narrow one.
        c_.filer->LayOut(s_.layout == Layout::Medium ? FilerLayout::Stacked
                                                     : FilerLayout::SideBySide);
    }
    Place(c_.fileManager, g.fileManager);
    for (size_t i = 0; i < c_.bottomButtons.size(); ++i) {
        Place(c_.bottomButtons[i], g.bottomButtons[i]);
    }
    for (size_t i = 0; i < c_.captionButtons.size(); ++i) {
        // Caption buttons bypass Place and are always shown and raised above anything placed
        // earlier.
        c_.captionButtons[i]->setGeometry(g.captionButtons[i]);
        c_.captionButtons[i]->show();
        c_.captionButtons[i]->raise();
    }
    Place(c_.volumeSlider, g.volumeSlider);
    // A user-moved map window keeps its place (force is false); RefreshMapWindow then decides
    // whether it is visible.
    PlaceMapWindow(false);
    RefreshMapWindow();
    UpdateLayoutTooltip();
    main_.update();
}

void KestrelLayouter::EnterFullScreen() {
    if (!c_.created()) {
        return;
    }
    s_.fullScreen = true;
    c_.infoDlg->SetLayout(s_.layout, true);
    for (QWidget* w : std::initializer_list<QWidget*>{c_.graph, c_.positionSlider, c_.volumeSlider,
                                                      c_.info, c_.fileManager, c_.controller}) {
        w->hide();
    }
    for (CSkinButton* b : c_.bottomButtons) {
        b->hide();
    }
    for (CSkinButton* b : c_.captionButtons) {
        b->hide();
    }
    c_.mapWindow->hide();
    QScreen* screen = ScreenOf(main_);
    const QRect monitor =
        screen != nullptr ? screen->geometry() : QRect(QPoint(0, 0), kMainWindowSize);
    const FullScreenGeometry g = ComputeFullScreen(monitor, ShownViewIsPanorama());
    main_.setGeometry(g.window);
    // The blank covers a monitor-sized area from the window's origin, behind the shown view.
    SetBandsBlank(QRect(QPoint(0, 0), monitor.size()));
    PlaceShownView(g.view, false);
    main_.update();
}

void KestrelLayouter::LeaveFullScreen() {
    // The flag is cleared first so that ApplyWindowed and RefreshMapWindow work from the windowed
    // state.
    s_.fullScreen = false;
    c_.controller->SetButtonsVisible(true);
    ApplyWindowed();
}

void KestrelLayouter::KeepWindowOnMonitor() {
    const EdgeRect before = ToEdges(main_.geometry());
    const EdgeRect after = KeepOnMonitor(before, CurrentMonitors());
    // The window is moved only on a change, and move keeps its size, as KeepOnMonitor does.
    if (!(after == before)) {
        main_.move(after.left, after.top);
        main_.update();
    }
}

void KestrelLayouter::PlaceMapWindow(bool force) {
    if (!c_.created() || s_.fullScreen) {
        return;
    }
    if (!force && c_.mapWindow->movedByUser()) {
        return;
    }
    // The map window is positioned from the small layout's video rectangle, the only layout in
    // which RefreshMapWindow shows it.
    const QRect video = ComputeWindowedLayout(Layout::Small, ShownViewIsPanorama()).video;
    c_.mapWindow->PlaceAt(MapWindowRect(main_.geometry().topLeft(), video));
}

void KestrelLayouter::RefreshMapWindow() {
    // The map is shown only after start-up, windowed, in the small layout, with the map enabled
    // and the window not minimised; any other state hides it.
    const bool show = s_.started && !s_.fullScreen && s_.layout == Layout::Small && s_.mapEnabled &&
                      !main_.isMinimized();
    if (show) {
        // Without a map host the logo panel fills the window.
        if (c_.mapHost == nullptr && !c_.logo->isVisible()) {
            c_.logo->RequestShow(true);
        }
        if (!c_.mapWindow->isVisible()) {
            c_.mapWindow->show();
        }
    } else {
        c_.mapWindow->hide();
    }
}

void KestrelLayouter::PlaceSeparateMovieWindow() {
    const QRect fm = ComputeWindowedLayout(Layout::Small, false).fileManager.rect;
    // The small layout's file-manager rectangle is in main's client coordinates and is mapped to
    // the screen before the movie window is placed from it.
    const QRect screenFm(main_.mapToGlobal(fm.topLeft()), fm.size());
    c_.movieWindow->setGeometry(SeparateMovieWindowRect(screenFm));
}

void KestrelLayouter::UpdateLayoutTooltip() {
    CSkinButton* b = c_.captionButtons[CapLayout];
    if (b == nullptr) {
        return;
    }
    // The tip names the layout that the next click selects.
    b->SetTexts(ui_.Text(LayoutTooltipTextId(s_.layout)));
}

} // namespace kestrel
