/*
 * Moves the window while a press in the drag band is held. On Wayland the compositor runs the
 * move; elsewhere, Move shifts the window by the pointer's travel since Press.
 */
#include "shell/WindowDragger.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace kestrel {

namespace {

bool CompositorMovesWindows() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

bool WindowDragger::Press(QWidget* window, QPoint clientPos, QPoint globalPos) {
    if (!PressStartsDrag(clientPos.y(), band_)) {
        return false;
    }
    if (CompositorMovesWindows() && window->windowHandle() != nullptr &&
        window->windowHandle()->startSystemMove()) {
        dragging_ = false;
        return true;
    }
    // Reached also when startSystemMove fails or there is no native window. Pressed at (500, 300)
    // with the window at (100, 50), a move to (520, 310) places the window at (120, 60).
    dragging_ = true;
    pressGlobal_ = globalPos;
    windowAtPress_ = window->pos();
    return true;
}

void WindowDragger::Move(QWidget* window, QPoint globalPos, bool moveAllowed) {
    if (!dragging_ || !moveAllowed) {
        return;
    }
    window->move(windowAtPress_ + (globalPos - pressGlobal_));
}

} // namespace kestrel
