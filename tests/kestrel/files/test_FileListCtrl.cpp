// The recording list: which recordings the trigger filter shows, the row
// text rule, the colours the rows are painted in, and the selection moves
// that report a row.
#include "KestrelTestApp.h"

#include "FileFixtures.h"
#include "files/CFileListCtrl.h"
#include "files/FileListRules.h"

#include <playcore/RecordingNames.h>

#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace kestrel;
using filesfix::Descriptor;

namespace {

std::vector<std::string> Names(const playcore::RecordingList& list) {
    std::vector<std::string> names;
    for (const auto& d : list) {
        names.push_back(playcore::DescriptorName(d));
    }
    return names;
}

} // namespace

TEST(FileListRules, RowTextCutsTheCameraSuffix) {
    const struct {
        std::string name;
        QString text;
    } cases[] = {
        {"001_123456A_M.MP4", QStringLiteral("001_123456A")},
        {"JM05_001_123456A_M.MP4", QStringLiteral("JM05_001_123456A")},
        {"004_100000G_R.MP4", QStringLiteral("004_100000G")},
        // A first '.' before index 3 leaves the name whole; at 3 it cuts.
        {"ab.cd_M.MP4", QStringLiteral("ab.cd_M.MP4")},
        {"abc.mp4", QStringLiteral("a")},
        {"noextension", QStringLiteral("noextension")},
        // Characters, not bytes: two kanji before the dot are index 2.
        {"\xe6\x97\xa5\xe6\x9c\xac.mp4", QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac.mp4")},
        // Bytes that are not UTF-8 show as replacement characters.
        {"\xff\xfe\xfd_123456A_M.MP4", QStringLiteral("\uFFFD\uFFFD\uFFFD_123456A")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RowText(c.name), c.text) << c.name;
    }
}

TEST(FileListRules, RowColoursByTriggerAndCurrentRow) {
    const QColor black(0, 0, 0), white(255, 255, 255);
    const QColor lightYellow(0xFF, 0xFF, 0xCC), nearBlack(0x23, 0x18, 0x15);
    const QColor currentLight(0xB2, 0xB2, 0x8E), currentDark(0xB2, 0xB2, 0xB2);
    for (int code : {1, 2, 4, 5, 6, 8}) {
        EXPECT_EQ(RowColoursFor(code, false).fill, lightYellow) << code;
        EXPECT_EQ(RowColoursFor(code, false).text, black) << code;
        EXPECT_EQ(RowColoursFor(code, true).fill, currentLight) << code;
        EXPECT_EQ(RowColoursFor(code, true).text, black) << code;
    }
    for (int code : {0, 3, 7, playcore::kNoTrigger}) {
        EXPECT_EQ(RowColoursFor(code, false).fill, nearBlack) << code;
        EXPECT_EQ(RowColoursFor(code, false).text, white) << code;
        EXPECT_EQ(RowColoursFor(code, true).fill, currentDark) << code;
        EXPECT_EQ(RowColoursFor(code, true).text, black) << code;
    }
}

TEST(FileListRules, FilterGroups) {
    // Names the scans never accept (T, U, O, R, none) can still reach the
    // list through a joined or renamed file, so the filter covers them.
    const playcore::RecordingList full = {
        Descriptor("001_100000A_M.MP4"),     Descriptor("002_100000G_M.MP4"),
        Descriptor("003_100000M_M.MP4"),     Descriptor("004_100000P_M.MP4"),
        Descriptor("005_100000S_M.MP4"),     Descriptor("006_100000T_M.MP4"),
        Descriptor("007_100000U_M.MP4"),     Descriptor("008_100000O_M.MP4"),
        Descriptor("", "009_100000G_R.MP4"), Descriptor("notrigger.mp4"),
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(FilterDisplayed(full, kShowAll).size(), full.size());

    TriggerFilterFlags noParking = kShowAll;
    noParking[3] = false;
    EXPECT_EQ(Names(FilterDisplayed(full, noParking)),
              (V{"001_100000A_M.MP4", "002_100000G_M.MP4", "003_100000M_M.MP4", "005_100000S_M.MP4",
                 "007_100000U_M.MP4", "008_100000O_M.MP4", "009_100000G_R.MP4", "notrigger.mp4"}));

    TriggerFilterFlags noParkingImpact = kShowAll;
    noParkingImpact[4] = false;
    const auto shown = Names(FilterDisplayed(full, noParkingImpact));
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "005_100000S_M.MP4"), 0);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "007_100000U_M.MP4"), 0);
    EXPECT_EQ(shown.size(), full.size() - 2);

    // A rear-only recording is filtered by its rear name's trigger.
    TriggerFilterFlags noImpact = kShowAll;
    noImpact[1] = false;
    EXPECT_EQ(Names(FilterDisplayed(full, noImpact)).size(), full.size() - 2);

    // All flags off: only what has no flag (O and the unnamed) remains.
    const TriggerFilterFlags none{false, false, false, false, false};
    EXPECT_EQ(Names(FilterDisplayed(full, none)), (V{"008_100000O_M.MP4", "notrigger.mp4"}));
}

