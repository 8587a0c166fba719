// The folder tree: items and trigger bits from a generated card, the badge
// composition, item paths (names in any bytes), the indentation of the text
// and the order "next folder" walks in.
#include "KestrelTestApp.h"

#include "FileFixtures.h"
#include "files/CFolderTreeCtrl.h"
#include "files/FolderBadge.h"

#include <playcore/FolderScan.h>
#include <playcore/RecordingSource.h>

#include <gtest/gtest.h>

using namespace kestrel;
using playcore::kNoItem;
using playcore::TreeItem;
namespace fs = std::filesystem;

TEST(FolderBadge, QuartersFollowTheTriggerBits) {
    // Tile pixels sampled at the centre of each quarter (x, y in the image).
    const QPoint topLeft(4 + 3, 4 + 3), topRight(4 + 10, 4 + 3);
    const QPoint bottomLeft(4 + 3, 4 + 10), bottomRight(4 + 10, 4 + 10);
    const QColor tile = FolderBadge::TileColour();
    const struct {
        uint32_t bits;
        QColor tl, tr, bl, br;
    } cases[] = {
        {0x01, tile, tile, tile, tile}, // continuous only: the base tile alone
        {0x04 | 0x08, FolderBadge::BadgeColour(0x04), FolderBadge::BadgeColour(0x08), tile, tile},
        {0x02 | 0x10, tile, tile, FolderBadge::BadgeColour(0x02), FolderBadge::BadgeColour(0x10)},
        {0x1F, FolderBadge::BadgeColour(0x04), FolderBadge::BadgeColour(0x08),
         FolderBadge::BadgeColour(0x02), FolderBadge::BadgeColour(0x10)},
    };
    for (const auto& c : cases) {
        const QImage image = FolderBadge::Compose(c.bits);
        ASSERT_EQ(image.size(), QSize(20, 26));
        EXPECT_EQ(image.pixelColor(topLeft), c.tl) << c.bits;
        EXPECT_EQ(image.pixelColor(topRight), c.tr) << c.bits;
        EXPECT_EQ(image.pixelColor(bottomLeft), c.bl) << c.bits;
        EXPECT_EQ(image.pixelColor(bottomRight), c.br) << c.bits;
        // Nothing outside the tile: the tree's background shows through.
        EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
        EXPECT_EQ(image.pixelColor(10, 22).alpha(), 0);
    }
    // The four badge colours are told apart.
    EXPECT_NE(FolderBadge::BadgeColour(0x04), FolderBadge::BadgeColour(0x08));
    EXPECT_NE(FolderBadge::BadgeColour(0x02), FolderBadge::BadgeColour(0x10));
}

TEST(FolderTree, CardFoldersCarryTheirTriggerBitsAndDrawTheirBadge) {
    kestreltest::App();
    testsupport::TempDir dir;
    const fs::path card = dir / "CARD";
    // Folder 1: G, P; folder 2: A, A.
    filesfix::WriteSynthCard(card, 2, 2, "GPAA");
    CFolderTreeCtrl tree(nullptr);
    tree.resize(195, 200);
    std::vector<TreeItem> selections;
    tree.onSelectionChanged = [&](TreeItem item) { selections.push_back(item); };
    playcore::SerialCounter serials;
    playcore::RecordingSource source(tree, serials);
    source.OpenSource(card.string(), playcore::SourceKind::Removable);

    const std::vector<TreeItem> top = tree.Children(kNoItem);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(tree.ItemData(top[0]), 0x04u | 0x08u);
    EXPECT_EQ(tree.ItemData(top[1]), 0x01u);
    EXPECT_EQ(tree.Selected(), top[0]);
    EXPECT_EQ(selections, (std::vector<TreeItem>{top[0]})); // Select reports
    EXPECT_EQ(tree.ItemPath(top[1]), (card / tree.ItemText(top[1])).string());

    tree.show();
    const QImage image = tree.viewport()->grab().toImage();
    kestreltest::SaveArtifact(image, QStringLiteral("folder_tree_card"));
    const int h = CFolderTreeCtrl::kItemHeight;
    // Selected row: the highlight, inset by 3 pixels; badges top left (G) and top right (P).
    EXPECT_EQ(image.pixelColor(tree.viewport()->width() - 6, h / 2), QColor(0x00, 0xCC, 0xFF));
    EXPECT_EQ(image.pixelColor(2 + 4 + 3, 2 + 4 + 3), FolderBadge::BadgeColour(0x04));
    EXPECT_EQ(image.pixelColor(2 + 4 + 10, 2 + 4 + 3), FolderBadge::BadgeColour(0x08));
    EXPECT_EQ(image.pixelColor(2 + 4 + 3, 2 + 4 + 10), FolderBadge::TileColour());
    // Second row: not selected, the base tile alone.
    EXPECT_EQ(image.pixelColor(tree.viewport()->width() - 6, h + h / 2), QColor(0x23, 0x18, 0x15));
    EXPECT_EQ(image.pixelColor(2 + 4 + 3, h + 2 + 4 + 3), FolderBadge::TileColour());
}

