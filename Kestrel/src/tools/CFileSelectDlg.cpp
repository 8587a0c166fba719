/*
 * Lets the user pick recordings from a list in join mode or the other mode. FileSelection holds
 * the rows, ticks, join mode and totals. The dialog gives it rows, forwards row clicks arriving as
 * UM_LIST_CLICK and check-button commands, and then RefreshTicksAndTotals redraws ticks, totals
 * and the OK state from it. checked_ keeps each check button's state apart from the button's
 * picture. SetDisplayedList is expected before RunModal, and chosen_ is set only when OK passes
 * FileSelection's checks.
 */
#include "tools/CFileSelectDlg.h"

#include "shell/AppMessage.h"
#include "shell/StartupPrompts.h"
#include "skin/CSkinCheckButton.h"
#include "skin/CSkinListCtrl.h"
#include "skin/CSkinTextButton.h"
#include "skin/UiResources.h"

#include <playcore/RecordingNames.h>

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>

namespace kestrel {

namespace {

// The size is fixed, and Layout computes every position from it.
constexpr QSize kDialogSize(470, 500);

QString MegabytesText(std::uint64_t bytes) {
    // Integer division truncates, so a size below one FileSelection::kMiB shows as "0 MB".
    return QStringLiteral("%1 MB").arg(bytes / FileSelection::kMiB);
}

} // namespace

CFileSelectDlg::CFileSelectDlg(QWidget* mainWindow, const UiResources& ui, StartupPrompts& prompts,
                               int mode, bool conversionAvailable)
    : CSkinDialog(mainWindow, ui), ui_(ui), prompts_(prompts), mainWindow_(mainWindow),
      selection_(mode), conversionAvailable_(conversionAvailable) {
    // The mode chooses the title and OK text here, and the visible check buttons and total
    // positions in Layout.
    const bool join = mode == FileSelection::kJoin;
    setWindowTitle(ui.Text(join ? 44 : 47));
    setFixedSize(kDialogSize);
    setModal(true);

    list_ = new CSkinListCtrl(this);
    list_->setObjectName(QStringLiteral("list%1").arg(kListId));
    list_->setColumnCount(3);
    list_->setHeaderLabels({ui.Text(50), ui.Text(164), ui.Text(165)});
    list_->setColumnWidth(0, 220);
    list_->setColumnWidth(1, 105);
    list_->setColumnWidth(2, 105);
    list_->header()->setStretchLastSection(false);
    list_->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    list_->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    list_->setFont(ui.Font(9));

    auto makeCheck = [this, &ui](int id, int textId) {
        auto* b = new CSkinCheckButton(this, id, QSize(200, 20), ui.Text(textId));
        b->setFont(ui.Font(9));
        RouteCommand(b);
        return b;
    };
    showAll_ = makeCheck(kShowAllId, 56);
    selectAll_ = makeCheck(kSelectAllId, 55);
    joinMain_ = makeCheck(kJoinMainId, 177);
    joinRear_ = makeCheck(kJoinRearId, 178);
    convert_ = makeCheck(kConvertId, 170);

    ok_ = new CSkinTextButton(this, kOkId, ui.Text(join ? 45 : 47), QSize(120, 30));
    ok_->setFont(ui.Font(10));
    // OK stays disabled until the totals enable it.
    ok_->setEnabled(false);
    RouteCommand(ok_);

    // Both totals exist in both modes; Layout places them.
    total1009_ = new QLabel(QStringLiteral("0 MB"), this);
    total1014_ = new QLabel(QStringLiteral("0 MB"), this);
    for (QLabel* label : {total1009_, total1014_}) {
        label->setFont(ui.Font(10));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    CreateCloseButton(kCloseId);
    Layout();
}

void CFileSelectDlg::Layout() {
    const bool join = selection_.mode() == FileSelection::kJoin;
    const int w = width();
    const int h = height();
    // QRect from two points is inclusive, hence the -1. At 470 x 500 the list spans (10,30) to
    // (459,389): 450 x 360 pixels.
    list_->setGeometry(QRect(QPoint(10, 30), QPoint(w - 10 - 1, h - 110 - 1)));
    auto place = [](QWidget* widget, int l, int t, int r, int b) {
        // l, t, r, b take an exclusive right and bottom, so (20, h-100, 220, h-80) gives a 200 x
        // 20 button.
        widget->setGeometry(QRect(QPoint(l, t), QPoint(r - 1, b - 1)));
    };
    showAll_->setVisible(!join);
    joinMain_->setVisible(join);
    joinRear_->setVisible(join);
    convert_->setVisible(join);
    if (join) {
        place(selectAll_, 20, h - 100, 220, h - 80);
        place(joinMain_, 20, h - 80, 220, h - 60);
        place(joinRear_, 20, h - 60, 220, h - 40);
        place(convert_, 20, h - 40, 220, h - 20);
        total1009_->setGeometry(w - 250, h - 70, 120, 20);
        total1014_->setGeometry(w - 130, h - 70, 120, 20);
    } else {
        place(showAll_, 20, h - 70, 220, h - 50);
        place(selectAll_, 20, h - 40, 220, h - 20);
        total1009_->setGeometry(w - 130, h - 70, 120, 20);
        // The rear total keeps the template's place and its text in delete mode.
        total1014_->setGeometry(w - 250, h - 70, 120, 20);
    }
    // The rear total is shown in both modes.
    total1014_->show();
    ok_->setGeometry(w - 130, h - 40, 120, 30);
}

bool CFileSelectDlg::IsChecked(const CSkinCheckButton* button) const {
    // An id never set reads as false, and the contains() test keeps at() from throwing.
    return checked_.contains(button->commandId()) && checked_.at(button->commandId());
}

void CFileSelectDlg::SetChecked(CSkinCheckButton* button, bool on) {
    checked_[button->commandId()] = on;
    button->SetHeld(on);
}

CSkinCheckButton* CFileSelectDlg::checkButton(int id) const {
    switch (id) {
    case kShowAllId:
        return showAll_;
    case kSelectAllId:
        return selectAll_;
    case kJoinMainId:
        return joinMain_;
    case kJoinRearId:
        return joinRear_;
    case kConvertId:
        return convert_;
    default:
        return nullptr;
    }
}

void CFileSelectDlg::SetDisplayedList(const playcore::RecordingList& list) {
    // A list longer than kMaxRows gets an error message, and only its first kMaxRows entries are
    // kept.
    if (list.size() > FileSelection::kMaxRows) {
        prompts_.ShowMessage(this, ui_, ui_.Text(105), QStringLiteral("ERROR"), 0);
        displayed_.assign(list.begin(),
                          list.begin() + static_cast<std::ptrdiff_t>(FileSelection::kMaxRows));
    } else {
        displayed_ = list;
    }
    // Each new list starts on the displayed rows, not collection_.
    FillRows(false);
    // Both cameras are joined when any offered recording has a rear file.
    const bool anyRear = std::any_of(selection_.rows().begin(), selection_.rows().end(),
                                     [](const auto& d) { return !d.rearPath.empty(); });
    // Each new list resets the join checks, turns conversion off, and re-enables or disables
    // conversion from the constructor flag.
    SetChecked(joinMain_, true);
    SetChecked(joinRear_, anyRear);
    SetChecked(convert_, false);
    convert_->setEnabled(conversionAvailable_);
    uploadConversion_ = false;
    selection_.SetJoinMode(anyRear ? FileSelection::kJoinBoth : FileSelection::kJoinMain);
    RefreshTicksAndTotals();
}

void CFileSelectDlg::FillRows(bool showAll) {
    selection_.SetRows(showAll ? collection_ : displayed_);
    ShowRows();
}

void CFileSelectDlg::ShowRows() {
    list_->clear();
    const playcore::RecordingList& rows = selection_.rows();
    const bool join = selection_.mode() == FileSelection::kJoin;
    for (const playcore::RecordingDescriptor& d : rows) {
        auto* item = new QTreeWidgetItem(list_);
        // Falls back to the rear file's name when a recording has no main file.
        const std::string& name = d.mainName.empty() ? d.rearName : d.mainName;
        item->setText(0, QString::fromStdString(playcore::RecordingBaseName(name)));
        item->setText(1, MegabytesText(d.mainSize));
        item->setText(2, MegabytesText(d.rearSize));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        // A recording a running command holds is shown in its own colours.
        const bool marked = join && d.listIndex >= 0 &&
                            static_cast<std::size_t>(d.listIndex) < displayed_.size() &&
                            displayed_[static_cast<std::size_t>(d.listIndex)].marked == 1;
        if (marked) {
            for (int c = 0; c < 3; ++c) {
                item->setForeground(c, QColor(0xFF, 0x00, 0xFF));
                item->setBackground(c, QColor(0xFF, 0xFF, 0x00));
            }
        }
    }
    RefreshTicksAndTotals();
}

void CFileSelectDlg::RefreshTicksAndTotals() {
    for (int row = 0; row < selection_.rowCount(); ++row) {
        list_->SetItemState(row, selection_.Ticked(row) ? CSkinListCtrl::RowTicked
                                                        : CSkinListCtrl::RowUnticked);
    }
    // A current row is set only when lastClicked is inside the rows; a negative value means none.
    if (selection_.lastClicked() >= 0 && selection_.lastClicked() < selection_.rowCount()) {
        list_->setCurrentItem(list_->topLevelItem(selection_.lastClicked()));
    }
    const FileSelection::Totals t = selection_.ComputeTotals();
    auto colour = [](QLabel* label, bool over) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, over ? QColor(0xFF, 0, 0) : QColor(0, 0, 0));
        label->setPalette(pal);
    };
    // Join mode shows the main and rear totals separately, each red when over. The other mode
    // shows their sum in total1009_ in black and leaves total1014_'s text unchanged.
    if (selection_.mode() == FileSelection::kJoin) {
        total1009_->setText(MegabytesText(t.mainBytes));
        total1014_->setText(MegabytesText(t.rearBytes));
        colour(total1009_, t.mainOver);
        colour(total1014_, t.rearOver);
    } else {
        total1009_->setText(MegabytesText(t.mainBytes + t.rearBytes));
        colour(total1009_, false);
    }
    ok_->setEnabled(t.okEnabled);
}

