#include "shell/KestrelCommands.h"

#include "files/CFilerContainerDlg.h"
#include "files/CSourceOpenDlg.h"
#include "panels/SensorDisplays.h"
#include "playback/MapDisplayFeed.h"
#include "playback/PlaybackCoordinator.h"
#include "shell/CContainerDialog.h"
#include "shell/CKestrelDlg.h"
#include "shell/CSettingDlg.h"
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
    if (d_.playback_->OnCommand(commandId) ||
        (d_.fileTools_ && d_.fileTools_->OnCommand(commandId))) {
        return;
    }
    switch (commandId) {
    case CmdClose:
        d_.ShutDown();
        d_.close();
        break;
    case CmdMinimise:
        d_.children_.mapWindow->hide();
        d_.showMinimized();
        break;
    case CmdLayout:
        d_.CycleLayout();
        break;
    case CmdSettings:
        d_.children_.settings->ShowCentred();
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
    case UM_DEFERRED_START:
        d_.DeferredStart();
        return true;
    case UM_SETTING_CHANGED:
        // The graph shows parking-monitoring impacts while the flag is set.
        d_.graphParkingImpact_ = m.lParam() != 0;
        if (d_.sensorDisplays_) {
            d_.sensorDisplays_->OnParkingImpact(d_.graphParkingImpact_);
        }
        return true;
    case UM_INFO_TOGGLE:
        if (d_.sensorDisplays_) {
            d_.sensorDisplays_->OnInfoToggle(static_cast<int>(m.wParam()), m.lParam() != 0);
        }
        return true;
    case UM_COMMAND:
        OnCommand(static_cast<int>(m.wParam()));
        return true;
    case UM_MAP_READY:
        // A new page instance: fed again, then the window repainted.
        if (d_.mapDisplay_ != nullptr) {
            d_.mapDisplay_->OnPageReady();
        }
        d_.update();
        return true;
    case UM_MAP_REQUEST:
        // A click on an event pin: both cameras to the event's frame.
        if (d_.mapDisplay_ != nullptr) {
            d_.mapDisplay_->OnMapRequest(m.lParam());
        }
        return true;
    default:
        break;
    }
    return false;
}

void KestrelCommands::ShowViewMenu(QPoint globalPos, int camera) {
    if (d_.waitState() || d_.playback_->transport().NearEndGuard()) {
        return;
    }
    const WindowState& s = d_.state_;
    const CameraPort& active = d_.cameraPort(s.shownCamera);
    MovieMenuState ms;
    ms.playState = active.HoldsMovie() ? active.PlayState() : 0;
    ms.speedCode = active.SpeedCode();
    ms.largeLayout = s.layout == Layout::Large;
    ms.fullScreen = s.fullScreen;
    ms.clickedCamera = camera;
    ms.mainDisplayMode = d_.children_.views[0]->displayMode();
    ms.rearValid = d_.cameraPort(1).HoldsMovie();
    ms.mainFlipped = d_.playback_->state().flipped[0];
    ms.rearMirrored = d_.playback_->state().flipped[1];
    ms.recordingOpen = d_.playback_->state().movieLoaded && !d_.tools().running();
    auto* menu = new CMovieMenu(&d_, d_.ui_, BuildMovieMenu(ms), s.fullScreen);
    if (menu->items().empty()) {
        delete menu;
        return;
    }
    menuCamera_ = camera;
    QObject::connect(menu, &CMovieMenu::commandChosen, &d_,
                     [this](int command) { OnCommand(command); });
    d_.children_.views[static_cast<size_t>(camera)]->SkipNextMove();
    menu->Popup(globalPos);
}

