/*
 * Runs the mask-selection dialog. edits_ holds the regions drawn in the preview widget, and job_
 * renders pictures from the main file into that widget. The dialog copies edits_ into regions_
 * each time the widget posts UM_CONVERT_REGIONS and again when the preview ends. Overlay choices
 * are read from the settings in the constructor and written back only on OK. The preview starts
 * when the dialog is shown and is not already running, and stops in done() and in the destructor;
 * each stop takes a final copy of the regions, so regions() is current once the modal run returns.
 */
#include "tools/CConvertDlg.h"

#include "shell/AppMessage.h"
#include "skin/CSkinCheckButton.h"
#include "skin/CSkinTextButton.h"
#include "skin/UiResources.h"
#include "tools/CConvertMovieStatic.h"
#include "tools/ConvertPreview.h"
#include "tools/OverlayAtlas.h"

#include <playcore/Settings.h>
#include <playcore/UiText.h>
#include <player/MovieConverter.h>

#include <QPainter>

namespace kestrel {

namespace {

// Ids into the UI text table read through ui.Text.
constexpr int kTextCaption = 171;
constexpr int kTextRemoveLast = 172;
constexpr int kTextRemoveAll = 173;
constexpr int kTextRemoveSound = 174;
constexpr int kTextOk = 193;
constexpr int kTextCancel = 194;

// The stored overlay setting.
constexpr char kOverlayOff[] = "0";
// Stored values: "1" is time and speed, "2" adds G. Any other stored string, including an empty
// one, leaves both off.
constexpr char kOverlayTimeSpeed[] = "1";
constexpr char kOverlayWithG[] = "2";

} // namespace

// edits_ is given the preview width and the conversion width. It is declared before job_, so it is
// built first and can be handed to ConvertPreview in the next initialiser.
CConvertDlg::CConvertDlg(QWidget* mainWindow, const UiResources& ui, const std::string& mainPath)
    : CSkinDialog(mainWindow, ui), mainWindow_(mainWindow), mainPath_(mainPath),
      edits_(kPreviewRect.width(), player::kConvertWidth),
      job_(std::make_unique<ConvertPreview>(edits_, kPreviewRect.size())) {
    setWindowTitle(ui.Text(kTextCaption));
    setFixedSize(kSize);
    setModal(true);

    preview_ = new CConvertMovieStatic(this, edits_);
    preview_->setGeometry(kPreviewRect);

    auto textButton = [&](int id, int textId, QRect r) {
        auto* b = new CSkinTextButton(this, id, ui.Text(textId), r.size());
        b->setGeometry(r);
        b->setFont(ui.Font(10));
        RouteCommand(b);
        return b;
    };
    // (left, top, right, bottom) 460, 550, 560, 580 and 600, 550, 700, 580.
    removeLast_ = textButton(kRemoveLastId, kTextRemoveLast, QRect(460, 550, 100, 30));
    removeAll_ = textButton(kRemoveAllId, kTextRemoveAll, QRect(600, 550, 100, 30));
    // Both remove buttons stay disabled until RefreshRegions sees a region.
    removeLast_->setEnabled(false);
    removeAll_->setEnabled(false);
    cancel_ = textButton(kCancelId, kTextCancel, QRect(740, 550, 100, 30));
    ok_ = textButton(kOkId, kTextOk, QRect(880, 550, 100, 30));

    // (41, 560, 281, 600).
    removeSoundBox_ =
        new CSkinCheckButton(this, kRemoveSoundId, QSize(240, 40), ui.Text(kTextRemoveSound));
    removeSoundBox_->setGeometry(41, 560, 240, 40);
    removeSoundBox_->setFont(ui.Font(10));
    RouteCommand(removeSoundBox_);

    // The overlay's boxes in the free space: above the sound box, below the
    // preview, and right of the sound box, left of the buttons.
    overlayBox_ = new CSkinCheckButton(this, kOverlayId, QSize(240, 36),
                                       ui.Text(playcore::kUiTextOverlayTimeSpeed));
    overlayBox_->setGeometry(41, 522, 240, 36);
    overlayBox_->setFont(ui.Font(10));
    RouteCommand(overlayBox_);
    overlayGBox_ =
        new CSkinCheckButton(this, kOverlayGId, QSize(170, 40), ui.Text(playcore::kUiTextOverlayG));
    overlayGBox_->setGeometry(285, 560, 170, 40);
    overlayGBox_->setFont(ui.Font(10));
    RouteCommand(overlayGBox_);
    const std::string stored =
        ui.settings().Read(playcore::settings::kConvert, playcore::settings::kOverlay);
    // Trace: "2" sets both flags, "1" sets timeSpeed only, and anything else sets neither.
    overlay_.timeSpeed = stored == kOverlayTimeSpeed || stored == kOverlayWithG;
    overlay_.g = stored == kOverlayWithG;
    // The glyphs in the program's font, once for the dialog's preview and
    // the conversion that follows it.
    atlas_ = RenderOverlayAtlas(ui.Font(12));
    RefreshOverlay();
}

void CConvertDlg::RefreshOverlay() {
    overlayBox_->SetHeld(overlay_.timeSpeed);
    overlayGBox_->SetHeld(overlay_.g);
    // The G box is disabled without time and speed, which matches OnCommand forcing g to false in
    // that case.
    overlayGBox_->setEnabled(overlay_.timeSpeed);
    job_->SetOverlay(overlay_, atlas_);
    update();
}

CConvertDlg::~CConvertDlg() {
    // Stopping here takes the job down before the members go, so no picture arrives at preview_
    // after that.
    EndPreview();
}

int CConvertDlg::RunModal() {
    CentreOver(mainWindow_);
    return exec();
}

void CConvertDlg::showEvent(QShowEvent* e) {
    CSkinDialog::showEvent(e);
    // Guards against restarting a running preview when the dialog is shown again.
    if (!job_->running()) {
        CConvertMovieStatic* target = preview_;
        job_->Start(mainPath_, preview_,
                    [target](const QImage& image) { target->ShowPicture(image); });
    }
}

void CConvertDlg::EndPreview() {
    job_->Stop();
    regions_ = edits_.Regions();
}

void CConvertDlg::done(int result) {
    // Ending the preview before the base done() leaves regions_ final by the time exec() returns.
    EndPreview();
    CSkinDialog::done(result);
}

void CConvertDlg::RefreshRegions() {
    regions_ = edits_.Regions();
    const bool any = !regions_.empty();
    removeLast_->setEnabled(any);
    removeAll_->setEnabled(any);
}

void CConvertDlg::OnCommand(int commandId) {
    switch (commandId) {
    case kRemoveLastId:
        edits_.RemoveLast();
        RefreshRegions();
        break;
    case kRemoveAllId:
        edits_.RemoveAll();
        RefreshRegions();
        break;
    case kRemoveSoundId:
        removeSound_ = !removeSound_;
        removeSoundBox_->SetHeld(removeSound_);
        update();
        break;
    case kOverlayId:
        overlay_.timeSpeed = !overlay_.timeSpeed;
        // Turning time and speed off also clears g, so g is never set alone.
        overlay_.g = overlay_.g && overlay_.timeSpeed;
        RefreshOverlay();
        break;
    case kOverlayGId:
        // g flips only while timeSpeed is on; otherwise it is forced false.
        overlay_.g = overlay_.timeSpeed && !overlay_.g;
        RefreshOverlay();
        break;
    case kOkId:
        // Writes only on OK, so Cancel leaves the stored overlay setting unchanged.
        ui().settings().Write(playcore::settings::kConvert, playcore::settings::kOverlay,
                              !overlay_.timeSpeed ? kOverlayOff
                              : overlay_.g        ? kOverlayWithG
                                                  : kOverlayTimeSpeed);
        done(1);
        break;
    case kCancelId:
        done(2);
        break;
    default:
        CSkinDialog::OnCommand(commandId);
        break;
    }
}

bool CConvertDlg::event(QEvent* e) {
    // The preview widget posts this message after every release, and the dialog consumes it here.
    if (const AppMessage* m = AsAppMessage(e); m != nullptr && m->id() == UM_CONVERT_REGIONS) {
        RefreshRegions();
        return true;
    }
    return CSkinDialog::event(e);
}

void CConvertDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QColor(207, 207, 207));
    p.setBrush(QColor(170, 170, 170));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    PaintCaption(p);
}

} // namespace kestrel
