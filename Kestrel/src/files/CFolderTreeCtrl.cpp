/*
 * Adapts a QTreeWidget to the playcore::FolderTree interface, using each QTreeWidgetItem pointer,
 * cast, as the item handle. live_ holds every item inserted and not yet deleted, and each method
 * that takes a handle resolves it through Live, so a stale handle is never dereferenced. An item
 * keeps its raw name bytes and its trigger bits in two data roles. The delegate fixes the row
 * height, paintEvent fills the background, and drawRow paints the fill, the indented text and the
 * badge. reporting_ keeps removals from reaching onSelectionChanged.
 */
#include "files/CFolderTreeCtrl.h"

#include "files/FileListRules.h"
#include "files/FolderBadge.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace kestrel {

namespace {

// ItemText returns these bytes rather than the displayed text, so a path built from them matches
// the disk even when display decoding substituted characters.
constexpr int kNameRole = Qt::UserRole + 1; // the folder name's bytes
constexpr int kBitsRole = Qt::UserRole + 2; // trigger bits

// Every item is one fixed height; the tree paints the rows itself.
class RowHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only the height matters to layout; the single column's width comes from the stretched header
    // section.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(1, CFolderTreeCtrl::kItemHeight);
    }
};

const QColor kSelectedFill(0x00, 0xCC, 0xFF); // 0xFFCC00 as COLORREF

} // namespace

CFolderTreeCtrl::CFolderTreeCtrl(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("folderTree"));
    setHeaderHidden(true);
    setColumnCount(1);
    setIndentation(0);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemDelegate(new RowHeightDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setExpandsOnDoubleClick(false);
    header()->setStretchLastSection(true);
    viewport()->setAutoFillBackground(false);
    // Only a non-null new item is reported, and only while reporting_ is true, so current-item
    // changes caused by DeleteChildren or DeleteAll stay silent.
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* now, QTreeWidgetItem*) {
                if (now != nullptr && reporting_ && onSelectionChanged) {
                    onSelectionChanged(ToTreeItem(now));
                }
            });
}

// A handle counts only if its pointer is still in live_; any other handle, including a pointer to
// a freed item, yields null before anything dereferences it.
QTreeWidgetItem* CFolderTreeCtrl::Live(playcore::TreeItem item) const {
    QTreeWidgetItem* w = ToWidgetItem(item);
    return w != nullptr && live_.count(w) != 0 ? w : nullptr;
}

// Removes the whole subtree from live_, children first, and must run before the item is deleted,
// because deleting an item frees its descendants too.
void CFolderTreeCtrl::Forget(QTreeWidgetItem* item) {
    for (int i = 0; i < item->childCount(); ++i) {
        Forget(item->child(i));
    }
    live_.erase(item);
}