class FileList : public ::testing::Test {
protected:
    void SetUp() override {
        kestreltest::App();
        list = std::make_unique<CFileListCtrl>(nullptr);
        list->resize(200, 5 * CFileListCtrl::kRowHeight);
        list->onRowSelected = [this](int row) { reports.push_back(row); };
    }

    // The list shows a full list it does not own.
    void Show(playcore::RecordingList full) {
        shown = std::move(full);
        list->SetFullList(&shown);
    }

    std::unique_ptr<CFileListCtrl> list;
    playcore::RecordingList shown;
    std::vector<int> reports;
};

TEST_F(FileList, PaintsRowsByTriggerCurrentRowAndFrame) {
    Show({Descriptor("001_100000A_M.MP4"), Descriptor("002_100000G_M.MP4"),
          Descriptor("003_100000P_M.MP4"), Descriptor("", "004_100000M_R.MP4")});
    list->SelectRow(2);
    list->show();
    const QImage image = list->viewport()->grab().toImage();
    kestreltest::SaveArtifact(image, QStringLiteral("file_list_rows"));

    // A point inside each row, clear of the text (far right).
    const int x = list->viewport()->width() - 6;
    auto fillAt = [&](int row) { return image.pixelColor(x, row * CFileListCtrl::kRowHeight + 3); };
    EXPECT_EQ(fillAt(0), QColor(0x23, 0x18, 0x15));
    EXPECT_EQ(fillAt(1), QColor(0xFF, 0xFF, 0xCC));
    EXPECT_EQ(fillAt(2), QColor(0xB2, 0xB2, 0xB2)); // current, parking
    EXPECT_EQ(fillAt(3), QColor(0xFF, 0xFF, 0xCC)); // rear-only, manual
    // Every row is framed in grey; rows share their frame line.
    EXPECT_EQ(image.pixelColor(x, 0), QColor(0x88, 0x88, 0x88));
    EXPECT_EQ(image.pixelColor(x, CFileListCtrl::kRowHeight - 1), QColor(0x88, 0x88, 0x88));
    EXPECT_EQ(image.pixelColor(0, 10), QColor(0x88, 0x88, 0x88));
    // Below the rows: the list background.
    EXPECT_EQ(image.pixelColor(x, 4 * CFileListCtrl::kRowHeight + 5), QColor(0x23, 0x18, 0x15));
    // The rear-only row shows its rear name without suffix.
    EXPECT_EQ(list->rowText(3), QStringLiteral("004_100000M"));
    // Dark text on the light rows, white on the dark one: some text pixels.
    bool whiteText = false;
    for (int tx = 4; tx < 80 && !whiteText; ++tx) {
        for (int ty = 4; ty < 16; ++ty) {
            whiteText |= image.pixelColor(tx, ty).lightness() > 200;
        }
    }
    EXPECT_TRUE(whiteText);
}

