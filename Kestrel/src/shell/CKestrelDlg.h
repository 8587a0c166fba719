// The main window of BrivonaS: a frameless, skinned window that owns every
// other window for the life of the process. It initialises in a fixed order
// (fonts and texts, children, first-run settings, player contexts, settings
// dialog, layout, start-up source, product selection), then finishes in a
// deferred step (map and separate movie window placement, the OpenGL check,
// started). Layout computation lives in KestrelLayouter, child creation in
// KestrelChildren and the commands and messages in KestrelCommands.
#pragma once

#include "files/PointedSource.h"
#include "net/CInetConnectionAsync.h"
#include "playback/PlaybackPeers.h"
#include "shell/DisplayWakeWatcher.h"
#include "shell/KestrelChildren.h"
#include "shell/KestrelCommands.h"
#include "shell/KestrelLayouter.h"
#include "shell/PlayerRig.h"
#include "shell/WindowDragger.h"
#include "skin/UiResources.h"
#include "views/CameraPort.h"
#include "views/MovieViewOwner.h"

#include <playcore/RecordingDescriptor.h>
#include <playcore/RemovableDrives.h>
#include <playcore/StartupSource.h>

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace kestrel {

class CUpdateDialog;
class FileToolFrame;
class FileTools;
class FilerListPort;
class MapDisplayFeed;
class MapFeeder;
class SensorDisplays;
class CGoogleMapDlgWrap;
class PlaybackCoordinator;
class PlaybackModel;
class RecordingListPort;
class StartupPrompts;

struct KestrelStartup {
    bool settingsFileExisted = false;
    bool hardwareDecode = false; // DECODE/HW == "on": given to both player contexts
    int modelSelect = 0;
    playcore::StartupSource source;
};

class CKestrelDlg : public QWidget,
                    public MovieViewOwner,
                    public MainWindowActions,
                    public PlaybackWindow {
    Q_OBJECT
public:
    explicit CKestrelDlg(StartupPrompts& prompts);
    ~CKestrelDlg() override;

    // The initialisation sequence; false when it stopped early (no screen).
    bool Initialise();
    // Where the start-up looks for a card: the system's removable drives,
    // unless another lister is set before Initialise() (a machine without a
    // card reader names a folder that stands for one).
    void SetDriveLister(std::function<playcore::RemovableDrives()> lister) {
        listDrives_ = std::move(lister);
    }
    // What the user pointed the viewer at (its command line), opened in
    // place of the start-up source when given before Initialise().
    void SetPointedSource(std::optional<playcore::StartupSource> source) {
        pointedSource_ = std::move(source);
    }

    // Layout functions (commands 20 and the full-screen routine use them).
    void ApplyLayout() override;
    void CycleLayout() override;
    void EnterFullScreen() override;
    void LeaveFullScreen() override;

    void OnCommand(int commandId);
    // The window as a picture, with the floating map window composed at its place.
    QImage Screenshot();

    // The player contexts register their cameras here; null returns to "no movie".
    void SetCameraPort(int camera, CameraPort* port) { players_.SetCameraPort(camera, port); }
    // The zoom and drag a camera's view stands at, to read.
    const player::CMoment& moment(int camera) const { return players_.moment(camera); }

    const UiResources& ui() const { return ui_; }
    // The layout the window stands in and whether it fills the screen.
    Layout layout() const { return state_.layout; }
    bool fullScreen() const { return state_.fullScreen; }
    const KestrelStartup& startup() const { return startup_; }
    bool glAvailable() const { return glAvailable_; }
    bool started() const { return state_.started; }
    // The graph, the panel and the event list as playback feeds them; null
    // before the child windows exist.
    const SensorDisplays* sensorDisplays() const { return sensorDisplays_.get(); }
    // The map window's host (its page's status is what the window tests read).
    const CGoogleMapDlgWrap* map() const { return map_.get(); }
    // Reports the screen waking up (timer 107 then draws everything again).
    DisplayWakeWatcher& displayWake() { return displayWake_; }
    // What is fed to the map page; null before Initialise().
    const MapFeeder* mapFeed() const { return mapFeed_.get(); }
    bool movieLoaded() const;
    bool waitState() const;
    bool toolRunning() const;
    // What is playing (the current row, the committed recording, the frame
    // count, play state, speed and volume the windows show), to read.
    const PlaybackModel& playbackModel() const;

    // The two player contexts (0 main camera, 1 rear camera) and their operations.
    player::PlayerContext& context(int camera) { return players_.context(camera); }
    const player::PlayerOps& ops() const { return players_.ops(); }
    // Playback coordination and the file-tool frame, owned here.
    PlaybackCoordinator& playback() { return *playback_; }
    FileToolFrame& tools() { return *tools_; }
    // The file manager's list, which playback opens recordings from.
    void SetRecordingList(RecordingListPort* list);
    void ShutDown() override;
    // Opens a source the user pointed at, as a drop on the window does.
    void OpenPointedSource(const playcore::StartupSource& source);
    // The message box telling that nothing pointed at could be opened.
    void ReportNothingToOpen();
    void RefreshButtonStates() override;
    void ApplyVolume(int volume);

    // MovieViewOwner
    void OnViewMenu(QPoint globalPos, int camera) override;
    void OnViewZoom(int camera, QPoint point) override;
    void OnViewEnd(int camera) override;
    void OnViewReady(int camera) override;
    void OnViewDoubleClick(int camera) override;
    void OnPlayerStep(int message, std::int64_t lParam) override;
    bool KeepAspect() const override { return state_.keepAspect; }

signals:
    // The deferred start-up has run (the window is ready for the user).
    void startedUp();

protected:
    bool event(QEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void moveEvent(QMoveEvent*) override;
    void changeEvent(QEvent*) override;
    void closeEvent(QCloseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void timerEvent(QTimerEvent*) override;

private:
    CameraPort& cameraPort(int camera) const { return players_.cameraPort(camera); }
    void DeferredStart();
    // Timer 107: the window and the current frame drawn again after a wake.
    void RepaintAfterWake();
    void InitPlayerContexts();
    void InitMap();
    PointedSourcePeers PointedPeers();

    StartupPrompts& prompts_;
    std::optional<playcore::StartupSource> pointedSource_;
    UiResources ui_;
    KestrelChildren children_;
    WindowState state_;
    KestrelLayouter layouter_;
    std::unique_ptr<KestrelCommands> commands_;
    std::unique_ptr<SensorDisplays> sensorDisplays_;
    std::unique_ptr<CGoogleMapDlgWrap> map_;
    std::unique_ptr<MapFeeder> mapFeed_;
    std::unique_ptr<MapDisplayFeed> mapDisplay_;
    KestrelStartup startup_;
    std::function<playcore::RemovableDrives()> listDrives_ = [] {
        return playcore::ListRemovableDrives();
    };
    // Creation numbers of every recording descriptor of the process.
    playcore::SerialCounter serials_;
    // The two player contexts (0 main camera, 1 rear camera) and their cameras.
    PlayerRig players_;
    WindowDragger dragger_{kCaptionHeight};
    // Declared after the contexts: they go first, joining their threads.
    std::unique_ptr<PlaybackCoordinator> playback_;
    std::unique_ptr<FileToolFrame> tools_;
    std::unique_ptr<FileTools> fileTools_; // once the file manager and the contexts exist
    std::unique_ptr<FilerListPort> filerPort_;
    DisplayWakeWatcher displayWake_;
    QTimer wakeRepaint_; // timer 107
    // The update check (started once by the deferred start-up) and its notice.
    CInetConnectionAsync inet_;
    CUpdateDialog* updateDialog_ = nullptr;
    bool glAvailable_ = false;
    bool shutDown_ = false;
};

} // namespace kestrel