TEST(FolderTree, ItemPathsIndentationAndNextFolder) {
    kestreltest::App();
    CFolderTreeCtrl tree(nullptr);
    tree.resize(195, 300);
    tree.SetRootPath("/media/card");
    const TreeItem a = tree.InsertItem(kNoItem, "20240101_001");
    const TreeItem b = tree.InsertItem(a, "sub");
    // A name that is not UTF-8 keeps its bytes for the path.
    const TreeItem c = tree.InsertItem(b, std::string("bad\xff\xfe"));
    const TreeItem d = tree.InsertItem(kNoItem, "20240102_002");
    tree.Expand(a);
    tree.Expand(b);

    EXPECT_EQ(tree.ItemPath(a), "/media/card/20240101_001");
    EXPECT_EQ(tree.ItemPath(c), std::string("/media/card/20240101_001/sub/bad\xff\xfe"));
    EXPECT_EQ(tree.ItemPath(kNoItem), "");
    tree.SetRootPath("");
    EXPECT_EQ(tree.ItemPath(b), "20240101_001/sub");
    EXPECT_EQ(tree.ToWidgetItem(c)->text(0), QStringLiteral("bad\uFFFD\uFFFD"));

    // The text of a level-2 item starts at 3 x item height - 2.
    tree.show();
    EXPECT_EQ(tree.Level(c), 2);
    EXPECT_EQ(tree.TextRect(c).left(), 3 * CFolderTreeCtrl::kItemHeight - 2);
    EXPECT_EQ(tree.TextRect(a).left(), CFolderTreeCtrl::kItemHeight - 2);

    // Display order: a, b, c, d, then the end.
    EXPECT_EQ(tree.NextItem(a), b);
    EXPECT_EQ(tree.NextItem(b), c);
    EXPECT_EQ(tree.NextItem(c), d);
    EXPECT_EQ(tree.NextItem(d), kNoItem);

    // Deleting children or everything reports no selection.
    int reports = 0;
    tree.onSelectionChanged = [&](TreeItem) { ++reports; };
    tree.Select(c);
    tree.DeleteChildren(a);
    tree.DeleteAll();
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(tree.Children(kNoItem).empty());

    // Handles kept across a rebuild name nothing; using them is harmless.
    for (TreeItem gone : {a, b, c, d}) {
        EXPECT_EQ(tree.ItemPath(gone), "");
        EXPECT_EQ(tree.NextItem(gone), kNoItem);
        EXPECT_EQ(tree.InsertItem(gone, "x"), kNoItem);
        EXPECT_TRUE(tree.Children(gone).empty());
        tree.Select(gone);
        tree.Expand(gone);
        tree.SetItemData(gone, 1);
    }
    EXPECT_EQ(tree.Selected(), kNoItem);
    EXPECT_EQ(reports, 1);
}
