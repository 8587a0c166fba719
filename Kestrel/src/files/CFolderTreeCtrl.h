// The folder tree of the file manager: one item per folder of the source,
// its text the folder name and its data the trigger bits of the folder's
// recordings. Items are painted by the tree itself (selection colour, the
// level's indentation and the trigger badge); a change of the selection -
// by the user or by Select - is reported through onSelectionChanged.
//
// Item handles may outlive their items (a caller keeps the folder it loaded
// while the tree is rebuilt): every method checks a handle against the items
// that exist and treats one that does not as kNoItem.
//
// Names keep their bytes: an item remembers the folder name as the scan
// found it (which may not be UTF-8) and shows it with replacement
// characters, so ItemPath always names the folder on disk.
#pragma once

#include <playcore/FolderTree.h>

#include <QTreeWidget>
#include <functional>
#include <unordered_set>

namespace kestrel {

class CFolderTreeCtrl : public QTreeWidget, public playcore::FolderTree {
    Q_OBJECT
public:
    static constexpr int kId = 38300;
    static constexpr int kItemHeight = 22;

    explicit CFolderTreeCtrl(QWidget* parent);

    // Called with the newly selected item.
    std::function<void(playcore::TreeItem)> onSelectionChanged;

    // playcore::FolderTree
    void SetRootPath(const std::string& path) override { root_ = path; }
    std::string RootPath() const override { return root_; }
    playcore::TreeItem InsertItem(playcore::TreeItem parent, const std::string& text) override;
    void SetItemData(playcore::TreeItem item, uint32_t value) override;
    uint32_t ItemData(playcore::TreeItem item) const override;
    std::string ItemText(playcore::TreeItem item) const override;
    playcore::TreeItem Parent(playcore::TreeItem item) const override;
    std::vector<playcore::TreeItem> Children(playcore::TreeItem parent) const override;
    void DeleteChildren(playcore::TreeItem item) override;
    void DeleteAll() override;
    void Expand(playcore::TreeItem item) override;
    void Select(playcore::TreeItem item) override;
    playcore::TreeItem Selected() const override;

    // Root path + "/" + the texts from the top item down to `item`.
    std::string ItemPath(playcore::TreeItem item) const;
    // The item that follows `item` in the tree's display order (its first
    // child, else its next sibling, else the next sibling of an ancestor);
    // kNoItem at the end.
    playcore::TreeItem NextItem(playcore::TreeItem item) const;
    // The rectangle the item's text starts in (viewport coordinates); its
    // left edge is item height x (level + 1) - 2.
    QRect TextRect(playcore::TreeItem item) const;
    int Level(playcore::TreeItem item) const;

    static QTreeWidgetItem* ToWidgetItem(playcore::TreeItem item) {
        return reinterpret_cast<QTreeWidgetItem*>(item);
    }
    static playcore::TreeItem ToTreeItem(QTreeWidgetItem* item) {
        return reinterpret_cast<playcore::TreeItem>(item);
    }

protected:
    void paintEvent(QPaintEvent*) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}

private:
    // The item behind a handle, or null when no such item exists (any more).
    QTreeWidgetItem* Live(playcore::TreeItem item) const;
    void Forget(QTreeWidgetItem* item);

    std::string root_;
    std::unordered_set<QTreeWidgetItem*> live_;
    bool reporting_ = true;
};

} // namespace kestrel
