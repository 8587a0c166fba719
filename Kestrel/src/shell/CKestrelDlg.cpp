#include "shell/CKestrelDlg.h"

#include "files/CFilerContainerDlg.h"
#include "files/FileContextMenu.h"
#include "files/PointedSource.h"
#include "panels/CGoogleMapDlg2.h"
#include "panels/CGoogleMapDlgWrap.h"
#include "panels/MapFeeder.h"
#include "panels/SensorDisplays.h"
#include "playback/FilerListPort.h"
#include "playback/MapDisplayFeed.h"
#include "playback/PlaybackCoordinator.h"
#include "shell/AppMessage.h"
#include "shell/CContainerDialog.h"
#include "shell/CPanelHost.h"
#include "shell/CSettingDlg.h"
#include "shell/CUpdateDialog.h"
#include "shell/GlCapability.h"
#include "shell/KestrelCommands.h"
#include "shell/KeyboardShortcuts.h"
#include "shell/ModelViews.h"
#include "shell/StartupPrompts.h"
#include "skin/CLogoDlg.h"
#include "skin/CMsgDlg.h"
#include "skin/CSkinButton.h"
#include "skin/CSkinSliderCtrl.h"
#include "skin/SkinArt.h"
#include "tools/FileToolFrame.h"
#include "tools/FileTools.h"
#include "tools/TrackExportCommand.h"
#include "views/CControllerDlg.h"
#include "views/CMovieDialog.h"
#include "views/CMovieStatic.h"
#include "views/PlayerCamera.h"

#include <playcore/RemovableDrives.h>
#include <playcore/Settings.h>
#include <player/CPlayer.h>
#include <player/CVideoWindow.h>

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace kestrel {

namespace {

// Timer 107 runs this long after the screen is reported on again.
constexpr int kWakeRepaintDelayMs = 100;

QIcon ApplicationIcon() {
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    SkinArt::PaintLogo(p, QRect(0, 0, 64, 64));
    return QIcon(pixmap);
}

} // namespace

CKestrelDlg::CKestrelDlg(StartupPrompts& prompts)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), prompts_(prompts),
      layouter_(*this, ui_, children_, state_),
      playback_(std::make_unique<PlaybackCoordinator>(PlaybackPeers{
          *this, *this, ui_, prompts_, state_, layouter_, children_, players_, glAvailable_,
          [this] { return tools_->running(); }, [this] { tools_->EndTool(); }})),
      tools_(std::make_unique<FileToolFrame>(*this, children_, state_, layouter_, ui_, prompts_,
                                             *playback_)) {
    resize(kMainWindowSize);
    setMouseTracking(true);
}

CKestrelDlg::~CKestrelDlg() {
    ShutDown();
}

