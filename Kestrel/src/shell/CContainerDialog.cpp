/*
 * Keeps savedRect_ as the window's last rectangle. PlaceAt records the rectangle the program chose
 * and clears movedByUser_. Moves and mouse releases record it again while the window is visible,
 * and placing_ stops the move events from PlaceAt's own setGeometry counting as the user's. A
 * left-button release inside the caption strip sets movedByUser_.
 */
#include "shell/CContainerDialog.h"

#include <QMouseEvent>

namespace kestrel {

CContainerDialog::CContainerDialog(QWidget* parent, const UiResources& ui, Qt::WindowFlags extra)
    : CSkinDialog(parent, ui) {
    setWindowFlags(windowFlags() | Qt::Tool | extra);
    setModal(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(30, 34, 42));
    setPalette(pal);
}

void CContainerDialog::PlaceAt(const QRect& screenRect) {
    placing_ = true;
    setGeometry(screenRect);
    savedRect_ = screenRect;
    placing_ = false;
    movedByUser_ = false;
}

void CContainerDialog::reject() {
    const bool wasVisible = isVisible();
    CSkinDialog::reject();
    // Only a reject that actually hid a visible window counts as the user closing it.
    if (wasVisible && !isVisible()) {
        emit closedByUser();
    }
}

void CContainerDialog::moveEvent(QMoveEvent* event) {
    if (!placing_ && isVisible()) {
        savedRect_ = geometry();
    }
    CSkinDialog::moveEvent(event);
}

void CContainerDialog::mouseReleaseEvent(QMouseEvent* event) {
    if (isVisible() && geometry() != savedRect_) {
        savedRect_ = geometry();
    }
    if (event->button() == Qt::LeftButton && isVisible() && savedRect_ != QRect() &&
        event->position().y() < kCaptionHeight) {
        movedByUser_ = true;
    }
    CSkinDialog::mouseReleaseEvent(event);
}

} // namespace kestrel
