/*
 * Implements one camera's movie view as a Qt widget standing between the camera's player context,
 * the mouse logic and the main window. Mouse input, whether it reaches the view directly or is
 * forwarded from the video window by the event filter, goes to MovieMouseLogic, which calls back
 * through the private MouseActions overrides to run timers, set the cursor, zoom, open full screen
 * and start the inertia thread. Player events posted to the view or its video window become owner
 * calls in HandlePlayerMessage. Until SetCamera runs, port_ and moment_ are null, so the
 * camera-dependent calls return early or skip the camera.
 */
#include "views/CMovieStatic.h"

#include "shell/AppMessage.h"
#include "skin/SkinArt.h"
#include "skin/UiResources.h"
#include "views/CameraPort.h"
#include "views/MovieViewOwner.h"

#include <player/PlayerMessages.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

namespace kestrel {

// The Qt double-click interval is passed to the mouse logic. The inertia worker starts out bound
// to no camera, so a Resume before SetCamera ends its run loop at once.
CMovieStatic::CMovieStatic(QWidget* parent, const UiResources& ui, MovieViewOwner* owner,
                           int camera)
    : QWidget(parent), ui_(ui), owner_(owner), camera_(camera),
      logic_(*this, QApplication::doubleClickInterval()), magnifier_(SkinArt::MagnifierCursor()) {
    // Moves also arrive with no button pressed; the mouse logic only records their point.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The lambda reads the atomic display mode because the inertia thread calls it at each step,
    // outside the GUI thread.
    inertia_.Bind(nullptr, nullptr, [this] { return displayMode_.load(); });
}

CMovieStatic::~CMovieStatic() {
    // Joins the inertia thread before the members it reaches go away: the bound record and the
    // lambda that captures this.
    inertia_.Stop();
}

void CMovieStatic::SetCamera(CameraPort* camera, player::CMoment* moment) {
    port_ = camera;
    moment_ = moment;
    logic_.SetCamera(camera, moment);
    // Bind takes the worker's mutex, so a running fling picks up the new camera and record at its
    // next step.
    inertia_.Bind(camera, moment, [this] { return displayMode_.load(); });
    RefreshViewParameters();
}

void CMovieStatic::RefreshViewParameters() {
    if (port_ != nullptr) {
        // With no owner the keep-aspect flag is true; ApplyZoom uses the same rule.
        const bool keepAspect = owner_ == nullptr || owner_->KeepAspect();
        port_->RefreshViewParameters(displayMode_, width(), height(), keepAspect);
    }
}

void CMovieStatic::SetVideoWindow(QWidget* video) {
    if (video_ != nullptr) {
        // The old window stops forwarding its input and player events here before it is replaced.
        video_->removeEventFilter(this);
    }
    video_ = video;
    if (video_ != nullptr) {
        // As a child of the view, the video window moves with the view and is clipped to it; the
        // geometry then makes it fill the view.
        video_->setParent(this);
        video_->setGeometry(rect());
        video_->setMouseTracking(true);
        video_->installEventFilter(this);
        // The video window only covers the view while its camera holds a
        // movie; otherwise the idle picture and the no-data text show.
        video_->setVisible(holdsMovie_);
    }
}

void CMovieStatic::SetDisplayMode(int mode) {
    displayMode_ = mode;
    // The mouse logic gets the mode even without a movie, so its drag and fling rules follow it;
    // only a camera holding a movie is told.
    logic_.SetDisplayMode(mode);
    if (port_ == nullptr || !port_->HoldsMovie()) {
        return;
    }
    port_->SetDisplayMode(mode);
    RefreshViewParameters();
    // Playing, the next picture shows the new mode; a still one is drawn again.
    if (port_->PlayState() != player::PlayState::Playing) {
        port_->Repaint();
    }
}

void CMovieStatic::SetHoldsMovie(bool holds, bool otherHolds) {
    // These two flags decide in paintEvent between the video, the idle picture and the no-movie
    // text.
    holdsMovie_ = holds;
    otherHoldsMovie_ = otherHolds;
    if (video_ != nullptr) {
        video_->setVisible(holds);
    }
    update();
}

void CMovieStatic::SetCovered(bool covered) {
    covered_ = covered;
    update();
}

void CMovieStatic::SetInputEnabled(bool enabled) {
    inputEnabled_ = enabled;
    logic_.SetInputEnabled(enabled);
}

void CMovieStatic::SetSunken(bool sunken) {
    sunken_ = sunken;
    update();
}

void CMovieStatic::SetEnlarge(bool on) {
    enlarge_ = on;
    ApplyCursor();
}

void CMovieStatic::ApplyZoom(float zoom, QPoint point, bool fullScreen) {
    if (port_ == nullptr || moment_ == nullptr) {
        return;
    }
    // Example: a click at (320, 180) in a 640x360 view with zoom 2 sends those numbers with the
    // current mode and keep-aspect flag; zoom_ takes 2 after the camera's call, and EndDrag makes
    // the next drag start from the zoomed view.
    ZoomRequest r;
    r.displayMode = displayMode_;
    r.clientWidth = width();
    r.clientHeight = height();
    r.clickX = point.x();
    r.clickY = point.y();
    r.zoom = zoom;
    r.fullScreen = fullScreen;
    r.keepAspect = owner_ == nullptr || owner_->KeepAspect();
    port_->ApplyZoom(r, *moment_);
    zoom_ = zoom;
    port_->EndDrag();
    // A step about the view's centre turns nothing, which draws nothing new:
    // a still picture is drawn again at the new zoom.
    if (port_->HoldsMovie() && port_->PlayState() != player::PlayState::Playing) {
        port_->Repaint();
    }
}

void CMovieStatic::ResetDrag() {
    logic_.ResetDrag();
}

QString CMovieStatic::NoMovieText() const {
    // Camera 0 takes one text id, and any other camera number takes the other.
    return ui_.Text(camera_ == 0 ? 195 : 196);
}

void CMovieStatic::ApplyCursor() {
    // The enlarge state wins over the hand, so a drag in the enlarge state still shows the
    // magnifier. The video window, which covers the whole view, is given the same cursor.
    if (enlarge_) {
        setCursor(magnifier_);
    } else if (hand_) {
        setCursor(Qt::OpenHandCursor);
    } else {
        unsetCursor();
    }
    if (video_ != nullptr) {
        video_->setCursor(cursor());
    }
}

bool CMovieStatic::HandlePlayerMessage(const QEvent& e) {
    // Returns true only for the player's messages, which are then consumed. The step messages
    // count as handled only when the event is a PlayerEvent that carries lParam; a bare event of
    // that type falls through to Qt. Paused is consumed with no action.
    const int type = static_cast<int>(e.type());
    switch (type) {
    case UM_STEP_FRAME:
    case UM_STEP_END:
        if (const auto* m = dynamic_cast<const player::PlayerEvent*>(&e)) {
            if (owner_ != nullptr) {
                owner_->OnPlayerStep(type, m->lParam());
            }
            return true;
        }
        return false;
    case UM_PLAYER_END:
        if (owner_ != nullptr) {
            owner_->OnViewEnd(camera_);
        }
        return true;
    case UM_PLAYER_READY:
        if (owner_ != nullptr) {
            owner_->OnViewReady(camera_);
        }
        return true;
    case UM_PLAYER_PAUSED:
        return true;
    default:
        break;
    }
    return false;
}

bool CMovieStatic::event(QEvent* e) {
    if (HandlePlayerMessage(*e)) {
        return true;
    }
    return QWidget::event(e);
}

bool CMovieStatic::eventFilter(QObject* watched, QEvent* e) {
    // Only the video window's events are handled here; player events posted to it are treated as
    // if they had been posted to the view.
    if (watched != video_) {
        return QWidget::eventFilter(watched, e);
    }
    if (HandlePlayerMessage(*e)) {
        return true;
    }
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
    case QEvent::Wheel:
        // The video window's input belongs to the view; coordinates coincide
        // because the video window fills it.
        QApplication::sendEvent(this, e);
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, e);
}