bool CKestrelDlg::Initialise() {
    setWindowIcon(ApplicationIcon());
    // Fonts, text row, the start directory and the settings file.
    if (!ui_.Init(this)) {
        return false;
    }
    setWindowTitle(QStringLiteral("BrivonaS"));
    setFont(ui_.Font(10));

    // The saved position: centred on the screen the window starts on.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        state_.savedPosition = area.topLeft() + QPoint(std::max(0, (area.width() - 1120) / 2),
                                                       std::max(0, (area.height() - 700) / 2));
    }
    setGeometry(QRect(state_.savedPosition, kMainWindowSize));

    if (!CreateChildWindows(this, ui_, this, state_.shownCamera, children_)) {
        return false;
    }
    // The user closing the map window switches the map off, so the switch
    // and a later layout change find it as the user left it.
    connect(children_.mapWindow, &CContainerDialog::closedByUser, this,
            [this] { state_.mapEnabled = false; });
    children_.filer = new CFilerContainerDlg(children_.fileManager, ui_, serials_, this);
    children_.fileManager->SetContent(children_.filer);
    children_.filer->contextMenu().onExportTrack = [this](const std::string& source,
                                                          const std::string& name) {
        TrackExportCommand(this, ui_, prompts_).Run(source, name);
    };
    AcceptDroppedSources(PointedPeers()); // folders and recordings dropped on the window open
    InstallKeyboardShortcuts(KeyboardPeers{*this, children_.bottomButtons,
                                           [this](int command) { OnCommand(command); },
                                           [this] { OnViewDoubleClick(state_.shownCamera); },
                                           *playback_, [this] { return tools_->running(); }});
    sensorDisplays_ = std::make_unique<SensorDisplays>(*children_.graphDlg, *children_.infoDlg,
                                                       playback_->model(), state_);
    // Playback opens recordings from the file manager's list; a row the
    // list reports (a click, a key) is opened there.
    filerPort_ = std::make_unique<FilerListPort>(*children_.filer);
    playback_->SetRecordingList(filerPort_.get());
    connect(children_.filer, &CFilerContainerDlg::openRequested, this,
            [this](int row) { playback_->OnRowSelected(row, !filerPort_->selecting()); });
    for (int i = 0; i < kBottomButtonCount; ++i) {
        CSkinButton* b = children_.bottomButtons[static_cast<size_t>(i)];
        connect(b, &QAbstractButton::clicked, this, [this, b] { OnCommand(b->commandId()); });
    }
    for (CSkinButton* b : children_.captionButtons) {
        connect(b, &QAbstractButton::clicked, this, [this, b] { OnCommand(b->commandId()); });
    }

    // First run: the file is missing; the defaults written now create it.
    playcore::SettingsSession& session = ui_.settings();
    const playcore::StartupSettings settings = playcore::LoadStartupSettings(session);
    startup_.settingsFileExisted = settings.fileExisted;
    startup_.hardwareDecode = settings.hardwareDecode;
    startup_.modelSelect = settings.modelSelect;

    // Each view shows its camera, the controller pad the shown one's; both
    // start without a movie.
    players_.OnCameraChanged([this](int camera, CameraPort& port, player::CMoment& moment) {
        children_.views[static_cast<size_t>(camera)]->SetCamera(&port, &moment);
        if (camera == state_.shownCamera) {
            children_.controller->SetCamera(&port, &moment);
        }
    });
    SetCameraPort(0, nullptr);
    SetCameraPort(1, nullptr);
    InitPlayerContexts();
    InitMap();
    ConnectModelViews({*playback_, *children_.positionSlider, *children_.volumeSlider,
                       *sensorDisplays_, *mapDisplay_});
    children_.settings = new CSettingDlg(this, ui_);
    children_.settings->setObjectName(QStringLiteral("settingsDialog"));
    fileTools_ = std::make_unique<FileTools>(
        FileToolPeers{*this, ui_, prompts_, *tools_, *playback_, *children_.filer, children_.views,
                      state_, glAvailable_, startup_.hardwareDecode});
    commands_ = std::make_unique<KestrelCommands>(
        CommandPeers{*this, *this, ui_, state_, layouter_, *playback_, *fileTools_, *tools_,
                     players_, children_.views, *children_.controller, *children_.mapWindow,
                     *children_.settings, *children_.filer, *mapDisplay_, glAvailable_});

    layouter_.ApplyWindowed();
    ApplyVolume(settings.volume);

    startup_.source =
        pointedSource_
            ? *pointedSource_
            : playcore::ChooseStartupSource(
                  listDrives_(), [&session](std::string_view section, std::string_view key) {
                      return session.Read(section, key);
                  });

    if (!startup_.settingsFileExisted) {
        startup_.settingsFileExisted = true;
        const int choice = prompts_.SelectProduct(this, ui_);
        if (choice == ProductTR80A || choice == ProductTR80B) {
            startup_.modelSelect = choice;
            session.WriteNumber(playcore::settings::kDisplay, playcore::settings::kModelSelect,
                                choice);
        }
    }

    // The update notice is shown on this thread when the worker hands it over.
    connect(&inet_, &CInetConnectionAsync::updateNotice, this, [this](const QString& text) {
        if (shutDown_) {
            return;
        }
        if (updateDialog_ == nullptr) {
            updateDialog_ = new CUpdateDialog(this, ui_);
        }
        updateDialog_->ShowNotice(text, this);
    });

    if (startup_.source.kind != playcore::SourceKind::None) {
        children_.filer->OpenSourceSoon(startup_.source.path, startup_.source.kind);
    }
    playback_->commands().SetCsvAvailable(startup_.source.kind == playcore::SourceKind::Removable);
    // The join button's form follows the source kind from the start, as it
    // does after every browse.
    playback_->commands().SetJoinForm(static_cast<int>(startup_.source.kind));
    RefreshButtonStates();
    children_.movieWindow->setWindowTitle(ui_.Text(165));

    // A screen that wakes from sleep may have lost what it showed.
    wakeRepaint_.setSingleShot(true);
    wakeRepaint_.setInterval(kWakeRepaintDelayMs);
    connect(&wakeRepaint_, &QTimer::timeout, this, &CKestrelDlg::RepaintAfterWake);
    connect(&displayWake_, &DisplayWakeWatcher::woke, this, [this] { wakeRepaint_.start(); });
    displayWake_.Listen(QDBusConnection::systemBus());

    PostAppMessage(this, UM_DEFERRED_START, 0, 0);
    return true;
}

void CKestrelDlg::InitPlayerContexts() {
    // Whether the OpenGL projection models can run is known before the video
    // windows exist: a window system without OpenGL gets none (the user is
    // told in the deferred start-up step).
    glAvailable_ = ProjectionModelsCanRun();
    std::array<player::CVideoWindow*, 2> videos{};
    for (std::size_t i = 0; i < videos.size(); ++i) {
        if (glAvailable_) {
            videos[i] = new player::CVideoWindow(children_.views[i]);
            children_.views[i]->SetVideoWindow(videos[i]);
        }
    }
    players_.Init(videos, ui_.Text(113), startup_.hardwareDecode);
}