void CFileSelectDlg::ClickRow(int row) {
    // Refresh runs even after a refusal, so the ticks shown come back to the selection's state.
    if (!selection_.Click(row)) {
        Refused();
    }
    RefreshTicksAndTotals();
}

void CFileSelectDlg::Refused() {
    // The message waits 500 ms. Starting an already running timer restarts it, so quick repeated
    // refusals give one message.
    refusalTimer_.start(500, this);
}

void CFileSelectDlg::timerEvent(QTimerEvent* event) {
    if (event->timerId() == refusalTimer_.timerId()) {
        // Stopped first, so the timer fires once per Refused call burst.
        refusalTimer_.stop();
        prompts_.ShowMessage(this, ui_, ui_.Text(179), ui_.Text(106), 0);
        return;
    }
    CSkinDialog::timerEvent(event);
}

bool CFileSelectDlg::event(QEvent* e) {
    if (const AppMessage* m = AsAppMessage(e); m != nullptr && m->id() == UM_LIST_CLICK) {
        // The message's lParam carries the clicked row index.
        ClickRow(static_cast<int>(m->lParam()));
        return true;
    }
    return CSkinDialog::event(e);
}

void CFileSelectDlg::JoinButtonsChanged() {
    const bool main = IsChecked(joinMain_);
    const bool rear = IsChecked(joinRear_);
    const int joinMode = main && rear ? FileSelection::kJoinBoth
                         : main       ? FileSelection::kJoinMain
                         : rear       ? FileSelection::kJoinRear
                                      : FileSelection::kJoinNone;
    selection_.SetJoinMode(joinMode);
    // Conversion needs the main camera joined, so no camera or rear alone turns it off.
    if (joinMode == FileSelection::kJoinNone || joinMode == FileSelection::kJoinRear) {
        SetChecked(convert_, false);
        uploadConversion_ = false;
    }
    // Any join change clears the ticks, because the totals depend on the mode.
    selection_.Clear();
    // With main off, rear is re-enabled in case ConvertChanged disabled it.
    if (!main) {
        joinRear_->setEnabled(true);
    }
    RefreshTicksAndTotals();
}