void CMovieStatic::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect area = rect();
    bool idle = true;
    // While playing, the presenter draws. Stopped or paused, the camera repaints its still
    // picture: always for camera 1, but for camera 0 only when GL is available. A covered view, a
    // view with no movie or one with no camera falls back to the idle picture.
    if (!covered_ && holdsMovie_ && port_ != nullptr) {
        if (port_->PlayState() == player::PlayState::Playing) {
            idle = false; // the presenter draws
        } else if (camera_ == 1 || glAvailable_) {
            port_->Repaint();
            idle = false;
        }
    }
    // The idle picture is painted whenever nothing else draws and whenever there is no video
    // window.
    if (idle || video_ == nullptr) {
        SkinArt::PaintIdleBackground(p, area);
    }
    // The text shows only while this camera has no movie and the other camera has one.
    if (!covered_ && !holdsMovie_ && otherHoldsMovie_) {
        p.setFont(ui_.Font(13));
        p.setPen(QColor(230, 232, 236));
        p.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, NoMovieText());
    }
    // The dark top and left edges with the lighter bottom and right edges make the view look
    // sunken.
    if (sunken_) {
        p.setPen(QColor(18, 20, 24));
        p.drawLine(area.topLeft(), area.topRight());
        p.drawLine(area.topLeft(), area.bottomLeft());
        p.setPen(QColor(96, 102, 114));
        p.drawLine(area.bottomLeft(), area.bottomRight());
        p.drawLine(area.topRight(), area.bottomRight());
    }
}