void CKestrelDlg::InitMap() {
    map_ = std::make_unique<CGoogleMapDlgWrap>(this, ui_.settings().folder());
    mapFeed_ = std::make_unique<MapFeeder>(*map_);
    // The folder track takes the GPS samples the file manager's worker read.
    mapFeed_->SetFileFacts(&children_.filer->fileFacts());
    map_->SetSources([this] { return mapFeed_->folderGps().Samples(); },
                     [this](std::vector<playcore::GpsSample>* out) {
                         // The active camera's: the main one when it holds a movie.
                         const int camera = cameraPort(0).HoldsMovie() ? 0 : 1;
                         return players_.ops().CopyGpsTrack(players_.context(camera), out);
                     });
    // The host sits where the logo panel does; the wrap decides which of the
    // two is on top. The page loads when the map window is first shown.
    auto* host = new CGoogleMapDlg2(children_.mapWindow, map_.get());
    host->setGeometry(children_.logo->geometry());
    children_.mapHost = host;
    map_->SetPanel(host, children_.logo);
    map_->StartTester();
    // The map's event pins come from the playback model's event list.
    mapDisplay_ = std::make_unique<MapDisplayFeed>(*mapFeed_, *playback_);
    // A folder's list fills while its files are read; its track is the
    // whole folder's.
    connect(children_.filer, &CFilerContainerDlg::sourceOpened, this,
            [this] { mapDisplay_->ListFilled(); });
}

void CKestrelDlg::DeferredStart() {
    if (state_.started || shutDown_) {
        return;
    }
    layouter_.PlaceMapWindow(true);
    layouter_.PlaceSeparateMovieWindow();

    for (CMovieStatic* view : children_.views) {
        view->SetGlAvailable(glAvailable_);
    }
    if (!glAvailable_) {
        prompts_.ShowMessage(this, ui_, ui_.Text(154), QStringLiteral("ERROR"), MB_OK);
    }

    // Once per process; an empty UPDATE/SERVER means no check. The camera's
    // version comes from the start-up source, which a large card may still
    // be opening.
    auto startUpdateCheck = [this] {
        if (shutDown_) {
            return;
        }
        inet_.StartUpdateCheck(
            ui_.settings().Read(playcore::settings::kUpdate, playcore::settings::kServer),
            children_.filer->cameraVersion(), playcore::UpdateTexts::From(ui_.texts()));
    };
    if (children_.filer->opening()) {
        connect(children_.filer, &CFilerContainerDlg::sourceOpened, this, startUpdateCheck,
                Qt::SingleShotConnection);
    } else {
        startUpdateCheck();
    }

    raise();
    activateWindow();
    state_.started = true;
    layouter_.RefreshMapWindow();
    emit startedUp();
}

void CKestrelDlg::RepaintAfterWake() {
    if (shutDown_ || !children_.created()) {
        return;
    }
    update();
    for (CMovieStatic* view : children_.views) {
        view->update();
    }
    CameraPort& active = cameraPort(playback_->activeCamera());
    if (active.HoldsMovie()) {
        active.Repaint();
    }
}

void CKestrelDlg::ShutDown() {
    if (shutDown_) {
        return;
    }
    shutDown_ = true;
    state_.started = false;
    inet_.Stop();
    wakeRepaint_.stop();
    if (map_) {
        map_->StopTester();
    }
    if (tools_) {
        tools_->EndTool();
    }
    if (playback_) {
        playback_->ShutDown();
    }
    for (CMovieStatic* view : children_.views) {
        if (view != nullptr) {
            view->ResetDrag();
            view->inertia().Stop();
        }
    }
    if (children_.controller != nullptr) {
        children_.controller->EnableForDisplayMode(0);
    }
    if (children_.mapWindow != nullptr) {
        children_.mapWindow->hide();
    }
    // The views fall back to cameras without a movie before the contexts go.
    players_.Uninit();
}

void CKestrelDlg::ApplyVolume(int volume) {
    playback_->transport().ApplyVolume(volume);
}

PointedSourcePeers CKestrelDlg::PointedPeers() {
    return PointedSourcePeers{*this,
                              ui_,
                              prompts_,
                              *children_.filer,
                              playback_->commands(),
                              *children_.bottomButtons[static_cast<size_t>(BtnBrowse)],
                              [this] { RefreshButtonStates(); },
                              [this] { return tools_->running(); }};
}

void CKestrelDlg::OpenPointedSource(const playcore::StartupSource& source) {
    kestrel::OpenPointedSource(PointedPeers(), source);
}

