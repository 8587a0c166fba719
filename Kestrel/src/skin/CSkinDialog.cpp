/*
 * Builds a frameless dialog that paints its own caption, offers an image close button and hands
 * caption-band drags to WindowDragger. Clicks on routed buttons reach the virtual OnCommand; the
 * base version turns the close command into reject. Press, move and release events feed the
 * dragger in that order, and each move also passes the moveAllowed_ flag.
 */
#include "skin/CSkinDialog.h"

#include "skin/CSkinButton.h"
#include "skin/SkinArt.h"
#include "skin/UiResources.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace kestrel {

CSkinDialog::CSkinDialog(QWidget* parent, const UiResources& ui)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), ui_(ui) {
    setFont(ui.Font(10));
}

CSkinButton* CSkinDialog::CreateCloseButton(int commandId) {
    closeCommand_ = commandId;
    closeButton_ = new CSkinButton(this, commandId, QSize(13, 12), BmpDialogClose);
    // resizeEvent moves it again after every later size change.
    closeButton_->move(width() - 20, 4);
    RouteCommand(closeButton_);
    closeButton_->show();
    return closeButton_;
}

void CSkinDialog::RouteCommand(CSkinButton* button) {
    // The lambda captures the button, so each connection reports that button's own commandId.
    connect(button, &QAbstractButton::clicked, this,
            [this, button] { OnCommand(button->commandId()); });
}

void CSkinDialog::CentreOver(QWidget* over) {
    QRect area;
    // A null or hidden owner falls back to centring on a screen.
    if (over != nullptr && over->isVisible()) {
        area = over->frameGeometry();
    } else {
        // With no owner the primary screen is used; if no screen is found the position is left
        // unchanged.
        QScreen* screen = over != nullptr ? over->screen() : QGuiApplication::primaryScreen();
        if (screen == nullptr) {
            return;
        }
        area = screen->geometry();
    }
    // Uses the current size; e.g. a 300 x 200 dialog over an area centred at (640, 400) moves to
    // (490, 300).
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void CSkinDialog::OnCommand(int commandId) {
    if (commandId == closeCommand_) {
        reject();
    }
}

void CSkinDialog::PaintCaption(QPainter& p) {
    p.fillRect(QRect(0, 0, width(), kCaptionHeight), QColor(128, 128, 128));
    p.setFont(ui_.Font(10));
    p.setPen(Qt::black);
    p.drawText(QRect(5, 0, 195, 100), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
               windowTitle());
}

void CSkinDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    PaintCaption(p);
}

void CSkinDialog::resizeEvent(QResizeEvent* event) {
    if (closeButton_ != nullptr) {
        // Keeps the close button 20 pixels from the right edge at any width.
        closeButton_->move(width() - 20, 4);
    }
    QDialog::resizeEvent(event);
}

void CSkinDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Press decides from the caption band whether a drag starts; the base handler runs either
        // way.
        dragger_.Press(this, event->position().toPoint(), event->globalPosition().toPoint());
    }
    QDialog::mousePressEvent(event);
}

void CSkinDialog::mouseMoveEvent(QMouseEvent* event) {
    // Every move is forwarded; moveAllowed_ lets the owner keep the window in place while the
    // button is down.
    dragger_.Move(this, event->globalPosition().toPoint(), moveAllowed_);
    QDialog::mouseMoveEvent(event);
}

void CSkinDialog::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragger_.Release();
    }
    QDialog::mouseReleaseEvent(event);
}

} // namespace kestrel
