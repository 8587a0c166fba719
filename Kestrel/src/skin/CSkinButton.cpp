/*
 * Draws a button by copying one frame of a horizontal image strip chosen from its enabled, down,
 * checked, hover and held states. In hold-notify mode it posts a press and a matching release
 * message to its parent. hover_ follows enter and leave, held_ follows the left press and release
 * or the owner's SetHeld, and pressSent_ pairs each press notice with exactly one release notice.
 */
#include "skin/CSkinButton.h"

#include "shell/AppMessage.h"
#include "skin/SkinArt.h"

#include <QMouseEvent>
#include <QPainter>

namespace kestrel {

// Checks run in priority order: disabled wins over down or held, which win over hover; e.g.
// enabled, not down, held and hovered gives ImageDown.
int SkinButtonImageIndex(bool grayed, bool enabled, bool down, bool hover, bool held) {
    if (grayed) {
        return ImageHover;
    }
    if (!enabled) {
        return ImageDisabled;
    }
    if (down || held) {
        return ImageDown;
    }
    return hover ? ImageHover : ImageNormal;
}

CSkinButton::CSkinButton(QWidget* parent, int commandId, QSize size, int bitmap)
    : QAbstractButton(parent), commandId_(commandId), imageSize_(size) {
    setFixedSize(size);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    SetImages(bitmap);
}

void CSkinButton::SetImages(int bitmap) {
    // While loading_ is set, paintEvent draws nothing, so a half-built strip is never drawn.
    loading_ = true;
    bitmap_ = bitmap;
    strip_ = SkinArt::ButtonStrip(bitmap, imageSize_);
    loading_ = false;
    update();
}

void CSkinButton::SetHoldNotify(bool enabled, int value) {
    holdNotify_ = enabled;
    holdValue_ = value;
}

void CSkinButton::SetHeld(bool held) {
    held_ = held;
    update();
}

void CSkinButton::SetTexts(const QString& tip, const QString& caption1, const QString& caption2) {
    texts_[0] = tip;
    texts_[1] = caption1;
    texts_[2] = caption2;
    // The key name is appended only to a nonempty tip; an empty tip stays empty even when a key is
    // set.
    setToolTip(keyName_.isEmpty() || tip.isEmpty() ? tip
                                                   : tip + QStringLiteral(" (") + keyName_ + ')');
}

void CSkinButton::SetKeyName(const QString& key) {
    keyName_ = key;
    // Re-applies the stored texts so the tooltip picks up the new key name.
    SetTexts(texts_[0], texts_[1], texts_[2]);
}

int CSkinButton::CurrentImageIndex() const {
    // grayed is always false here, and a checked button draws with the pressed frame.
    return SkinButtonImageIndex(false, isEnabled(), isDown() || isChecked(), hover_, held_);
}

void CSkinButton::paintEvent(QPaintEvent*) {
    if (loading_ || strip_.isNull()) {
        return;
    }
    QPainter p(this);
    const int index = CurrentImageIndex();
    // Frame n is the imageSize-wide slice starting at x = n × width; e.g. a 20-pixel button in
    // hover copies x 20 to 39.
    p.drawPixmap(QRect(QPoint(0, 0), imageSize_), strip_,
                 QRect(QPoint(imageSize_.width() * index, 0), imageSize_));
}

void CSkinButton::enterEvent(QEnterEvent* event) {
    hover_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CSkinButton::leaveEvent(QEvent* event) {
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CSkinButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && isEnabled()) {
        held_ = true;
        // pressSent_ stops a second press before the release from posting another notice.
        if (holdNotify_ && !pressSent_) {
            pressSent_ = true;
            PostAppMessage(parentWidget(), UM_PAD_PRESS, 0, holdValue_);
        }
    }
    // The base handler still runs, so Qt's own pressed and clicked handling is kept.
    QAbstractButton::mousePressEvent(event);
}

void CSkinButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // held_ is cleared on any left release; a release notice is posted only if a press notice
        // was sent.
        held_ = false;
        if (holdNotify_ && pressSent_) {
            pressSent_ = false;
            PostAppMessage(parentWidget(), UM_PAD_RELEASE, 0, holdValue_);
        }
    }
    QAbstractButton::mouseReleaseEvent(event);
}

} // namespace kestrel
