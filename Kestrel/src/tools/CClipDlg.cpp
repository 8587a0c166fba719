/*
 * Lays the clip dialog's widgets out at fixed pixel positions and routes every button's command id
 * into OnCommand. All choices live in the ClipChoice copy and the folder string the constructor
 * received. Each command edits choice_, or folder_ through Browse, and then Refresh recomputes
 * every label, enable state and held check from those two members. OK closes with 1 only once a
 * folder exists and the choice is valid; Cancel closes with 2; any other id goes to the base
 * dialog.
 */
#include "tools/CClipDlg.h"

#include "files/PromptForFolder.h"
#include "skin/CSkinCheckButton.h"
#include "skin/CSkinTextButton.h"
#include "skin/UiResources.h"

#include <playcore/Settings.h>

#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>

namespace kestrel {

namespace {

// Ids into the UI text table read through ui.Text. kTextCutAtEnd is also the end note's initial
// text, until Refresh picks between it and kTextIntoNext.
constexpr int kTextBrowse = 84;
constexpr int kTextMain = 164;
constexpr int kTextRear = 165;
constexpr int kTextOk = 193;
constexpr int kTextCancel = 194;
constexpr int kTextCaption = 213;
constexpr int kTextBefore = 214;
constexpr int kTextAfter = 215;
constexpr int kTextStart = 216;
constexpr int kTextEnd = 217;
constexpr int kTextBoth = 218;
constexpr int kTextCutAtEnd = 219;
constexpr int kTextFolder = 220;
constexpr int kTextFolderPrompt = 103;
constexpr int kTextIntoNext = 222;

// Width of the folder area in pixels. The label and the elision both use kFolderWidth - 60 = 210
// pixels.
constexpr int kFolderWidth = 270;

// Same index order as cameraTexts, cameraIds and cameras_, so cameras_[i] is always the button for
// kModes[i]. cameraButton and Refresh both depend on this.
constexpr playcore::JoinMode kModes[] = {playcore::JoinMode::Main, playcore::JoinMode::Rear,
                                         playcore::JoinMode::Both};

} // namespace

CClipDlg::CClipDlg(QWidget* mainWindow, const UiResources& ui, const ClipChoice& choice,
                   const std::string& folder)
    : CSkinDialog(mainWindow, ui), mainWindow_(mainWindow), choice_(choice), folder_(folder) {
    setWindowTitle(ui.Text(kTextCaption));
    setFixedSize(kSize);
    setModal(true);

    // Creates a child label owned by the dialog, in the 10-point font. Vertical centring is always
    // added to the given alignment.
    auto label = [&](const QString& text, QRect r, Qt::Alignment align = Qt::AlignLeft) {
        auto* l = new QLabel(text, this);
        l->setGeometry(r);
        l->setFont(ui.Font(10));
        l->setAlignment(align | Qt::AlignVCenter);
        return l;
    };
    // Each button is sized to its rectangle, and its clicks reach OnCommand with `id` through
    // RouteCommand.
    auto textButton = [&](int id, const QString& text, QRect r) {
        auto* b = new CSkinTextButton(this, id, text, r.size());
        b->setGeometry(r);
        b->setFont(ui.Font(10));
        RouteCommand(b);
        return b;
    };

    // The two sides of the range, each a caption, "−", its seconds and "＋".
    label(ui.Text(kTextBefore), QRect(20, 35, 180, 26));
    label(ui.Text(kTextAfter), QRect(20, 67, 180, 26));
    const int stepIds[] = {kBeforeLessId, kBeforeMoreId, kAfterLessId, kAfterMoreId};
    for (int i = 0; i < 4; ++i) {
        // Trace for i = 0..3: x is 210, 310, 210, 310 and y is 35, 35, 67, 67. Each row has "−" at
        // 210 and "＋" at 310, with the value label at 245 between them.
        const QRect r(i % 2 == 0 ? 210 : 310, 35 + i / 2 * 32, 30, 26);
        steps_[static_cast<size_t>(i)] =
            textButton(stepIds[i], i % 2 == 0 ? QStringLiteral("−") : QStringLiteral("＋"), r);
        // Held down, the seconds keep stepping.
        steps_[static_cast<size_t>(i)]->setAutoRepeat(true);
    }
    beforeValue_ = label({}, QRect(245, 35, 60, 26), Qt::AlignHCenter);
    afterValue_ = label({}, QRect(245, 67, 60, 26), Qt::AlignHCenter);

    startTime_ = label({}, QRect(20, 102, 180, 22));
    endTime_ = label({}, QRect(210, 102, 180, 22));
    endNote_ = label(ui.Text(kTextCutAtEnd), QRect(20, 124, 360, 22));

    const int cameraTexts[] = {kTextMain, kTextRear, kTextBoth};
    const int cameraIds[] = {kMainId, kRearId, kBothId};
    for (int i = 0; i < 3; ++i) {
        auto* b = new CSkinCheckButton(this, cameraIds[i], QSize(115, 20), ui.Text(cameraTexts[i]));
        b->setGeometry(20 + i * 120, 154, 115, 20);
        b->setFont(ui.Font(10));
        // A camera mode the choice does not allow is disabled here once, and Refresh never
        // re-enables it.
        b->setEnabled(choice_.Allows(kModes[i]));
        RouteCommand(b);
        cameras_[static_cast<size_t>(i)] = b;
    }

    label(ui.Text(kTextFolder), QRect(20, 186, 60, 24));
    folderLabel_ = label({}, QRect(80, 186, kFolderWidth - 60, 24));
    browse_ = textButton(kBrowseId, ui.Text(kTextBrowse), QRect(300, 185, 80, 26));

    cancel_ = textButton(kCancelId, ui.Text(kTextCancel), QRect(160, 228, 100, 30));
    ok_ = textButton(kOkId, ui.Text(kTextOk), QRect(280, 228, 100, 30));
    CreateCloseButton(kCloseId);
    // The value, time and folder labels were created empty, and this first Refresh fills them.
    Refresh();
}

int CClipDlg::RunModal() {
    CentreOver(mainWindow_);
    return exec();
}

// Maps command ids back to the buttons built in the constructor. Camera and close ids give
// nullptr; cameraButton covers the cameras.
CSkinTextButton* CClipDlg::button(int id) const {
    switch (id) {
    case kBeforeLessId:
        return steps_[0];
    case kBeforeMoreId:
        return steps_[1];
    case kAfterLessId:
        return steps_[2];
    case kAfterMoreId:
        return steps_[3];
    case kBrowseId:
        return browse_;
    case kOkId:
        return ok_;
    case kCancelId:
        return cancel_;
    default:
        return nullptr;
    }
}

CSkinCheckButton* CClipDlg::cameraButton(playcore::JoinMode mode) const {
    for (size_t i = 0; i < cameras_.size(); ++i) {
        if (kModes[i] == mode) {
            return cameras_[i];
        }
    }
    return nullptr;
}

void CClipDlg::Refresh() {
    const UiResources& ui = this->ui();
    beforeValue_->setText(QString::number(choice_.before()));
    afterValue_->setText(QString::number(choice_.after()));
    startTime_->setText(ui.Text(kTextStart) + QString::fromStdString(choice_.StartText()));
    endTime_->setText(ui.Text(kTextEnd) + QString::fromStdString(choice_.EndText()));
    // Past the end: cut there, or on into the recording that continues it.
    endNote_->setText(ui.Text(choice_.cutAtEnd() ? kTextCutAtEnd : kTextIntoNext));
    // The note's text is picked first and shown only when the range is cut at the end or runs into
    // the next recording.
    endNote_->setVisible(choice_.cutAtEnd() || choice_.runsIntoNext());
    // The step buttons disable at 0 and at ClipChoice::kMaxSideSec, so the dialog cannot step
    // either side outside that range.
    steps_[0]->setEnabled(choice_.before() > 0);
    steps_[1]->setEnabled(choice_.before() < ClipChoice::kMaxSideSec);
    steps_[2]->setEnabled(choice_.after() > 0);
    steps_[3]->setEnabled(choice_.after() < ClipChoice::kMaxSideSec);
    for (size_t i = 0; i < cameras_.size(); ++i) {
        // Only the button of the current mode is held; SetMode in OnCommand decides which.
        cameras_[i]->SetHeld(choice_.mode() == kModes[i]);
    }
    // folder_ is a byte path, and decodeName turns it into a QString using the platform's
    // file-name encoding.
    const QString folder = QFile::decodeName(QByteArray::fromStdString(folder_));
    folderLabel_->setText(
        QFontMetrics(folderLabel_->font()).elidedText(folder, Qt::ElideMiddle, kFolderWidth - 60));
    folderLabel_->setToolTip(folder);
    ok_->setEnabled(choice_.valid());
    update();
}

void CClipDlg::Browse() {
    const std::string chosen =
        PromptForFolder(this, ui(), playcore::settings::kFolderPath,
                        playcore::settings::kClipFolder, ui().Text(kTextFolderPrompt));
    // An empty result, which the prompt gives when cancelled, keeps the previous folder.
    if (!chosen.empty()) {
        folder_ = chosen;
    }
}

void CClipDlg::OnCommand(int commandId) {
    switch (commandId) {
    case kBeforeLessId:
        choice_.SetBefore(choice_.before() - 1);
        break;
    case kBeforeMoreId:
        choice_.SetBefore(choice_.before() + 1);
        break;
    case kAfterLessId:
        choice_.SetAfter(choice_.after() - 1);
        break;
    case kAfterMoreId:
        choice_.SetAfter(choice_.after() + 1);
        break;
    case kMainId:
        choice_.SetMode(playcore::JoinMode::Main);
        break;
    case kRearId:
        choice_.SetMode(playcore::JoinMode::Rear);
        break;
    case kBothId:
        choice_.SetMode(playcore::JoinMode::Both);
        break;
    case kBrowseId:
        Browse();
        break;
    case kOkId:
        // Without a folder yet the prompt comes now; cancelling it keeps the
        // dialog open.
        if (folder_.empty()) {
            Browse();
        }
        // If the folder is still empty, control breaks to Refresh and the dialog stays open.
        if (!folder_.empty() && choice_.valid()) {
            done(1);
            return;
        }
        break;
    case kCancelId:
        // done() paths return early because the dialog is closing and needs no Refresh.
        done(2);
        return;
    default:
        // Unknown ids, such as the close button, go to the base dialog without a Refresh.
        CSkinDialog::OnCommand(commandId);
        return;
    }
    Refresh();
}

void CClipDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QColor(207, 207, 207));
    p.setBrush(QColor(170, 170, 170));
    // Shrinking by one pixel keeps the 1-pixel outline, which drawRect paints one pixel past the
    // right and bottom edges, inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    PaintCaption(p);
}

} // namespace kestrel