void CFileSelectDlg::ConvertChanged() {
    if (!IsChecked(convert_)) {
        uploadConversion_ = false;
        joinRear_->setEnabled(true);
        RefreshTicksAndTotals();
        return;
    }
    // Checking convert with main only just locks rear. With both cameras it unticks rear and drops
    // to main. With none or rear only it unchecks convert again.
    switch (selection_.joinMode()) {
    case FileSelection::kJoinMain:
        joinRear_->setEnabled(false);
        uploadConversion_ = true;
        break;
    case FileSelection::kJoinBoth:
        SetChecked(joinRear_, false);
        joinRear_->setEnabled(false);
        selection_.SetJoinMode(FileSelection::kJoinMain);
        uploadConversion_ = true;
        break;
    default:
        SetChecked(convert_, false);
        uploadConversion_ = false;
        break;
    }
    selection_.Clear();
    RefreshTicksAndTotals();
}

void CFileSelectDlg::Ok() {
    // A non-zero refusal is a UI text id shown as the error message.
    const int refusal = selection_.OkRefusal();
    if (refusal != 0) {
        prompts_.ShowMessage(this, ui_, ui_.Text(refusal), QStringLiteral("ERROR"), 0);
        return;
    }
    chosen_ = selection_.Chosen();
    done(1);
}