void CKestrelDlg::ReportNothingToOpen() {
    kestrel::ReportNothingToOpen(*this, ui_, prompts_);
}

bool CKestrelDlg::movieLoaded() const {
    return playback_->opening().movieLoaded();
}

bool CKestrelDlg::waitState() const {
    return playback_->opening().waitState();
}

const PlaybackModel& CKestrelDlg::playbackModel() const {
    return playback_->model();
}

bool CKestrelDlg::toolRunning() const {
    return tools_->running();
}

void CKestrelDlg::SetRecordingList(RecordingListPort* list) {
    playback_->SetRecordingList(list);
    RefreshButtonStates();
}

void CKestrelDlg::RefreshButtonStates() {
    if (!children_.created()) {
        return;
    }
    if (playback_->list() != nullptr) {
        playback_->RefreshButtons();
        return;
    }
    for (CSkinButton* b : children_.captionButtons) {
        b->setEnabled(true);
    }
    // No recording list yet: only browse, settings and (for an SD card) CSV.
    for (int i = 0; i < kBottomButtonCount; ++i) {
        bool enabled = i == BtnBrowse || i == BtnSettings;
        if (i == BtnCsv) {
            enabled = playback_->commands().csvAvailable();
        }
        children_.bottomButtons[static_cast<size_t>(i)]->setEnabled(enabled);
    }
    children_.controller->EnableForDisplayMode(0);
}

void CKestrelDlg::ApplyLayout() {
    layouter_.Apply();
}

void CKestrelDlg::CycleLayout() {
    const Layout next = NextLayout(state_.layout);
    if (state_.layout == Layout::Small) {
        state_.mapEnabledBeforeLayout = state_.mapEnabled;
        state_.mapEnabled = false;
    } else if (next == Layout::Small) {
        state_.mapEnabled = state_.mapEnabledBeforeLayout;
    }
    state_.layout = next;
    layouter_.ApplyWindowed();
    layouter_.KeepWindowOnMonitor();
    // Which buttons apply depends on the layout (the map switch in medium
    // and large, for one): a new layout refreshes them.
    RefreshButtonStates();
    update();
}

namespace {

// Runs a rearrangement with the camera paused, then returns it to playing or
// stopped as it was.
template <typename F> void WithPlaybackPaused(CameraPort& camera, F rearrange) {
    using player::PlayState;
    const PlayState state = camera.HoldsMovie() ? camera.PlayState() : PlayState::Closed;
    if (state == PlayState::Stopped || state == PlayState::Playing) {
        camera.Pause();
    }
    rearrange();
    if (state == PlayState::Playing) {
        camera.Play();
    } else if (state == PlayState::Stopped) {
        camera.Stop();
    }
}

} // namespace

void CKestrelDlg::EnterFullScreen() {
    WithPlaybackPaused(cameraPort(state_.shownCamera), [this] {
        windowHandle()->setFlag(Qt::WindowStaysOnTopHint, true);
        layouter_.EnterFullScreen();
        show();
    });
}

void CKestrelDlg::LeaveFullScreen() {
    WithPlaybackPaused(cameraPort(state_.shownCamera), [this] {
        windowHandle()->setFlag(Qt::WindowStaysOnTopHint, false);
        layouter_.LeaveFullScreen();
        show();
    });
}

void CKestrelDlg::OnCommand(int commandId) {
    if (commands_) {
        commands_->OnCommand(commandId);
    }
}

QImage CKestrelDlg::Screenshot() {
    QImage image = grab().toImage();
    CContainerDialog* map = children_.mapWindow;
    if (map != nullptr && map->isVisible()) {
        const QPoint at = map->geometry().topLeft() - geometry().topLeft();
        // The map page is drawn by the web engine, which a widget grab does
        // not capture: take the window's pixels from the screen when it can.
        QPixmap pixels;
        if (QScreen* screen = map->screen(); screen != nullptr) {
            pixels = screen->grabWindow(map->winId());
        }
        if (pixels.isNull()) {
            pixels = map->grab();
        }
        QPainter p(&image);
        p.drawPixmap(at, pixels);
    }
    return image;
}

void CKestrelDlg::OnViewMenu(QPoint globalPos, int camera) {
    commands_->ShowViewMenu(globalPos, camera);
}

void CKestrelDlg::OnViewZoom(int camera, QPoint point) {
    commands_->ClickZoom(camera, point);
}

void CKestrelDlg::OnViewEnd(int camera) {
    playback_->OnViewEnd(camera);
}

void CKestrelDlg::OnViewReady(int camera) {
    playback_->OnViewReady(camera);
}

void CKestrelDlg::OnViewDoubleClick(int camera) {
    commands_->DoubleClick(camera);
}

void CKestrelDlg::OnPlayerStep(int message, std::int64_t lParam) {
    PostAppMessage(this, message, 0, lParam);
}

} // namespace kestrel