void KestrelCommands::DoubleClick(int camera) {
    const WindowState& s = d_.state_;
    const CMovieStatic* shown = d_.children_.views[static_cast<size_t>(s.shownCamera)];
    FullScreenGate gate;
    gate.entering = !s.fullScreen;
    gate.movieLoaded = d_.movieLoaded();
    gate.toolRunning = d_.toolRunning();
    gate.shownCamera = camera;
    gate.glAvailable = d_.glAvailable_;
    gate.shownViewEnlarged = shown->enlarge();
    PlaybackCoordinator& pc = *d_.playback_;
    gate.listCount = pc.ListCount();
    if (pc.PlayState(pc.activeCamera()) != 0) {
        gate.position = pc.ops().GetPosition(pc.active());
        gate.frameCount = pc.ops().GetFrameCount(pc.active());
    }
    if (!FullScreenToggleAllowed(gate)) {
        return;
    }
    if (s.fullScreen) {
        d_.LeaveFullScreen();
    } else {
        d_.EnterFullScreen();
    }
}

void KestrelCommands::ClickZoom(int camera, QPoint point) {
    CMovieStatic* view = d_.children_.views[static_cast<size_t>(camera)];
    if (!view->enlarge()) {
        return;
    }
    const float current = d_.moment(camera).zoom.load();
    float zoom = (current > 0.0f ? current : 1.0f) + 1.0f;
    if (zoom > 3.0f) {
        // Clicking cycles 1x, 2x, 3x, 1x; the reset zooms about the centre.
        zoom = 1.0f;
        point = ZoomResetCentre(view->size());
    }
    view->ApplyZoom(zoom, point, d_.state_.fullScreen);
}

void KestrelCommands::ToggleEnlarge() {
    d_.playback_->commands().SetEnlarge(!d_.children_.views[0]->enlarge());
}

void KestrelCommands::MapSwitch() {
    WindowState& s = d_.state_;
    if (s.fullScreen) {
        return;
    }
    if (s.layout == Layout::Small) {
        // Whatever hid the window meanwhile (the user, a source that went
        // away), the switch acts on what is on screen: one click shows a
        // hidden map.
        if (s.started && !d_.isMinimized()) {
            s.mapEnabled = d_.children_.mapWindow->isVisible();
        }
        s.mapEnabled = !s.mapEnabled;
        d_.layouter_.RefreshMapWindow();
        return;
    }
    if (d_.children_.views[static_cast<size_t>(s.shownCamera)]->displayMode() ==
        player::ModeSphere) {
        d_.children_.controller->ResetView();
    }
}

void KestrelCommands::Browse() {
    // A cancelled dialog changes nothing: the source, the list, the current
    // recording and its position stay, and what plays goes on playing. Only a
    // chosen source stops playback and empties the file manager.
    const std::optional<playcore::StartupSource> chosen = AskForSource(&d_, d_.ui_);
    if (!chosen) {
        return;
    }
    PlaybackCommands& playback = d_.playback_->commands();
    CFilerContainerDlg& filer = *d_.children_.filer;
    playback.BrowseReset();
    filer.Clear();
    d_.RefreshButtonStates();
    // A large card is read ahead off the user-interface thread; the join
    // form and CSV follow once its recordings are known.
    const playcore::SourceKind kind = chosen->kind;
    QObject::connect(
        &filer, &CFilerContainerDlg::sourceOpened, &d_,
        [this, kind] {
            d_.playback_->commands().BrowseLoaded(static_cast<int>(kind));
            d_.playback_->state().csvAvailable =
                kind == playcore::SourceKind::Removable && !d_.children_.filer->fullList().empty();
            d_.RefreshButtonStates();
        },
        Qt::SingleShotConnection);
    filer.OpenSourceSoon(chosen->path, chosen->kind);
}

void KestrelCommands::ViewReset() {
    const int shown = d_.state_.shownCamera;
    const int camera = menuCamera_ >= 0 && menuCamera_ != shown ? menuCamera_ : shown;
    menuCamera_ = -1;
    if (d_.children_.views[static_cast<size_t>(camera)]->displayMode() == player::ModeSphere) {
        PadWorker::ResetView(d_.cameraPort(camera), d_.moment(camera));
    }
}

} // namespace kestrel
