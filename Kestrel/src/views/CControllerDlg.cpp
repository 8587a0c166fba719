/*
 * Builds the five pad buttons and routes their hold messages to a PadWorker that turns the bound
 * camera's view. Buttons post press and release events. event() translates them into the worker's
 * held button, and only while nothing else is held. Display mode changes enable buttons and drop
 * any hold outside sphere and panorama modes. Buttons are positioned lazily on the first paint or
 * on any resize.
 */
#include "views/CControllerDlg.h"

#include "shell/AppMessage.h"
#include "skin/CSkinButton.h"
#include "skin/SkinArt.h"
#include "skin/UiResources.h"
#include "views/CameraPort.h"
#include "views/PadPlacement.h"

#include <player/DisplayMode.h>

#include <QPainter>

namespace kestrel {

namespace {

struct PadButtonSpec {
    int id;
    int bitmap;
    int tipTextId;
};

// The order here sets each button's slot in buttons_. The third field is the tooltip's text id.
constexpr std::array<PadButtonSpec, 5> kPadButtons{{
    {PadUp, BmpPadUp, 156},
    {PadLeft, BmpPadLeft, 159},
    {PadRight, BmpPadRight, 158},
    {PadDown, BmpPadDown, 157},
    {PadReset, BmpPadReset, 160},
}};

} // namespace

CControllerDlg::CControllerDlg(QWidget* parent, const UiResources& ui) : QWidget(parent) {
    resize(140, 120);
    for (size_t i = 0; i < kPadButtons.size(); ++i) {
        const PadButtonSpec& entry = kPadButtons[i];
        auto* b = new CSkinButton(this, entry.id, QSize(32, 32), entry.bitmap);
        b->SetHoldNotify(true, entry.id);
        b->SetTexts(ui.Text(entry.tipTextId));
        buttons_[i] = b;
    }
    // Mode 0 is the starting mode, so the buttons begin with the enabled state PadButtonEnabled
    // gives for it.
    EnableForDisplayMode(0);
}

CControllerDlg::~CControllerDlg() {
    // The worker thread is stopped before the members it may use are destroyed.
    worker_.Stop();
}

// Returns null for an id that no pad button carries. Every slot is filled in the constructor, so
// the loop never meets a null entry.
CSkinButton* CControllerDlg::button(int id) const {
    for (CSkinButton* b : buttons_) {
        if (b->commandId() == id) {
            return b;
        }
    }
    return nullptr;
}

void CControllerDlg::SetCamera(CameraPort* camera, player::CMoment* moment) {
    camera_ = camera;
    moment_ = moment;
    worker_.Bind(camera, moment);
}

void CControllerDlg::EnableForDisplayMode(int mode) {
    displayMode_ = mode;
    for (CSkinButton* b : buttons_) {
        b->setEnabled(PadButtonEnabled(b->commandId(), mode));
    }
    // Outside sphere and panorama modes, any held direction is dropped, so the worker stops
    // turning a view that no longer takes it.
    if (mode != player::ModeSphere && mode != player::ModePanorama) {
        worker_.SetHeld(0);
    }
    update();
}

void CControllerDlg::ResetView() {
    if (camera_ != nullptr && moment_ != nullptr) {
        PadWorker::ResetView(*camera_, *moment_);
    }
}

void CControllerDlg::SetButtonsVisible(bool visible) {
    for (CSkinButton* b : buttons_) {
        b->setVisible(visible);
    }
}

bool CControllerDlg::event(QEvent* e) {
    const int type = static_cast<int>(e->type());
    if (type == UM_PAD_PRESS || type == UM_PAD_RELEASE) {
        const auto* m = AsAppMessage(e);
        if (m == nullptr) {
            return true;
        }
        if (type == UM_PAD_PRESS) {
            // A second press while a button is held, or with no worker thread, is ignored. Before
            // the hold starts, any mouse drag record and camera drag is cleared, so the two do not
            // move the view together.
            if (worker_.held() == 0 && worker_.exists()) {
                if (moment_ != nullptr) {
                    moment_->Clear();
                }
                if (camera_ != nullptr) {
                    camera_->EndDrag();
                }
                worker_.SetHeld(static_cast<int>(m->lParam()));
            }
        } else {
            // A release always clears the hold, whichever button sent it, and ends any drag.
            worker_.SetHeld(0);
            if (moment_ != nullptr) {
                moment_->Clear();
            }
            if (camera_ != nullptr) {
                camera_->EndDrag();
            }
        }
        return true;
    }
    return QWidget::event(e);
}

// Positions come from the pad's current size. Ids without a button are skipped.
void CControllerDlg::PlaceButtons() {
    for (const PadButtonPlace& place : PadButtonPlaces(width(), height())) {
        if (CSkinButton* b = button(place.id)) {
            b->move(place.topLeft);
        }
    }
    placed_ = true;
}

void CControllerDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    SkinArt::PaintPadBackground(p, rect());
    // The first paint places the buttons when no resize has happened yet.
    if (!placed_) {
        PlaceButtons();
    }
}

void CControllerDlg::resizeEvent(QResizeEvent* event) {
    // The pad's size is fixed by the layouts; place the buttons for it.
    PlaceButtons();
    QWidget::resizeEvent(event);
}

} // namespace kestrel
