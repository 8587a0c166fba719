#include "shell/KeyboardShortcuts.h"

#include "playback/PlaybackCoordinator.h"
#include "playback/Transport.h"
#include "skin/CSkinButton.h"

#include <QKeySequence>
#include <QShortcut>
#include <cmath>
#include <memory>

namespace kestrel {

namespace {

// The frame period assumed when a movie does not tell its own (29.1 frames
// per second, the camera's rate).
constexpr float kDefaultFramePeriodMs = 34.364262f;

struct ButtonKey {
    int button;
    QKeySequence key;
    QKeySequence alternative; // e.g. the keypad's key; may be empty
};

QShortcut* AddKey(QWidget& window, const QKeySequence& key, std::function<void()> action) {
    auto* shortcut = new QShortcut(key, &window);
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setAutoRepeat(true);
    QObject::connect(shortcut, &QShortcut::activated, &window, std::move(action));
    return shortcut;
}

// The button's command, as a click sends it: only while the button may be
// pressed.
void PressButton(const KeyboardPeers& k, int button) {
    CSkinButton* b = k.buttons[static_cast<size_t>(button)];
    if (b != nullptr && b->isEnabled()) {
        k.command(b->commandId());
    }
}

// Left and Right: the frame seek the map's marker clicks use, from where
// the active camera is; nothing while a recording opens, none is loaded, the
// movie stands stopped, or (playing) the near-end guard holds.
void StepKey(const KeyboardPeers& k, bool forward) {
    PlaybackCoordinator& pc = k.playback;
    if (!pc.opening().movieLoaded() || pc.opening().waitState() || k.toolRunning()) {
        return;
    }
    const player::PlayState state = pc.PlayState(pc.activeCamera());
    const bool playing = state == player::PlayState::Playing;
    if (!playing && state != player::PlayState::Paused) {
        return;
    }
    if (playing && pc.continuous().NearEndGuard()) {
        return;
    }
    const std::int64_t position = pc.ops().GetPosition(pc.active());
    pc.transport().FrameSeek(
        2, KeyStepTarget(position, forward, playing, pc.ops().GetFramePeriod(pc.active())));
    pc.RefreshButtons();
}

} // namespace

std::int64_t KeyStepTarget(std::int64_t position, bool forward, bool playing, float framePeriodMs) {
    const float period = framePeriodMs > 0.0f ? framePeriodMs : kDefaultFramePeriodMs;
    const std::int64_t step =
        playing ? static_cast<std::int64_t>(std::lround(kKeyJumpMs / period)) : 1;
    const std::int64_t target = forward ? position + step : position - step;
    return target < 0 ? 0 : target;
}

void InstallKeyboardShortcuts(const KeyboardPeers& peers) {
    // The shortcuts keep their own copy: the window owns them and outlives
    // them.
    const auto k = std::make_shared<const KeyboardPeers>(peers);
    QWidget& window = k->window;
    const ButtonKey buttons[] = {
        {BtnPlay, QKeySequence(Qt::Key_Space), {}},
        {BtnStart, QKeySequence(Qt::Key_Home), {}},
        {BtnPrevious, QKeySequence(Qt::Key_PageUp), {}},
        {BtnNext, QKeySequence(Qt::Key_PageDown), {}},
        {BtnFast, QKeySequence(Qt::Key_Plus), QKeySequence(Qt::KeypadModifier | Qt::Key_Plus)},
        {BtnSlow, QKeySequence(Qt::Key_Minus), QKeySequence(Qt::KeypadModifier | Qt::Key_Minus)},
    };
    for (const ButtonKey& b : buttons) {
        const int button = b.button;
        AddKey(window, b.key, [k, button] { PressButton(*k, button); });
        if (!b.alternative.isEmpty()) {
            AddKey(window, b.alternative, [k, button] { PressButton(*k, button); });
        }
        k->buttons[static_cast<size_t>(button)]->SetKeyName(
            b.key.toString(QKeySequence::NativeText));
    }
    AddKey(window, QKeySequence(Qt::Key_Left), [k] { StepKey(*k, false); });
    AddKey(window, QKeySequence(Qt::Key_Right), [k] { StepKey(*k, true); });
    // Full screen as the double click on the shown view enters and leaves it.
    AddKey(window, QKeySequence(Qt::Key_F11), [k] { k->toggleFullScreen(); })->setAutoRepeat(false);
    // Escape is no shortcut: one would take the key from the map window too
    // (a tool window counts as part of the main window's), which closes on
    // Escape. The main window leaves full screen on it (keyPressEvent).
}

} // namespace kestrel
