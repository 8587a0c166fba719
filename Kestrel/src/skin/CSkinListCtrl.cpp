/*
 * Shows a state icon in column 0 of each top-level row, keeps the state in a custom item role,
 * hot-tracks the row under the pointer and posts clicks to the parent. TrackHot only swaps
 * unticked and hot, so ticked and disabled rows keep their picture under the pointer.
 */
#include "skin/CSkinListCtrl.h"

#include "shell/AppMessage.h"
#include "skin/SkinArt.h"

#include <QMouseEvent>

namespace kestrel {

CSkinListCtrl::CSkinListCtrl(QWidget* parent) : QTreeWidget(parent), strip_(SkinArt::CheckStrip()) {
    setRootIsDecorated(false);
    setMouseTracking(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setUniformRowHeights(true);
    setIconSize(QSize(12, 12));
}

void CSkinListCtrl::SetItemState(int row, int state) {
    QTreeWidgetItem* it = topLevelItem(row);
    if (it == nullptr) {
        return;
    }
    it->setData(0, kStateRole, state);
    // States 1 to 4 map to strip frames 0 to 3; e.g. RowTicked copies x 24 to 35. Any other value
    // clears the icon.
    if (state >= RowUnticked && state <= RowDisabled) {
        it->setIcon(0, QIcon(strip_.copy(12 * (state - RowUnticked), 0, 12, 12)));
    } else {
        it->setIcon(0, QIcon());
    }
}

int CSkinListCtrl::ItemState(int row) const {
    const QTreeWidgetItem* it = topLevelItem(row);
    // A missing row reads as RowNoImage, and a row whose state was never set reads 0 as well.
    return it == nullptr ? RowNoImage : it->data(0, kStateRole).toInt();
}

void CSkinListCtrl::TrackHot(int row) {
    // Only a row that is still RowHot reverts, so a row ticked while hot stays ticked.
    if (hot_ >= 0 && hot_ != row && ItemState(hot_) == RowHot) {
        SetItemState(hot_, RowUnticked);
    }
    hot_ = row;
    if (row >= 0 && ItemState(row) == RowUnticked) {
        SetItemState(row, RowHot);
    }
}

void CSkinListCtrl::mouseMoveEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // With no row under the pointer, -1 is passed, which clears the hot row.
    TrackHot(index.isValid() ? index.row() : -1);
    QTreeWidget::mouseMoveEvent(event);
}

void CSkinListCtrl::leaveEvent(QEvent* event) {
    TrackHot(-1);
    QTreeWidget::leaveEvent(event);
}

void CSkinListCtrl::mousePressEvent(QMouseEvent* event) {
    // The base press runs first, so the selection has changed before the click is posted.
    QTreeWidget::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (event->button() == Qt::LeftButton && index.isValid()) {
        const QRect cell = visualRect(index.siblingAtColumn(0));
        // A press in column 0 within icon width + 6 of the cell's left edge counts as on the state
        // icon; e.g. with a cell left of 0, x below 18.
        const bool onIcon = index.column() == 0 && at.x() < cell.left() + iconSize().width() + 6;
        PostAppMessage(parentWidget(), UM_LIST_CLICK, onIcon ? HitOnStateIcon : HitOnLabel,
                       index.row());
    }
}

} // namespace kestrel
