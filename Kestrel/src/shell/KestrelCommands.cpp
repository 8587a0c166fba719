#include "shell/KestrelCommands.h"

#include "files/CFilerContainerDlg.h"
#include "files/CSourceOpenDlg.h"
#include "panels/CInfoDlg.h"
#include "playback/MapDisplayFeed.h"
#include "playback/PlaybackCoordinator.h"
#include "shell/CContainerDialog.h"
#include "shell/CSettingDlg.h"
#include "shell/KestrelLayouter.h"
#include "shell/PlayerRig.h"
#include "skin/CSkinSliderCtrl.h"
#include "tools/FileToolFrame.h"
#include "tools/FileTools.h"
#include "views/CControllerDlg.h"
#include "views/CMovieMenu.h"
#include "views/CMovieStatic.h"
#include "views/MovieMenuModel.h"
#include "views/PadWorker.h"
#include <player/DisplayMode.h>

namespace kestrel {

bool FullScreenToggleAllowed(const FullScreenGate& g) {
    if (g.shownViewEnlarged) {
        return false;
    }
    if (!g.entering) {
        return true;
    }
    if (!g.movieLoaded || g.listCount <= 0 || g.toolRunning) {
        return false;
    }
    if (g.shownCamera == 0 && !g.glAvailable) {
        return false;
    }
    return g.position + 10 < g.frameCount;
}

void KestrelCommands::OnCommand(int commandId) {
    if (p_.playback.OnCommand(commandId) || p_.fileTools.OnCommand(commandId)) {
        return;
    }
    switch (commandId) {
    case CmdClose:
        p_.actions.ShutDown();
        p_.window.close();
        break;
    case CmdMinimise:
        p_.mapWindow.hide();
        p_.window.showMinimized();
        break;
    case CmdLayout:
        p_.actions.CycleLayout();
        break;
    case CmdSettings:
        p_.settings.ShowCentred();
        break;
    case kFirstBottomCommand + BtnEnlarge:
        ToggleEnlarge();
        break;
    case kFirstBottomCommand + BtnMap:
        MapSwitch();
        break;
    case CmdViewReset:
        ViewReset();
        break;
    case kFirstBottomCommand + BtnBrowse:
        Browse();
        break;
    default:
        // Transport, file-tool and view commands are carried out by the
        // playback coordination once recordings can be opened; with no list
        // loaded their buttons are disabled.
        break;
    }
}

bool KestrelCommands::OnMessage(const AppMessage& m) {
    switch (m.id()) {
    case UM_SETTING_CHANGED:
        // The graph shows parking-monitoring impacts while the flag is set.
        p_.playback.model().SetChannelDrawn(playcore::kParkingImpactChannel, m.lParam() != 0);
        return true;
    case UM_INFO_TOGGLE:
        // The panel's three curve toggles, one per axis channel.
        if (m.wParam() >= 0 && m.wParam() < CInfoDlg::kToggleCount) {
            p_.playback.model().SetChannelDrawn(static_cast<int>(m.wParam()), m.lParam() != 0);
        }
        return true;
    case UM_COMMAND:
        OnCommand(static_cast<int>(m.wParam()));
        return true;
    case UM_MAP_READY:
        // A new page instance: fed again, then the window repainted.
        p_.mapDisplay.OnPageReady();
        p_.window.update();
        return true;
    case UM_MAP_REQUEST:
        // A click on an event pin: both cameras to the event's frame.
        p_.mapDisplay.OnMapRequest(m.lParam());
        return true;
    default:
        break;
    }
    return false;
}

void KestrelCommands::ShowViewMenu(QPoint globalPos, int camera) {
    if (p_.playback.opening().waitState() || p_.playback.continuous().NearEndGuard()) {
        return;
    }
    const WindowState& s = p_.state;
    const CameraPort& active = p_.players.cameraPort(s.shownCamera);
    MovieMenuState ms;
    ms.playState = active.HoldsMovie() ? active.PlayState() : player::PlayState::Closed;
    ms.speedCode = active.SpeedCode();
    ms.largeLayout = s.layout == Layout::Large;
    ms.fullScreen = s.fullScreen;
    ms.clickedCamera = camera;
    ms.mainDisplayMode = p_.views[0]->displayMode();
    ms.rearValid = p_.players.cameraPort(1).HoldsMovie();
    ms.mainFlipped = p_.playback.commands().flipped(0);
    ms.rearMirrored = p_.playback.commands().flipped(1);
    ms.recordingOpen = p_.playback.opening().movieLoaded() && !p_.frame.running();
    auto* menu = new CMovieMenu(&p_.window, p_.ui, BuildMovieMenu(ms), s.fullScreen);
    if (menu->items().empty()) {
        delete menu;
        return;
    }
    menuCamera_ = camera;
    QObject::connect(menu, &CMovieMenu::commandChosen, &p_.window,
                     [this](int command) { OnCommand(command); });
    p_.views[static_cast<size_t>(camera)]->SkipNextMove();
    menu->Popup(globalPos);
}

void KestrelCommands::DoubleClick(int camera) {
    const WindowState& s = p_.state;
    const CMovieStatic* shown = p_.views[static_cast<size_t>(s.shownCamera)];
    FullScreenGate gate;
    gate.entering = !s.fullScreen;
    gate.movieLoaded = p_.playback.opening().movieLoaded();
    gate.toolRunning = p_.frame.running();
    gate.shownCamera = camera;
    gate.glAvailable = p_.glAvailable;
    gate.shownViewEnlarged = shown->enlarge();
    PlaybackCoordinator& pc = p_.playback;
    gate.listCount = pc.ListCount();
    if (player::HoldsMovie(pc.PlayState(pc.activeCamera()))) {
        gate.position = pc.ops().GetPosition(pc.active());
        gate.frameCount = pc.ops().GetFrameCount(pc.active());
    }
    if (!FullScreenToggleAllowed(gate)) {
        return;
    }
    if (s.fullScreen) {
        p_.actions.LeaveFullScreen();
    } else {
        p_.actions.EnterFullScreen();
    }
}

void KestrelCommands::ClickZoom(int camera, QPoint point) {
    CMovieStatic* view = p_.views[static_cast<size_t>(camera)];
    if (!view->enlarge()) {
        return;
    }
    const float current = p_.players.moment(camera).zoom.load();
    float zoom = (current > 0.0f ? current : 1.0f) + 1.0f;
    if (zoom > 3.0f) {
        // Clicking cycles 1x, 2x, 3x, 1x; the reset zooms about the centre.
        zoom = 1.0f;
        point = ZoomResetCentre(view->size());
    }
    view->ApplyZoom(zoom, point, p_.state.fullScreen);
}

void KestrelCommands::ToggleEnlarge() {
    p_.playback.commands().SetEnlarge(!p_.views[0]->enlarge());
}

void KestrelCommands::MapSwitch() {
    WindowState& s = p_.state;
    if (s.fullScreen) {
        return;
    }
    if (s.layout == Layout::Small) {
        // Whatever hid the window meanwhile (the user, a source that went
        // away), the switch acts on what is on screen: one click shows a
        // hidden map.
        if (s.started && !p_.window.isMinimized()) {
            s.mapEnabled = p_.mapWindow.isVisible();
        }
        s.mapEnabled = !s.mapEnabled;
        p_.layouter.RefreshMapWindow();
        return;
    }
    if (p_.views[static_cast<size_t>(s.shownCamera)]->displayMode() == player::ModeSphere) {
        p_.controller.ResetView();
    }
}

void KestrelCommands::Browse() {
    // A cancelled dialog changes nothing: the source, the list, the current
    // recording and its position stay, and what plays goes on playing. Only a
    // chosen source stops playback and empties the file manager.
    const std::optional<playcore::StartupSource> chosen = AskForSource(&p_.window, p_.ui);
    if (!chosen) {
        return;
    }
    PlaybackCommands& playback = p_.playback.commands();
    CFilerContainerDlg& filer = p_.filer;
    playback.BrowseReset();
    filer.Clear();
    p_.actions.RefreshButtonStates();
    // A large card is read ahead off the user-interface thread; the join
    // form and CSV follow once its recordings are known.
    const playcore::SourceKind kind = chosen->kind;
    QObject::connect(
        &filer, &CFilerContainerDlg::sourceOpened, &p_.window,
        [this, kind] {
            p_.playback.commands().BrowseLoaded(static_cast<int>(kind));
            p_.playback.commands().SetCsvAvailable(kind == playcore::SourceKind::Removable &&
                                                   !p_.filer.fullList().empty());
            p_.actions.RefreshButtonStates();
        },
        Qt::SingleShotConnection);
    filer.OpenSourceSoon(chosen->path, chosen->kind);
}

void KestrelCommands::ViewReset() {
    const int shown = p_.state.shownCamera;
    const int camera = menuCamera_ >= 0 && menuCamera_ != shown ? menuCamera_ : shown;
    menuCamera_ = -1;
    if (p_.views[static_cast<size_t>(camera)]->displayMode() == player::ModeSphere) {
        PadWorker::ResetView(p_.players.cameraPort(camera), p_.players.moment(camera));
    }
}

} // namespace kestrel