// A kNoItem parent means a top-level item; a stale parent returns kNoItem rather than silently
// inserting at top level.
playcore::TreeItem CFolderTreeCtrl::InsertItem(playcore::TreeItem parent, const std::string& text) {
    QTreeWidgetItem* p = Live(parent);
    if (parent != playcore::kNoItem && p == nullptr) {
        return playcore::kNoItem; // the parent is gone: nothing to hang the item on
    }
    auto* item = new QTreeWidgetItem;
    item->setText(0, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    item->setData(0, kNameRole, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    // The bits start at 0, which drawRow treats as no badge.
    item->setData(0, kBitsRole, 0u);
    // The item is registered before its handle is returned so that every later call accepts it.
    live_.insert(item);
    if (p == nullptr) {
        addTopLevelItem(item);
    } else {
        p->addChild(item);
    }
    return ToTreeItem(item);
}

void CFolderTreeCtrl::SetItemData(playcore::TreeItem item, uint32_t value) {
    if (QTreeWidgetItem* w = Live(item)) {
        w->setData(0, kBitsRole, value);
    }
}

uint32_t CFolderTreeCtrl::ItemData(playcore::TreeItem item) const {
    const QTreeWidgetItem* w = Live(item);
    return w == nullptr ? 0u : w->data(0, kBitsRole).toUInt();
}

std::string CFolderTreeCtrl::ItemText(playcore::TreeItem item) const {
    const QTreeWidgetItem* w = Live(item);
    return w == nullptr ? std::string() : w->data(0, kNameRole).toByteArray().toStdString();
}

playcore::TreeItem CFolderTreeCtrl::Parent(playcore::TreeItem item) const {
    const QTreeWidgetItem* w = Live(item);
    // For a top-level item parent() is null, and the handle of that null pointer is returned.
    return w == nullptr ? playcore::kNoItem : ToTreeItem(w->parent());
}

std::vector<playcore::TreeItem> CFolderTreeCtrl::Children(playcore::TreeItem parent) const {
    std::vector<playcore::TreeItem> out;
    // kNoItem lists the top-level items; a stale handle yields an empty vector.
    if (parent == playcore::kNoItem) {
        for (int i = 0; i < topLevelItemCount(); ++i) {
            out.push_back(ToTreeItem(topLevelItem(i)));
        }
    } else if (const QTreeWidgetItem* p = Live(parent)) {
        for (int i = 0; i < p->childCount(); ++i) {
            out.push_back(ToTreeItem(p->child(i)));
        }
    }
    return out;
}

void CFolderTreeCtrl::DeleteChildren(playcore::TreeItem item) {
    QTreeWidgetItem* w = Live(item);
    if (w == nullptr) {
        return;
    }
    // Removing children never changes which folder is open: no report.
    reporting_ = false;
    // takeChildren detaches all the children first, so deleting them does not disturb the list
    // being looped over.
    for (QTreeWidgetItem* child : w->takeChildren()) {
        Forget(child);
        delete child;
    }
    reporting_ = true;
}

void CFolderTreeCtrl::DeleteAll() {
    reporting_ = false;
    // The whole set is dropped at once because clear() deletes every item.
    live_.clear();
    clear();
    reporting_ = true;
}

void CFolderTreeCtrl::Expand(playcore::TreeItem item) {
    if (QTreeWidgetItem* w = Live(item)) {
        w->setExpanded(true);
    }
}

void CFolderTreeCtrl::Select(playcore::TreeItem item) {
    if (QTreeWidgetItem* w = Live(item)) {
        // setCurrentItem emits currentItemChanged, so Select is reported through
        // onSelectionChanged just like a click, whenever the current item actually changes.
        setCurrentItem(w);
        scrollToItem(w);
    }
}

playcore::TreeItem CFolderTreeCtrl::Selected() const {
    return ToTreeItem(currentItem());
}

std::string CFolderTreeCtrl::ItemPath(playcore::TreeItem item) const {
    return playcore::ItemPath(*this, item);
}

playcore::TreeItem CFolderTreeCtrl::NextItem(playcore::TreeItem item) const {
    if (item == playcore::kNoItem) {
        return playcore::kNoItem;
    }
    QTreeWidgetItem* w = Live(item);
    if (w == nullptr) {
        return playcore::kNoItem;
    }
    if (w->childCount() > 0) {
        return ToTreeItem(w->child(0));
    }
    // Climbs until an ancestor has a next sibling. With top-level A (children A1, A2) and B,
    // NextItem(A2) finds no sibling after A2, then steps to A, whose index 0 is below the count of
    // 2, and returns B.
    for (QTreeWidgetItem* at = w; at != nullptr; at = at->parent()) {
        QTreeWidgetItem* parent = at->parent();
        const int index = parent != nullptr ? parent->indexOfChild(at) : indexOfTopLevelItem(at);
        const int count = parent != nullptr ? parent->childCount() : topLevelItemCount();
        if (index + 1 < count) {
            return ToTreeItem(parent != nullptr ? parent->child(index + 1)
                                                : topLevelItem(index + 1));
        }
    }
    return playcore::kNoItem;
}

int CFolderTreeCtrl::Level(playcore::TreeItem item) const {
    // A stale handle has level 0, so TextRect and drawRow never ask ItemDepth about it.
    return Live(item) == nullptr ? 0 : playcore::ItemDepth(*this, item);
}

QRect CFolderTreeCtrl::TextRect(playcore::TreeItem item) const {
    QTreeWidgetItem* w = Live(item);
    if (w == nullptr) {
        return {};
    }
    const QRect row = visualItemRect(w);
    // With kItemHeight 22 this gives 20 at level 0 and 42 at level 1, the same left edge drawRow
    // uses for the text.
    const int left = kItemHeight * (Level(item) + 1) - 2;
    return QRect(QPoint(left, row.top() + 1), QPoint(viewport()->width() - 1, row.bottom()));
}

// The viewport does not fill itself (autofill is off), so the exposed area is painted here; the
// painter is scoped so it ends before the base class paints the same viewport.
void CFolderTreeCtrl::paintEvent(QPaintEvent* event) {
    {
        QPainter p(viewport());
        p.fillRect(event->rect(), kListBackground);
    }
    QTreeWidget::paintEvent(event);
}

void CFolderTreeCtrl::drawRow(QPainter* p, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QTreeWidgetItem* w = itemFromIndex(index);
    if (w == nullptr) {
        return;
    }
    const playcore::TreeItem item = ToTreeItem(w);
    // The row spans the full viewport width whatever option.rect says, since there is no
    // indentation and the text offset is computed here.
    const QRect rowRect(0, option.rect.top(), viewport()->width(), option.rect.height());
    const bool selected = w == currentItem();
    // Leaves a 3-pixel margin on every side of the fill.
    const QRect background = rowRect.adjusted(3, 3, -3, -3);
    p->save();
    if (selected) {
        p->fillRect(background, kSelectedFill);
        QPen focus(QColor(0, 0, 0));
        focus.setStyle(Qt::DotLine);
        p->setPen(focus);
        // Shrinking by one pixel keeps the dotted outline inside the filled area.
        p->drawRect(background.adjusted(0, 0, -1, -1));
    } else {
        p->fillRect(background, kListBackground);
    }
    const int left = kItemHeight * (Level(item) + 1) - 2;
    const QRect textRect(QPoint(left, rowRect.top() + 1), rowRect.bottomRight());
    p->setFont(font());
    p->setPen(selected ? QColor(0, 0, 0) : QColor(0xFF, 0xFF, 0xFF));
    p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, w->text(0));
    // The badge sits at x = 2, in the space left of the text, which starts at 20 or more.
    if (const uint32_t bits = ItemData(item); bits != 0) {
        p->drawImage(QPoint(2, rowRect.top() + 2), FolderBadge::Compose(bits));
    }
    // Undoes the pen and font changes so the shared painter reaches the next row unchanged.
    p->restore();
}

} // namespace kestrel