void CMovieStatic::resizeEvent(QResizeEvent* event) {
    // The cameras take the new proportions before the video window draws at
    // its new size.
    RefreshViewParameters();
    if (video_ != nullptr) {
        video_->setGeometry(rect());
    }
    QWidget::resizeEvent(event);
}

void CMovieStatic::mousePressEvent(QMouseEvent* event) {
    // Only the left button reaches the mouse logic. The event timestamp, in milliseconds, feeds
    // the held-still check made on release.
    if (event->button() == Qt::LeftButton) {
        logic_.Press(event->position().toPoint(), static_cast<qint64>(event->timestamp()));
    }
}

void CMovieStatic::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        logic_.Release(event->position().toPoint(), static_cast<qint64>(event->timestamp()));
    }
}

void CMovieStatic::mouseMoveEvent(QMouseEvent* event) {
    // Every move is passed on, because the logic needs the last point even with no button down.
    logic_.Move(event->position().toPoint(), static_cast<qint64>(event->timestamp()));
}

void CMovieStatic::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        logic_.DoubleClick();
    }
}

void CMovieStatic::contextMenuEvent(QContextMenuEvent* event) {
    if (owner_ != nullptr) {
        // The owner builds and shows the menu, and learns which camera's view was clicked.
        owner_->OnViewMenu(event->globalPos(), camera_);
    }
}

void CMovieStatic::wheelEvent(QWheelEvent* event) {
    // The wheel does nothing in a movie view.
    event->accept();
}

void CMovieStatic::timerEvent(QTimerEvent* event) {
    // Maps Qt's timer id back to the mouse logic's own id; a timer id not in the map goes to
    // QWidget.
    for (auto& [id, timer] : timers_) {
        if (timer.timerId() == event->timerId()) {
            logic_.TimerFired(id);
            return;
        }
    }
    QWidget::timerEvent(event);
}

void CMovieStatic::StartTimer(int id, int milliseconds) {
    // operator[] creates the timer on first use, and starting a QBasicTimer that is already
    // running restarts it with the new period.
    timers_[id].start(milliseconds, this);
}

void CMovieStatic::KillTimer(int id) {
    // An id that was never started is ignored and adds no entry to the map.
    auto it = timers_.find(id);
    if (it != timers_.end()) {
        it->second.stop();
    }
}

void CMovieStatic::ShowHandCursor(bool hand) {
    hand_ = hand;
    ApplyCursor();
}

void CMovieStatic::Capture(bool capture) {
    // Qt keeps the mouse with the pressed widget until the release; only an
    // explicit release of a grab made elsewhere is needed.
    if (!capture && QWidget::mouseGrabber() == this) {
        releaseMouse();
    }
}

void CMovieStatic::ClickZoom(QPoint point) {
    if (owner_ != nullptr) {
        owner_->OnViewZoom(camera_, point);
    }
}

void CMovieStatic::DoubleClickRoutine() {
    if (owner_ != nullptr) {
        owner_->OnViewDoubleClick(camera_);
    }
}

void CMovieStatic::ResumeInertia() {
    inertia_.Resume();
}

} // namespace kestrel
