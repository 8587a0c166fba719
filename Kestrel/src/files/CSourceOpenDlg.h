// The source dialog: SD card (one of the mounted removable media), folder or
// file, as one group of three options. OK is enabled by the option chosen:
// with the SD card only when a drive is selected, with folder or file while
// its edit holds text. OK refuses a path that cannot be a source (a folder
// that is not a readable folder, a file that is not a readable recording)
// with a message and stores nothing; otherwise it stores the choice
// (SOURCE/SELECT and SOURCE/<key>) and ends the dialog; the caller takes
// kind() and path().
#pragma once

#include "skin/CSkinDialog.h"

#include <playcore/RemovableDrives.h>
#include <playcore/SourceKind.h>
#include <playcore/StartupSource.h>

#include <array>
#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace kestrel {

class CSkinCheckButton;

class CSourceOpenDlg : public CSkinDialog {
    Q_OBJECT
public:
    enum ControlId : int {
        IdSdOption = 39000,
        IdFolderOption = 39001,
        IdFileOption = 39002,
        IdFolderBrowse = 39003,
        IdFileBrowse = 39004,
        IdDriveList = 39100,
        IdFolderEdit = 39200,
        IdFileEdit = 39201,
    };
    static constexpr QSize kSize{540, 250};

    // `drives` are offered in the drive list (the last one selected).
    CSourceOpenDlg(QWidget* parent, const UiResources& ui, const playcore::RemovableDrives& drives);

    // The prompts behind the two "..." buttons; the shared file dialogs
    // unless replaced (tests).
    std::function<std::string()> promptFolder;
    std::function<std::string()> promptFile;

    // Option 0 (none), 1 SD card, 2 folder, 3 file.
    void ChooseOption(playcore::SourceKind kind);
    playcore::SourceKind kind() const { return kind_; }
    // The path of the chosen kind after OK (the drive, the folder or the file).
    const std::string& path() const { return path_; }

    QComboBox* driveList() const { return drives_; }
    QLineEdit* folderEdit() const { return folderEdit_; }
    QLineEdit* fileEdit() const { return fileEdit_; }
    QPushButton* okButton() const { return ok_; }
    CSkinCheckButton* option(playcore::SourceKind kind) const;

protected:
    void OnCommand(int commandId) override;

private:
    void Ok();
    void UpdateOk();

    std::array<CSkinCheckButton*, 3> options_{};
    QComboBox* drives_ = nullptr;
    QLineEdit* folderEdit_ = nullptr;
    QLineEdit* fileEdit_ = nullptr;
    QPushButton* folderBrowse_ = nullptr;
    QPushButton* fileBrowse_ = nullptr;
    QPushButton* ok_ = nullptr;
    playcore::SourceKind kind_ = playcore::SourceKind::None;
    std::string sdFallback_; // SOURCE/SD, the drive text when none is selected
    std::string path_;
};

// The browse command's dialog part: shows the source dialog over `owner` and
// returns the chosen source with one trailing '/' removed; nothing when the
// dialog was cancelled, the path is empty or does not exist.
std::optional<playcore::StartupSource> AskForSource(QWidget* owner, const UiResources& ui);

} // namespace kestrel
