// The keys every video player on the desktop answers to, each routed to the
// command its button sends (so the button's state, the near-end guard and
// the wait state apply as they do to a click), and named in that button's
// tool tip:
//   Space          play / pause            Home        to the start
//   Page Up / Down previous / next         + / -       faster / slower
//   Left / Right   one frame back / on while paused, 5 s while playing
//   F11            full screen on and off (as a double click on the view)
//   Escape         leaves full screen; Enter and Escape never close the window
// The keys act while the main window is the active window, whichever of its
// children has the focus.
#pragma once

#include "shell/MainLayout.h"

#include <array>
#include <cstdint>
#include <functional>

class QWidget;

namespace kestrel {

class CSkinButton;
class PlaybackCoordinator;

// The jump of Left and Right while playing.
inline constexpr int kKeyJumpMs = 5000;

// The frame Left (`forward` false) or Right leads to from `position`: one
// frame while paused, kKeyJumpMs worth of frames (at `framePeriodMs`) while
// playing; never before frame 0.
std::int64_t KeyStepTarget(std::int64_t position, bool forward, bool playing, float framePeriodMs);

// What the keys drive, handed over by the main window.
struct KeyboardPeers {
    QWidget& window; // owns the keys; they act while it is active
    std::array<CSkinButton*, kBottomButtonCount> buttons; // their commands and key names
    std::function<void(int commandId)> command;           // the window's command routing
    std::function<void()> toggleFullScreen;               // as a double click on the shown view
    PlaybackCoordinator& playback;
    std::function<bool()> toolRunning;
};

// Installs the keys on the main window (once, after its children exist).
void InstallKeyboardShortcuts(const KeyboardPeers& peers);

} // namespace kestrel
