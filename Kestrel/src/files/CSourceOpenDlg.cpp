/*
 * Builds and runs the source-selection dialog: three option buttons for SD card, folder and file,
 * each beside its own input, plus OK. The constructor fills the edits and the initial option from
 * the SOURCE settings. ChooseOption holds the matching button and re-evaluates OK, and the edits
 * and browse buttons feed back into it. Ok checks the chosen path with RefusalOf and only then
 * writes two settings and accepts. AskForSource runs the dialog modally and returns the trimmed
 * path only if it exists.
 */
#include "files/CSourceOpenDlg.h"

#include "files/PromptForFolder.h"
#include "skin/CMsgBox.h"
#include "skin/CMsgDlg.h"
#include "skin/CSkinCheckButton.h"
#include "skin/UiResources.h"

#include <playcore/RecordingNames.h>
#include <playcore/Settings.h>
#include <playcore/StartupSource.h>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace kestrel {

namespace {

using playcore::SourceKind;
namespace keys = playcore::settings;

// Rectangles given by their edges (left, top, right, bottom).
QRect Edges(int l, int t, int r, int b) {
    // QRect(QPoint, QPoint) includes both corners, so subtracting 1 makes r and b exclusive:
    // Edges(30, 50, 150, 76) is 120 x 26, the button size.
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

// Decodes as UTF-8 only for display; ToBytes converts back through QFile::encodeName, the local
// file-name encoding.
QString FromBytes(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string ToBytes(const QString& s) {
    return QFile::encodeName(s).toStdString();
}

// SD card maps to 0, folder to 1 and file to 2; None maps to -1, which matches no button.
int IndexOf(SourceKind kind) {
    return static_cast<int>(kind) - 1;
}

constexpr int kTextNoFolderPath = 98; // the folder path could not be had
constexpr int kTextNoMovieFile = 101; // there are no movie files

// The text that refuses `path` as a source of `kind`, 0 when it may be one: a
// folder (or a card's mount point) must be a folder the user can read, a
// file a readable regular file named as a recording.
int RefusalOf(SourceKind kind, const std::string& path) {
    struct stat st {};
    // An empty path is never passed to stat and counts as not found.
    const bool found = !path.empty() && ::stat(path.c_str(), &st) == 0;
    switch (kind) {
    case SourceKind::Removable:
    case SourceKind::Folder:
        // A folder needs read permission to be listed and execute permission to be entered.
        return found && S_ISDIR(st.st_mode) && ::access(path.c_str(), R_OK | X_OK) == 0
                   ? 0
                   : kTextNoFolderPath;
    case SourceKind::File:
        return found && S_ISREG(st.st_mode) && ::access(path.c_str(), R_OK) == 0 &&
                       playcore::IsRecordingFileName(path)
                   ? 0
                   : kTextNoMovieFile;
    case SourceKind::None:
        break;
    }
    // None is never refused; Ok returns before calling this for None anyway.
    return 0;
}

} // namespace

CSourceOpenDlg::CSourceOpenDlg(QWidget* parent, const UiResources& ui,
                               const playcore::RemovableDrives& drives)
    : CSkinDialog(parent, ui) {
    setObjectName(QStringLiteral("sourceDialog"));
    setWindowTitle(ui.Text(133));
    setFixedSize(kSize);
    setFont(ui.Font(9));
    CreateCloseButton(2);

    // The order matches IndexOf; with rows 50 apart, row 1 spans 100 to 126, the same band as the
    // folder edit.
    const std::array<int, 3> optionIds{IdSdOption, IdFolderOption, IdFileOption};
    const std::array<int, 3> optionTexts{134, 132, 131};
    for (int i = 0; i < 3; ++i) {
        auto* b = new CSkinCheckButton(this, optionIds[static_cast<std::size_t>(i)], QSize(120, 26),
                                       ui.Text(optionTexts[static_cast<std::size_t>(i)]));
        b->setGeometry(Edges(30, 50 + 50 * i, 150, 76 + 50 * i));
        b->setFont(ui.Font(9));
        RouteCommand(b);
        options_[static_cast<std::size_t>(i)] = b;
    }

    drives_ = new QComboBox(this);
    drives_->setGeometry(Edges(150, 50, 450, 76));
    for (const std::string& root : drives.roots) {
        // The item data keeps the root's raw bytes, which Ok stores in place of the displayed
        // text.
        drives_->addItem(FromBytes(root), QByteArray::fromStdString(root));
    }
    drives_->setCurrentIndex(drives.lastIndex);

    folderEdit_ = new QLineEdit(this);
    folderEdit_->setGeometry(Edges(150, 100, 450, 126));
    fileEdit_ = new QLineEdit(this);
    fileEdit_->setGeometry(Edges(150, 150, 450, 176));
    folderBrowse_ = new QPushButton(QStringLiteral("..."), this);
    folderBrowse_->setGeometry(Edges(470, 100, 510, 126));
    fileBrowse_ = new QPushButton(QStringLiteral("..."), this);
    fileBrowse_->setGeometry(Edges(470, 150, 510, 176));
    folderBrowse_->setObjectName(QStringLiteral("folderBrowse"));
    fileBrowse_->setObjectName(QStringLiteral("fileBrowse"));
    ok_ = new QPushButton(ui.Text(193), this);
    ok_->setGeometry(Edges(410, 200, 510, 226));
    ok_->setDefault(true);
    for (QWidget* w : std::initializer_list<QWidget*>{drives_, folderEdit_, fileEdit_,
                                                      folderBrowse_, fileBrowse_, ok_}) {
        w->setFont(ui.Font(9));
    }

    const playcore::SettingsSession& settings = ui.settings();
    folderEdit_->setText(FromBytes(settings.Read(keys::kSource, keys::kFolder)));
    fileEdit_->setText(FromBytes(settings.Read(keys::kSource, keys::kFile)));
    // Ok uses this for the SD card only when the drive list has no current item.
    sdFallback_ = settings.Read(keys::kSource, keys::kSd);

    promptFolder = [this] {
        return PromptForFolder(this, this->ui(), keys::kSource, keys::kFolder,
                               this->ui().Text(104));
    };
    promptFile = [this] { return PromptForMovieFile(this); };

    // activated fires only on a user choice, and choosing a drive selects the SD option.
    connect(drives_, &QComboBox::activated, this, [this] { ChooseOption(SourceKind::Removable); });
    // OK follows what the box of the chosen option holds, typed or pasted.
    connect(folderEdit_, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(fileEdit_, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(folderBrowse_, &QPushButton::clicked, this, [this] { OnCommand(IdFolderBrowse); });
    connect(fileBrowse_, &QPushButton::clicked, this, [this] { OnCommand(IdFileBrowse); });
    connect(ok_, &QPushButton::clicked, this, [this] { Ok(); });

    // A missing, unknown or None stored kind falls back to the SD card.
    const std::optional<SourceKind> stored =
        playcore::SourceKindFromKey(settings.Read(keys::kSource, keys::kSelect));
    ChooseOption(stored && *stored != SourceKind::None ? *stored : SourceKind::Removable);
    CentreOver(parent);
}

CSkinCheckButton* CSourceOpenDlg::option(SourceKind kind) const {
    const int i = IndexOf(kind);
    return i >= 0 && i < 3 ? options_[static_cast<std::size_t>(i)] : nullptr;
}

void CSourceOpenDlg::ChooseOption(SourceKind kind) {
    kind_ = kind;
    for (int i = 0; i < 3; ++i) {
        // For the three kinds exactly one button is held; None releases all three.
        options_[static_cast<std::size_t>(i)]->SetHeld(i == IndexOf(kind));
    }
    UpdateOk();
}

void CSourceOpenDlg::UpdateOk() {
    bool enabled = false;
    switch (kind_) {
    case SourceKind::Removable:
        // Only presence is checked here; whether the path can really be a source is decided by
        // RefusalOf when OK is pressed.
        enabled = drives_->currentIndex() >= 0;
        break;
    case SourceKind::Folder:
        enabled = !folderEdit_->text().isEmpty();
        break;
    case SourceKind::File:
        enabled = !fileEdit_->text().isEmpty();
        break;
    case SourceKind::None:
        break;
    }
    ok_->setEnabled(enabled);
}

void CSourceOpenDlg::OnCommand(int commandId) {
    switch (commandId) {
    case IdSdOption:
        ChooseOption(SourceKind::Removable);
        break;
    case IdFolderOption:
        ChooseOption(SourceKind::Folder);
        break;
    case IdFileOption:
        ChooseOption(SourceKind::File);
        break;
    case IdFolderBrowse:
        // An empty result, from a cancel or a missing prompt, leaves both the edit and the option
        // unchanged.
        if (const std::string folder = promptFolder ? promptFolder() : std::string();
            !folder.empty()) {
            folderEdit_->setText(FromBytes(folder));
            ChooseOption(SourceKind::Folder);
        }
        break;
    case IdFileBrowse:
        if (const std::string file = promptFile ? promptFile() : std::string(); !file.empty()) {
            fileEdit_->setText(FromBytes(file));
            ChooseOption(SourceKind::File);
        }
        break;
    default:
        CSkinDialog::OnCommand(commandId);
        break;
    }
}

void CSourceOpenDlg::Ok() {
    // Accepting with None stores nothing, and AskForSource then returns no source.
    if (kind_ == SourceKind::None) {
        accept();
        return;
    }
    std::string value;
    switch (kind_) {
    case SourceKind::Removable:
        // Reads back the raw bytes stored with each drive entry.
        value = drives_->currentIndex() >= 0 ? drives_->currentData().toByteArray().toStdString()
                                             : sdFallback_;
        break;
    case SourceKind::Folder:
        value = ToBytes(folderEdit_->text());
        break;
    // Only File reaches here, since None returned above.
    default:
        value = ToBytes(fileEdit_->text());
        break;
    }
    // A folder or file that cannot be a source is refused here, before
    // anything is stored: the dialog stays open for another choice.
    if (const int refusal = RefusalOf(kind_, value); refusal != 0) {
        CMsgBox(this, ui()).Show(ui().Text(refusal), QStringLiteral("ERROR"), MB_OK);
        return;
    }
    // The select entry records the kind's key, and the entry named by that key records the path,
    // so each kind keeps its own last path.
    const char* key = playcore::SourceKindKey(kind_);
    playcore::SettingsSession& settings = ui().settings();
    settings.Write(keys::kSource, keys::kSelect, key);
    settings.Write(keys::kSource, key, value);
    // path_ is set only here, so path() stays empty after a cancel or a refusal.
    path_ = value;
    accept();
}

std::optional<playcore::StartupSource> AskForSource(QWidget* owner, const UiResources& ui) {
    CSourceOpenDlg dialog(owner, ui, playcore::ListRemovableDrives());
    if (dialog.exec() != QDialog::Accepted || dialog.kind() == SourceKind::None) {
        return std::nullopt;
    }
    std::string path = dialog.path();
    std::error_code ec;
    // The error_code overload does not throw; a failed check is treated as a path that does not
    // exist.
    if (path.empty() || !std::filesystem::exists(path, ec)) {
        return std::nullopt;
    }
    // The length test keeps "/" intact; "/media/card/" becomes "/media/card", and only one
    // trailing slash is removed.
    if (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return playcore::StartupSource{path, dialog.kind()};
}

} // namespace kestrel
