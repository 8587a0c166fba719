// The main window's commands and messages: the caption buttons (close,
// minimise, layout cycle), settings, enlarge, the map display switch, the
// view reset, the movie views' context menu and double click, and the
// messages other windows post to the main window.
#pragma once

#include "shell/AppMessage.h"

#include <QPoint>
#include <array>

class QWidget;

namespace kestrel {

class CContainerDialog;
class CControllerDlg;
class CFilerContainerDlg;
class CMovieStatic;
class CSettingDlg;
class FileToolFrame;
class FileTools;
class KestrelLayouter;
class MapDisplayFeed;
class PlaybackCoordinator;
class PlayerRig;
class UiResources;
struct WindowState;

// What the commands ask of the main window itself.
class MainWindowActions {
public:
    virtual void ShutDown() = 0;
    virtual void CycleLayout() = 0;
    virtual void EnterFullScreen() = 0;
    virtual void LeaveFullScreen() = 0;
    virtual void RefreshButtonStates() = 0;

protected:
    ~MainWindowActions() = default;
};

// The parts the commands drive, handed over by the main window.
struct CommandPeers {
    QWidget& window; // the main window: the menu's and dialogs' parent
    MainWindowActions& actions;
    const UiResources& ui;
    WindowState& state;
    KestrelLayouter& layouter;
    PlaybackCoordinator& playback;
    FileTools& fileTools;
    FileToolFrame& frame;
    PlayerRig& players;
    std::array<CMovieStatic*, 2> views;
    CControllerDlg& controller;
    CContainerDialog& mapWindow;
    CSettingDlg& settings;
    CFilerContainerDlg& filer;
    MapDisplayFeed& mapDisplay;
    bool glAvailable;
};

// The conditions of a full-screen toggle by double click.
struct FullScreenGate {
    bool entering = true;
    bool movieLoaded = false;
    int listCount = 0;
    bool toolRunning = false;
    int shownCamera = 0;
    bool glAvailable = false;
    bool shownViewEnlarged = false;
    long long position = 0; // of the active context, frames
    long long frameCount = 0;
};

// Leaving is always possible (outside the enlarge state); entering needs a
// loaded movie, a non-empty list, no running tool, the rear camera or the main
// camera with OpenGL, and at least 10 frames before the end.
bool FullScreenToggleAllowed(const FullScreenGate& gate);

class KestrelCommands {
public:
    explicit KestrelCommands(const CommandPeers& peers) : p_(peers) {}

    void OnCommand(int commandId);
    // True when the message was one of the main window's.
    bool OnMessage(const AppMessage& message);

    void ShowViewMenu(QPoint globalPos, int camera);
    void DoubleClick(int camera);
    void ClickZoom(int camera, QPoint point);

    int menuCamera() const { return menuCamera_; }

private:
    void ToggleEnlarge();
    void MapSwitch();
    void ViewReset();
    void Browse();

    CommandPeers p_;
    int menuCamera_ = -1;
};

} // namespace kestrel
