/*
 * Turns the view's mouse events into drags, clicks, double clicks and flings on the camera and its
 * drag record, and calls back into the view through MouseActions. A press clears the record and
 * arms the press timer. Each move with the button down drags and commits. The release arms the
 * click timer when the pointer was still, or resumes inertia for a fling. A double click sets a
 * guard that makes the following press and release skip drag and click handling; that release
 * clears it, as does the guard timer once the button is up.
 */
#include "views/MovieMouseLogic.h"

#include "views/CameraPort.h"

#include <player/DisplayMode.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kestrel {

bool IsFling(QPoint press, QPoint release, int velocityX, int velocityY) {
    const double mx = release.x() - press.x();
    const double my = release.y() - press.y();
    const double moved = std::hypot(mx, my);
    const double speed = std::hypot(static_cast<double>(velocityX), static_cast<double>(velocityY));
    if (moved <= 0.0 || speed <= 0.0) {
        return false;
    }
    // The threshold is the cosine of 30 degrees. Example: press (0,0), release (100,0) and
    // velocity (10,10) give 1000/(100*14.14) = 0.707, so this is no fling.
    const double cosine = (mx * velocityX + my * velocityY) / (moved * speed);
    return cosine > 0.8660254;
}

void MovieMouseLogic::Move(QPoint p, qint64 timeMs) {
    if (!inputEnabled_) {
        return;
    }
    if (buttonDown_ && !skipNextMove_ && displayMode_ >= player::ModeSphere &&
        displayMode_ <= player::ModeFlat && moment_ != nullptr) {
        const int dx = p.x() - last_.x();
        const int dy = p.y() - last_.y();
        // The velocity is clamped before it is stored, so the inertia thread never starts above
        // the limit.
        moment_->velocityX = std::clamp(dx, -kVelocityLimit, kVelocityLimit);
        moment_->velocityY = std::clamp(dy, -kVelocityLimit, kVelocityLimit);
        lastMoveMs_ = timeMs;
        // Each message drags by the movement since the previous one and
        // commits it, so the split, round and panorama offsets (which add
        // every drag) and the sphere (which measures each drag from the last
        // commit) all follow the pointer. The panorama turns only sideways.
        if (camera_ != nullptr) {
            if (!camera_->DragBy(dx, displayMode_ == player::ModePanorama ? 0 : dy)) {
                // A refused drag clears the record, so a later release has no velocity to fling
                // with.
                moment_->Clear();
            }
            camera_->EndDrag();
        }
    }
    // A skipped move still becomes the reference point, so the next delta does not jump.
    last_ = p;
    skipNextMove_ = false;
}

void MovieMouseLogic::Press(QPoint p, qint64 timeMs) {
    if (!inputEnabled_) {
        return;
    }
    buttonUp_ = false;
    buttonDown_ = true;
    press_ = p;
    last_ = p;
    lastMoveMs_ = timeMs;
    if (!doubleGuard_) {
        if (displayMode_ == player::ModeSphere || displayMode_ == player::ModePanorama) {
            actions_.ShowHandCursor(true);
        }
        if (moment_ != nullptr) {
            // Read before the record is cleared, so it reports whether a fling was still running
            // when the button went down.
            movingAtPress_ = std::abs(moment_->velocityX) > kStillVelocity ||
                             std::abs(moment_->velocityY) > kStillVelocity;
            moment_->Clear();
            moment_->dragStartX = p.x();
            moment_->dragStartY = p.y();
        }
        if (camera_ != nullptr) {
            camera_->EndDrag();
        }
        // Killing first restarts the press timer when the timer is already running.
        actions_.KillTimer(kTimerPress);
        actions_.StartTimer(kTimerPress, doubleClickMs_);
    }
    actions_.Capture(true);
}

void MovieMouseLogic::Release(QPoint p, qint64 timeMs) {
    if (!inputEnabled_) {
        return;
    }
    buttonUp_ = true;
    buttonDown_ = false;
    if (doubleGuard_) {
        doubleGuard_ = false;
    } else {
        release_ = p;
        if (camera_ != nullptr) {
            camera_->EndDrag();
        }
        if (moment_ != nullptr && timeMs - lastMoveMs_ > kHeldStillMs) {
            // No move arrived for a while: the pointer stood still, whatever
            // its last move was.
            moment_->velocityX = 0;
            moment_->velocityY = 0;
        }
        const int vx = moment_ != nullptr ? moment_->velocityX.load() : 0;
        const int vy = moment_ != nullptr ? moment_->velocityY.load() : 0;
        const bool still = std::abs(vx) <= kStillVelocity && std::abs(vy) <= kStillVelocity;
        if (still) {
            actions_.StartTimer(kTimerClick, doubleClickMs_);
        }
        // A slow release is a click candidate, never a fling.
        if (!still &&
            (displayMode_ == player::ModeSphere || displayMode_ == player::ModePanorama) &&
            p != press_ && IsFling(press_, p, vx, vy)) {
            // A fling needs the sphere or panorama mode, a pointer that moved between press and
            // release, and a last velocity within 30 degrees of the press-to-release direction.
            actions_.ResumeInertia();
        }
    }
    actions_.ShowHandCursor(false);
    actions_.Capture(false);
}

void MovieMouseLogic::DoubleClick() {
    if (!inputEnabled_) {
        return;
    }
    // Both click timers are killed, so the first click of the pair never zooms.
    actions_.Capture(false);
    actions_.KillTimer(kTimerPress);
    actions_.KillTimer(kTimerClick);
    buttonDown_ = false;
    doubleGuard_ = true;
    actions_.ShowHandCursor(false);
    actions_.DoubleClickRoutine();
    actions_.StartTimer(kTimerDoubleGuard, kDoubleGuardMs);
}

void MovieMouseLogic::TimerFired(int id) {
    actions_.KillTimer(id);
    switch (id) {
    case kTimerClick:
        // Only an exact match zooms; any movement between press and release gives no zoom.
        if (release_ == press_) {
            actions_.ClickZoom(press_);
        }
        break;
    case kTimerDoubleGuard:
        // While the button is down the guard stays set, and the release clears it.
        if (!buttonDown_) {
            doubleGuard_ = false;
        }
        break;
    default:
        break;
    }
}

void MovieMouseLogic::ResetDrag() {
    // Clears the click timers, the record and the drag together, so no stale zoom or fling
    // follows, for example after a new camera is set.
    actions_.KillTimer(kTimerPress);
    actions_.KillTimer(kTimerClick);
    if (moment_ != nullptr) {
        moment_->Clear();
    }
    if (camera_ != nullptr) {
        camera_->EndDrag();
    }
}

} // namespace kestrel