TEST_F(FileList, SelectionMovesReportEachNewRowOnce) {
    playcore::RecordingList full;
    for (int i = 0; i < 30; ++i) {
        full.push_back(Descriptor(
            QStringLiteral("%1_100000A_M.MP4").arg(i + 1, 3, 10, QLatin1Char('0')).toStdString()));
    }
    Show(full);
    list->show();
    EXPECT_TRUE(reports.empty()); // filling selects nothing

    list->SelectFirstRow();
    list->SelectFirstRow(); // already selected: no second report
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(20, 2 * CFileListCtrl::kRowHeight + 5));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(20, 2 * CFileListCtrl::kRowHeight + 5));
    QTest::keyClick(list.get(), Qt::Key_Down);
    QTest::keyClick(list.get(), Qt::Key_End);
    EXPECT_EQ(reports, (std::vector<int>{0, 2, 3, 29}));
    // The last row was scrolled into view; a click below the rows is no row.
    EXPECT_EQ(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());

    // SelectRow makes the row current and scrolls; outside the list it only scrolls.
    list->SelectRow(5);
    EXPECT_EQ(list->currentRow(), 5);
    EXPECT_EQ(list->verticalScrollBar()->value(), 5 * CFileListCtrl::kRowHeight);
    list->SelectRow(400);
    EXPECT_EQ(list->currentRow(), 5);
    EXPECT_EQ(reports.back(), 5);
    // A click only selects; the current row is what the owner opened.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
    EXPECT_EQ(list->currentRow(), 5);
}

TEST_F(FileList, GrowingFullListAppendsRowsAndKeepsSelectionCurrentRowAndScroll) {
    list->SetTriggerFilter(1, false); // impact recordings hidden
    Show({});
    for (int i = 0; i < 12; ++i) {
        shown.push_back(Descriptor(QStringLiteral("%1_100000%2_M.MP4")
                                       .arg(i + 1, 3, 10, QLatin1Char('0'))
                                       .arg(i % 3 == 1 ? 'G' : 'A')
                                       .toStdString()));
    }
    list->FullListGrew(0);
    list->show();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
    list->SetCurrentRow(0);
    list->verticalScrollBar()->setValue(2 * CFileListCtrl::kRowHeight);
    ASSERT_EQ(list->RowCount(), 8);

    const std::size_t before = shown.size();
    for (int i = 12; i < 20; ++i) {
        shown.push_back(Descriptor(QStringLiteral("%1_100000%2_M.MP4")
                                       .arg(i + 1, 3, 10, QLatin1Char('0'))
                                       .arg(i % 3 == 1 ? 'G' : 'A')
                                       .toStdString()));
    }
    list->FullListGrew(before);
    list->FullListGrew(shown.size()); // nothing new: nothing changes
    EXPECT_EQ(list->RowCount(), 13);
    EXPECT_EQ(list->selectedRow(), 0);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(list->verticalScrollBar()->value(), 2 * CFileListCtrl::kRowHeight);
    EXPECT_EQ(reports, (std::vector<int>{0}));
    // The grown list is what a rebuild of the whole list gives.
    std::vector<QString> grown;
    for (int row = 0; row < list->RowCount(); ++row) {
        grown.push_back(list->rowText(row));
    }
    list->RebuildDisplayedList();
    for (int row = 0; row < list->RowCount(); ++row) {
        EXPECT_EQ(list->rowText(row), grown[static_cast<std::size_t>(row)]) << row;
    }
    EXPECT_EQ(grown.back(), QStringLiteral("019_100000A"));
}

TEST_F(FileList, FilterRebuildsAndSelectsTheFirstRow) {
    Show({Descriptor("001_100000A_M.MP4"), Descriptor("002_100000G_M.MP4"),
          Descriptor("003_100000P_M.MP4")});
    list->SelectRow(2);
    reports.clear();
    list->SetTriggerFilter(0, false);
    EXPECT_EQ(list->RowCount(), 2);
    EXPECT_EQ(list->rowText(0), QStringLiteral("002_100000G"));
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(reports, (std::vector<int>{0}));
    // The flags survive a new list.
    Show({Descriptor("010_100000A_M.MP4")});
    EXPECT_EQ(list->RowCount(), 0);
    EXPECT_FALSE(list->TriggerFilter(0));
    EXPECT_TRUE(list->TriggerFilter(1));
    // The scroll bar is always shown, never horizontal.
    EXPECT_EQ(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}
