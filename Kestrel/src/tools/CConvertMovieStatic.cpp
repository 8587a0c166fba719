/*
 * Paints the latest preview picture scaled into its rectangle, or solid black before the first one
 * arrives. It forwards left-button press, drag and release to the shared MaskRegions in widget
 * pixels. After a release it posts UM_CONVERT_REGIONS so the dialog re-reads the region list.
 */
#include "tools/CConvertMovieStatic.h"

#include "shell/AppMessage.h"
#include "tools/CConvertDlg.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace kestrel {

CConvertMovieStatic::CConvertMovieStatic(QWidget* dialog, player::MaskRegions& regions)
    : QWidget(dialog), dialog_(dialog), regions_(regions) {
    // paintEvent covers the whole rectangle in both branches, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CConvertMovieStatic::ShowPicture(const QImage& image) {
    picture_ = image;
    // shown_ counts every picture delivered, and picturesShown() reads it.
    ++shown_;
    update();
}

void CConvertMovieStatic::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (picture_.isNull()) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    p.drawImage(rect(), picture_);
}

void CConvertMovieStatic::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        return;
    }
    pressed_ = true; // the widget holds the mouse while the button is down
    const QPoint at = e->position().toPoint();
    regions_.Press(at.x(), at.y());
}

void CConvertMovieStatic::mouseMoveEvent(QMouseEvent* e) {
    // Moves without a preceding left press are ignored.
    if (!pressed_) {
        return;
    }
    const QPoint at = e->position().toPoint();
    regions_.Drag(at.x(), at.y());
}

void CConvertMovieStatic::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !pressed_) {
        return;
    }
    pressed_ = false;
    const QPoint at = e->position().toPoint();
    // Only the release is clamped. On a 1000-pixel-wide widget, x = -5 becomes 0 and x = 1200
    // becomes 999.
    const int x = std::clamp(at.x(), 0, width() - 1);
    const int y = std::clamp(at.y(), 0, height() - 1);
    regions_.Release(x, y);
    PostAppMessage(dialog_, UM_CONVERT_REGIONS, 0, 0);
}

} // namespace kestrel
