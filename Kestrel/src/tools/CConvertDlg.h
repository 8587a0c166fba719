// The mask-selection dialog of the upload conversion (1009 x 600): a looping
// preview of the recording's main file as the conversion will treat it (top
// third black, regions framed in red), region editing in the preview, "一つ戻る"
// and "全て削除" (enabled while there is a region), the "音声の除去" check box,
// the overlay's check boxes "日時・速度を表示" and "G値も表示" (the second
// only with the first; both remembered in the settings, and the preview
// shows the overlay as the copy will carry it), OK and Cancel. After a modal
// run the caller reads regions() (output pixels of 1920 x 960),
// removeSound(), overlay() and overlayAtlas().
#pragma once

#include "skin/CSkinDialog.h"

#include <player/ConvertOverlay.h>
#include <player/MaskRegions.h>

#include <memory>
#include <string>
#include <vector>

namespace kestrel {

class CConvertMovieStatic;
class CSkinCheckButton;
class CSkinTextButton;
class ConvertPreview;

// The preview window's report that the region list changed (WM_APP + 0x641).
constexpr int UM_CONVERT_REGIONS = 0x8000 + 0x641;

class CConvertDlg : public CSkinDialog {
    Q_OBJECT
public:
    static constexpr int kRemoveLastId = 34;
    static constexpr int kRemoveAllId = 33;
    static constexpr int kRemoveSoundId = 34469;
    static constexpr int kOverlayId = 34470;
    static constexpr int kOverlayGId = 34471;
    static constexpr int kOkId = 1;
    static constexpr int kCancelId = 2;
    static constexpr QSize kSize{1009, 600};
    static constexpr QRect kPreviewRect{1, 20, 1000, 500};

    // `mainPath`: the recording's main-camera file.
    CConvertDlg(QWidget* mainWindow, const UiResources& ui, const std::string& mainPath);
    ~CConvertDlg() override;

    // Modal run centred over the main window: 1 OK, 2 Cancel.
    int RunModal();

    const std::vector<player::MaskRect>& regions() const { return regions_; }
    bool removeSound() const { return removeSound_; }
    const player::OverlayOptions& overlay() const { return overlay_; }
    // The overlay's glyphs in the program's font.
    std::shared_ptr<const player::GlyphAtlas> overlayAtlas() const { return atlas_; }

    // For tests.
    CConvertMovieStatic* preview() const { return preview_; }
    CSkinTextButton* removeLastButton() const { return removeLast_; }
    CSkinTextButton* removeAllButton() const { return removeAll_; }
    CSkinCheckButton* removeSoundBox() const { return removeSoundBox_; }
    CSkinCheckButton* overlayBox() const { return overlayBox_; }
    CSkinCheckButton* overlayGBox() const { return overlayGBox_; }
    CSkinTextButton* okButton() const { return ok_; }
    CSkinTextButton* cancelButton() const { return cancel_; }
    const ConvertPreview& previewJob() const { return *job_; }

protected:
    void OnCommand(int commandId) override;
    bool event(QEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void done(int result) override;

private:
    void RefreshRegions();
    // The boxes' states from overlay_, handed on to the preview.
    void RefreshOverlay();
    void EndPreview();

    QWidget* mainWindow_;
    std::string mainPath_;
    player::MaskRegions edits_;
    std::unique_ptr<ConvertPreview> job_;
    std::vector<player::MaskRect> regions_;
    bool removeSound_ = false;
    player::OverlayOptions overlay_;
    std::shared_ptr<const player::GlyphAtlas> atlas_;
    CConvertMovieStatic* preview_ = nullptr;
    CSkinTextButton* removeLast_ = nullptr;
    CSkinTextButton* removeAll_ = nullptr;
    CSkinCheckButton* removeSoundBox_ = nullptr;
    CSkinCheckButton* overlayBox_ = nullptr;
    CSkinCheckButton* overlayGBox_ = nullptr;
    CSkinTextButton* ok_ = nullptr;
    CSkinTextButton* cancel_ = nullptr;
};

} // namespace kestrel