void CFileSelectDlg::OnCommand(int commandId) {
    // A skinned button's held picture follows the mouse while pressed, so the
    // dialog keeps each check button's state itself and shows it afterwards.
    auto toggle = [this](CSkinCheckButton* b) { SetChecked(b, !IsChecked(b)); };
    switch (commandId) {
    case kShowAllId:
        toggle(showAll_);
        FillRows(IsChecked(showAll_));
        break;
    case kSelectAllId:
        toggle(selectAll_);
        if (IsChecked(selectAll_)) {
            if (!selection_.SelectAll()) {
                Refused();
            }
        } else {
            selection_.Clear();
        }
        RefreshTicksAndTotals();
        break;
    case kJoinMainId:
        toggle(joinMain_);
        JoinButtonsChanged();
        break;
    case kJoinRearId:
        toggle(joinRear_);
        JoinButtonsChanged();
        break;
    case kConvertId:
        toggle(convert_);
        ConvertChanged();
        break;
    case kOkId:
        Ok();
        // Ok() may close the dialog, so this returns before the held-state sync below.
        return;
        break;
    case kCloseId:
        done(2);
        break;
    default:
        break;
    }
    // checked_ keys only come from SetChecked on the five check buttons, so checkButton finds each
    // one. Re-applying every state undoes what the press did to the pictures.
    for (const auto& [id, on] : checked_) {
        checkButton(id)->SetHeld(on);
    }
}

int CFileSelectDlg::RunModal() {
    QScreen* screen = mainWindow_ != nullptr ? mainWindow_->screen() : nullptr;
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen != nullptr) {
        // Centred on the screen, not over the main window as the other dialogs are.
        move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
    }
    return exec();
}

void CFileSelectDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(240, 240, 240));
    PaintCaption(p);
}

} // namespace kestrel
