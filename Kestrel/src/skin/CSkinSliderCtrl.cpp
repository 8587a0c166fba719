/*
 * Draws a seek slider from filled and empty track images and a thumb, maps mouse x to a position,
 * and posts press, drag and release messages to the parent with the command id and the new
 * position. pressed_ links the three: only a left press that enabled_ and SliderAcceptsX allow
 * sets it, moves act only while it is set, and the left release clears it and posts the final
 * position.
 */
#include "skin/CSkinSliderCtrl.h"

#include "shell/AppMessage.h"
#include "skin/SkinArt.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstdint>

namespace kestrel {

int SliderPositionFromX(int x, int width, int minimum, int maximum, int current) {
    // Positions count steps = maximum - minimum + 1; e.g. width 100, range 0 to 9, x 55 gives 0 +
    // 55 × 10 / 100 = 5, and x 100 gives 10, which is clamped to 9.
    const std::int64_t steps = static_cast<std::int64_t>(maximum) - minimum + 1;
    // An empty range or zero width leaves the position unchanged.
    if (steps <= 0) {
        return current;
    }
    if (width <= 0) {
        return current;
    }
    const std::int64_t position = minimum + static_cast<std::int64_t>(x) * steps / width;
    return static_cast<int>(std::clamp<std::int64_t>(position, minimum, maximum));
}

int SliderThumbX(int position, int width, int thumbWidth, int minimum, int maximum) {
    const std::int64_t steps = static_cast<std::int64_t>(maximum) - minimum + 1;
    if (steps <= 0) {
        return 0;
    }
    // E.g. position 5, width 100, thumb 10 and 10 steps put the thumb's left edge at 5 × 90 / 10 =
    // 45.
    return static_cast<int>(static_cast<std::int64_t>(position) * (width - thumbWidth) / steps);
}

CSkinSliderCtrl::CSkinSliderCtrl(QWidget* parent, int commandId)
    : QWidget(parent), commandId_(commandId) {
    setWindowTitle(QStringLiteral("movie slider"));
    setCursor(Qt::ArrowCursor);
    if (parent != nullptr) {
        // The slider spans the parent's width and is 10 pixels high.
        resize(parent->width(), 10);
    }
}

void CSkinSliderCtrl::SetImages(int filledTrack, int emptyTrack, int thumb, int pressedThumb) {
    filled_ = SkinArt::SliderImage(filledTrack, SkinArt::SliderImageSize(filledTrack));
    empty_ = SkinArt::SliderImage(emptyTrack, SkinArt::SliderImageSize(emptyTrack));
    thumb_ = SkinArt::SliderImage(thumb, SkinArt::SliderImageSize(thumb));
    thumbPressed_ = SkinArt::SliderImage(pressedThumb, SkinArt::SliderImageSize(pressedThumb));
    update();
}

void CSkinSliderCtrl::SetRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    update();
}

void CSkinSliderCtrl::SetPos(int position) {
    position_ = position;
    // repaint paints at once rather than queueing like update, so the thumb follows each new
    // position immediately.
    repaint();
}

void CSkinSliderCtrl::SetSliderEnabled(bool enabled) {
    enabled_ = enabled;
    update();
}

QRect CSkinSliderCtrl::ThumbRect() const {
    // Falls back to a 10-pixel width when there is no thumb image; the rect is 2 pixels wider than
    // the thumb.
    const int thumbWidth = thumb_.isNull() ? 10 : thumb_.width();
    return QRect(SliderThumbX(position_, width(), thumbWidth, minimum_, maximum_), 0,
                 thumbWidth + 2, height());
}

void CSkinSliderCtrl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), SkinArt::BackgroundColor());
    const double steps = static_cast<double>(maximum_) - minimum_ + 1;
    // e is the position as a fraction of the steps, clamped to 0..1; e.g. position 5 of 10 steps
    // on a 100-pixel slider splits at 50 and uses the left half of the filled image and the right
    // half of the empty one.
    const double e = steps > 0 ? std::clamp(position_ / steps, 0.0, 1.0) : 0.0;
    const int split = static_cast<int>(width() * e);
    if (!filled_.isNull()) {
        const int srcWidth = static_cast<int>(filled_.width() * e);
        p.drawPixmap(QRect(0, 0, split, height()), filled_,
                     QRect(0, 0, srcWidth, filled_.height()));
    }
    if (!empty_.isNull()) {
        const int srcLeft = static_cast<int>(empty_.width() * e);
        // The empty part starts one pixel right of the split.
        p.drawPixmap(QRect(split + 1, 0, width() - split - 1, height()), empty_,
                     QRect(srcLeft, 0, empty_.width() - srcLeft, empty_.height()));
    }
    // The pressed thumb image is shown while a drag is in progress.
    const QPixmap& thumb = pressed_ ? thumbPressed_ : thumb_;
    if (!thumb.isNull()) {
        p.drawPixmap(ThumbRect(), thumb);
    }
}

void CSkinSliderCtrl::SetPosFromX(int x) {
    position_ = SliderPositionFromX(x, width(), minimum_, maximum_, position_);
    repaint();
}

void CSkinSliderCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPoint at = event->position().toPoint();
    if (enabled_ && SliderAcceptsX(at.x(), width())) {
        // Records whether the press landed beside the thumb, testing at the thumb's vertical
        // centre so only x matters; this is done before SetPosFromX moves the thumb.
        offThumb_ = !ThumbRect().contains(QPoint(at.x(), ThumbRect().center().y()));
        SetPosFromX(at.x());
        pressed_ = true;
        // Posted after the position update, so lParam carries the new position.
        PostAppMessage(parentWidget(), UM_SLIDER_PRESS, commandId_, position_);
    }
}

void CSkinSliderCtrl::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_) {
        return;
    }
    // Disabling the slider during a drag ends it without posting a release.
    if (!enabled_) {
        pressed_ = false;
        update();
        return;
    }
    const int x = event->position().toPoint().x();
    if (SliderAcceptsX(x, width())) {
        SetPosFromX(x);
        PostAppMessage(parentWidget(), UM_SLIDER_MOVE, commandId_, position_);
    }
}

void CSkinSliderCtrl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (pressed_) {
        pressed_ = false;
        update();
        // The release reports the last position set by the press or the drag.
        PostAppMessage(parentWidget(), UM_SLIDER_RELEASE, commandId_, position_);
    }
}

} // namespace kestrel
