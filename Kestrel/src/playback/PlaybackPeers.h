// What playback drives and asks of others, handed over by the main window at
// construction: the windows it shows playback in, the layout state it reads,
// the two player contexts and the few things only the main window does.
// Playback holds no reference to the main window object itself.
#pragma once

#include <functional>

class QWidget;

namespace kestrel {

class KestrelLayouter;
class PlayerRig;
class StartupPrompts;
class UiResources;
struct KestrelChildren;
struct WindowState;

// What the main window itself does when playback asks.
class PlaybackWindow {
public:
    virtual void ApplyLayout() = 0;
    virtual void LeaveFullScreen() = 0;
    virtual void ShutDown() = 0;

protected:
    ~PlaybackWindow() = default;
};

struct PlaybackPeers {
    // The main window as a widget: the parent of playback's messages and
    // the target its threads post to.
    QWidget& window;
    PlaybackWindow& actions;
    const UiResources& ui;
    StartupPrompts& prompts;
    WindowState& state;
    KestrelLayouter& layouter;
    // The views, the controller pad, the sliders and the buttons playback
    // drives; the main window creates them before any recording opens.
    const KestrelChildren& widgets;
    PlayerRig& players;
    const bool& glAvailable;
    // The running file tool: whether one runs, and ending it (the stop
    // button's first meaning while one runs).
    std::function<bool()> toolRunning;
    std::function<void()> endTool;
};

} // namespace kestrel
