// The clip dialog (400 x 270): the seconds kept before and after the current
// position, each stepped by whole seconds with "−" and "＋", the start and
// end times of day of the resulting range (and a note when the range is cut
// at the recording's end or runs on into the next one), the cameras (main, rear, both; a camera
// without a file cannot be chosen), the output folder with "参照" for the folder prompt, OK and
// Cancel. The choices live in a ClipChoice the caller reads after a modal run that ended with OK
// (1).
#pragma once

#include "skin/CSkinDialog.h"
#include "tools/ClipChoice.h"

#include <array>
#include <string>

class QLabel;

namespace kestrel {

class CSkinCheckButton;
class CSkinTextButton;

class CClipDlg : public CSkinDialog {
    Q_OBJECT
public:
    static constexpr int kOkId = 1;
    static constexpr int kCancelId = 2;
    static constexpr int kBeforeLessId = 1101;
    static constexpr int kBeforeMoreId = 1102;
    static constexpr int kAfterLessId = 1103;
    static constexpr int kAfterMoreId = 1104;
    static constexpr int kMainId = 1105;
    static constexpr int kRearId = 1106;
    static constexpr int kBothId = 1107;
    static constexpr int kBrowseId = 1108;
    static constexpr int kCloseId = 1109;
    static constexpr QSize kSize{400, 270};

    // `folder`: where the clip goes unless the user picks another ("" for
    // none yet: OK then asks).
    CClipDlg(QWidget* mainWindow, const UiResources& ui, const ClipChoice& choice,
             const std::string& folder);

    // Modal run centred over the main window: 1 OK, 2 Cancel.
    int RunModal();

    const ClipChoice& choice() const { return choice_; }
    const std::string& folder() const { return folder_; }

    // For tests.
    CSkinTextButton* button(int id) const;
    CSkinCheckButton* cameraButton(playcore::JoinMode mode) const;
    QLabel* beforeValue() const { return beforeValue_; }
    QLabel* afterValue() const { return afterValue_; }
    QLabel* startTime() const { return startTime_; }
    QLabel* endTime() const { return endTime_; }
    QLabel* endNote() const { return endNote_; }
    QLabel* folderLabel() const { return folderLabel_; }

protected:
    void OnCommand(int commandId) override;
    void paintEvent(QPaintEvent*) override;

private:
    void Refresh();
    void Browse();

    QWidget* mainWindow_;
    ClipChoice choice_;
    std::string folder_;
    std::array<CSkinTextButton*, 4> steps_{};
    std::array<CSkinCheckButton*, 3> cameras_{};
    CSkinTextButton* browse_ = nullptr;
    CSkinTextButton* ok_ = nullptr;
    CSkinTextButton* cancel_ = nullptr;
    QLabel* beforeValue_ = nullptr;
    QLabel* afterValue_ = nullptr;
    QLabel* startTime_ = nullptr;
    QLabel* endTime_ = nullptr;
    QLabel* endNote_ = nullptr;
    QLabel* folderLabel_ = nullptr;
};

} // namespace kestrel
