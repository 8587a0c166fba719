// The main window's own Qt events: its posted messages routed to the part
// that handles each, its painting, the drag of the frameless window by its
// background, and the keys and window-state changes it answers itself.
#include "shell/CKestrelDlg.h"

#include "playback/PlaybackCoordinator.h"
#include "shell/AppMessage.h"
#include "shell/KestrelCommands.h"
#include "skin/SkinArt.h"
#include "tools/FileToolFrame.h"
#include "tools/FileTools.h"
#include "views/CameraPort.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace kestrel {

bool CKestrelDlg::event(QEvent* e) {
    if (const AppMessage* m = AsAppMessage(e)) {
        if (m->id() == UM_DEFERRED_START) {
            DeferredStart();
            return true;
        }
        // The running tool's progress and end go to the tool frame.
        if (m->id() == UM_PROGRESS) {
            tools_->OnProgress(m->wParam(), m->lParam());
            return true;
        }
        if (m->id() == UM_TOOL_DONE) {
            tools_->OnToolDone();
            return true;
        }
        if ((commands_ && (commands_->OnMessage(*m) || fileTools_->OnMessage(*m))) ||
            playback_->OnMessage(*m)) {
            return true;
        }
    }
    return QWidget::event(e);
}

void CKestrelDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (state_.fullScreen) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    SkinArt::PaintMainBackground(p, rect());
    if (children_.created()) {
        const LayoutGeometry g = layouter_.CurrentGeometry();
        for (const Placement* area : {&g.graph, &g.infoPanel, &g.fileManager, &g.controller}) {
            if (area->visible) {
                SkinArt::PaintFrame(p, area->rect);
            }
        }
        SkinArt::PaintFrame(p, g.blackBands.empty() ? g.view : g.video);
        for (const QRect& band : g.blackBands) {
            p.fillRect(band, Qt::black);
        }
    }
    p.setFont(ui_.Font(10));
    p.setPen(Qt::white);
    p.drawText(QRect(QPoint(11, 4), QPoint(399, 29)),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QStringLiteral("BrivonaS"));
}

void CKestrelDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !state_.fullScreen && !waitState() && !toolRunning()) {
        dragger_.Press(this, event->position().toPoint(), event->globalPosition().toPoint());
    }
}

void CKestrelDlg::mouseMoveEvent(QMouseEvent* event) {
    const bool allowed = !waitState() && !toolRunning() && !state_.fullScreen;
    dragger_.Move(this, event->globalPosition().toPoint(), allowed);
}

void CKestrelDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && dragger_.dragging()) {
        dragger_.Release();
    }
}

void CKestrelDlg::mouseDoubleClickEvent(QMouseEvent* event) {
    // In full screen the black bands around a panorama leave full screen too.
    if (event->button() == Qt::LeftButton && state_.fullScreen) {
        OnViewDoubleClick(state_.shownCamera);
    }
}

void CKestrelDlg::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (state_.started && !state_.fullScreen) {
        layouter_.PlaceMapWindow(false);
    }
}

void CKestrelDlg::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && children_.created()) {
        layouter_.RefreshMapWindow();
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        if ((change->oldState() & Qt::WindowMinimized) && !isMinimized()) {
            // Restored: both cameras take their stored zoom and pan again.
            cameraPort(0).ReapplyZoom();
            cameraPort(1).ReapplyZoom();
        }
    }
}

void CKestrelDlg::closeEvent(QCloseEvent* event) {
    ShutDown();
    QWidget::closeEvent(event);
}

void CKestrelDlg::keyPressEvent(QKeyEvent* event) {
    // Enter and Escape never close the main window; its other keys are the
    // shortcuts of KeyboardShortcuts, which act before a key reaches here.
    // Escape leaves full screen, as a double click on the picture does.
    if (event->key() == Qt::Key_Escape && !event->isAutoRepeat() && state_.fullScreen) {
        OnViewDoubleClick(state_.shownCamera);
    }
    event->accept();
}

void CKestrelDlg::timerEvent(QTimerEvent* event) {
    QWidget::timerEvent(event);
}

} // namespace kestrel
