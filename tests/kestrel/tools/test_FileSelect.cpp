// The file selection dialog as the user meets it: rows clicked with the mouse,
// check buttons pressed, totals read from the window, refusals and limits
// shown through the message prompts. The run rule is also checked on the
// selection logic alone with the cases that matter for a join.
#include "KestrelTestApp.h"

#include "shell/StartupPrompts.h"
#include "skin/CSkinCheckButton.h"
#include "skin/CSkinListCtrl.h"
#include "skin/CSkinTextButton.h"
#include "skin/UiResources.h"
#include "tools/CFileSelectDlg.h"
#include "tools/FileSelection.h"

#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kestrel;

namespace {

// Stands in for the prompts: it records each message as "caption: text" and always answers 1, so
// tests can compare messages.back() with an expected caption and text built from ui_.Text.
class RecordingPrompts : public StartupPrompts {
public:
    // Messages in the order they were shown, newest last.
    std::vector<QString> messages;
    int SelectProduct(QWidget*, const UiResources&) override { return 1; }
    int ShowMessage(QWidget*, const UiResources& ui, const QString& text, const QString& caption,
                    int) override {
        messages.push_back(caption + QStringLiteral(": ") + text);
        return 1;
    }
};

// Eight recordings of 100 MB main and 60 MB rear files; the rear file of row
// `noRear` (if any) is missing.
playcore::RecordingList Recordings(int count, int noRear = -1, std::uint64_t mainMiB = 100) {
    playcore::RecordingList list;
    for (int i = 0; i < count; ++i) {
        playcore::RecordingDescriptor d;
        char name[32];
        std::snprintf(name, sizeof name, "%03d_120%03dA", i + 1, i);
        d.mainName = std::string(name) + "_M.MP4";
        d.mainPath = "/card/DCIM/" + d.mainName;
        if (i != noRear) {
            d.rearName = std::string(name) + "_R.MP4";
            d.rearPath = "/card/DCIM/" + d.rearName;
            d.rearSize = 60 * FileSelection::kMiB;
        }
        d.mainSize = mainMiB * FileSelection::kMiB;
        d.listIndex = i;
        list.push_back(d);
    }
    return list;
}

// Walks rows in ascending order, so the expected vectors must be sorted too.
std::vector<int> TickedRows(const FileSelection& s) {
    std::vector<int> rows;
    for (int i = 0; i < s.rowCount(); ++i) {
        if (s.Ticked(i)) {
            rows.push_back(i);
        }
    }
    return rows;
}

// Each case starts from a fresh selection of eight rows with row 4 lacking its rear file, so ticks
// never carry over; only the last click's acceptance is checked. E.g. both cameras, clicks 2 then
// 6: the run grows from 2 towards 6 but stops before row 4, ticking 2 and 3 and refusing.
TEST(FileSelectionRules, RunRuleCases) {
    struct Case {
        const char* name;
        int joinMode;
        std::vector<int> clicks;
        std::vector<int> ticked;
        bool lastAccepted;
    };
    // Row 4 has no rear file.
    const std::vector<Case> cases = {
        {"both cameras stop at the row without a rear file",
         FileSelection::kJoinBoth,
         {2, 6},
         {2, 3},
         false},
        {"main only runs over it", FileSelection::kJoinMain, {2, 6}, {2, 3, 4, 5, 6}, true},
        {"upwards stops at an unusable row", FileSelection::kJoinBoth, {6, 1}, {5, 6}, false},
        {"a first click on an unusable row ticks nothing",
         FileSelection::kJoinBoth,
         {4},
         {},
         false},
        {"clicking the first row drops it", FileSelection::kJoinMain, {1, 3, 1}, {2, 3}, true},
        {"clicking inside cuts the run", FileSelection::kJoinMain, {0, 5, 3}, {0, 1, 2}, true},
        {"clicking a lone run empties it", FileSelection::kJoinMain, {3, 3}, {}, true},
        {"no camera joined: nothing can be ticked", FileSelection::kJoinNone, {1}, {}, false},
    };
    for (const Case& c : cases) {
        FileSelection s(FileSelection::kJoin);
        s.SetRows(Recordings(8, 4));
        s.SetJoinMode(c.joinMode);
        // Every case has at least one click, so this start value is always overwritten.
        bool accepted = true;
        for (int row : c.clicks) {
            accepted = s.Click(row);
        }
        EXPECT_EQ(TickedRows(s), c.ticked) << c.name;
        EXPECT_EQ(accepted, c.lastAccepted) << c.name;
    }
}

// In join mode SelectAll grows the run around the ticked row 6: down to 7, up until row 4 blocks
// it, giving 5, 6, 7 and false. Delete mode ticks rows one by one with no run, and a row without a
// rear file stays selectable.
TEST(FileSelectionRules, SelectAllAndDeleteMode) {
    FileSelection join(FileSelection::kJoin);
    join.SetRows(Recordings(8, 4));
    join.SetJoinMode(FileSelection::kJoinBoth);
    join.Click(6);
    EXPECT_FALSE(join.SelectAll()); // row 4 limits it upwards
    EXPECT_EQ(TickedRows(join), (std::vector<int>{5, 6, 7}));

    FileSelection del(FileSelection::kDelete);
    del.SetRows(Recordings(5, 2));
    EXPECT_TRUE(del.Click(1));
    EXPECT_TRUE(del.Click(3));
    EXPECT_EQ(TickedRows(del), (std::vector<int>{1, 3}));
    EXPECT_TRUE(del.SelectAll());
    EXPECT_EQ(del.Chosen().size(), 5U);
    // Delete mode adds both cameras into one total; the missing rear counts nothing.
    const FileSelection::Totals t = del.ComputeTotals();
    EXPECT_EQ(t.mainCount, 5);
    EXPECT_EQ(t.rearCount, 4);
    EXPECT_TRUE(t.okEnabled);
}

// The .AVI row is dropped for a join but the lower-case "y.mp4" is kept, so the extension test
// ignores case; delete mode keeps all three rows.
TEST(FileSelectionRules, JoinOffersOnlyMp4Files) {
    playcore::RecordingList list = Recordings(3);
    list[1].mainPath = "/card/x.AVI";
    list[2].mainPath = "/card/y.mp4";
    FileSelection join(FileSelection::kJoin);
    join.SetRows(list);
    EXPECT_EQ(join.rowCount(), 2);
    FileSelection del(FileSelection::kDelete);
    del.SetRows(list);
    EXPECT_EQ(del.rowCount(), 3);
}

// 11 × 100 MiB = 1100 is over the limit and refused with text 139; 8 × 128 = 1024 is exactly at it
// and allowed; 100 rows of 1 MiB pass the size limit but are refused with text 142 for their
// count, while the rear count is not judged because the rear camera is not joined.
TEST(FileSelectionRules, LimitsAtOk) {
    FileSelection eleven(FileSelection::kJoin);
    eleven.SetRows(Recordings(11));
    eleven.SetJoinMode(FileSelection::kJoinMain);
    eleven.SelectAll();
    EXPECT_TRUE(eleven.ComputeTotals().mainOver); // 1100 MB
    EXPECT_EQ(eleven.OkRefusal(), 139);

    FileSelection exactly(FileSelection::kJoin);
    exactly.SetRows(Recordings(8, -1, 128)); // 1024 MB is still allowed
    exactly.SetJoinMode(FileSelection::kJoinMain);
    exactly.SelectAll();
    EXPECT_FALSE(exactly.ComputeTotals().mainOver);
    EXPECT_EQ(exactly.OkRefusal(), 0);

    FileSelection hundred(FileSelection::kJoin);
    hundred.SetRows(Recordings(100, -1, 1));
    hundred.SetJoinMode(FileSelection::kJoinMain);
    hundred.SelectAll();
    EXPECT_EQ(hundred.OkRefusal(), 142);
    EXPECT_FALSE(hundred.ComputeTotals().rearTooMany); // rear not joined
}

// App() makes sure the application exists before any widget; each test gets fresh resources at 96
// dpi and an empty prompt record.
class FileSelectDialog : public ::testing::Test {
protected:
    void SetUp() override {
        kestreltest::App();
        ui_.InitWith(96, 96, 0, std::filesystem::temp_directory_path());
    }

    // Clicks a row of the list with the mouse, as the user does.
    static void ClickRow(CFileSelectDlg& dlg, int row) {
        CSkinListCtrl* list = dlg.list();
        // Aims at the centre of column 1 of the row. Sending the events posted to the dialog
        // applies the click's effects before the caller asserts on them.
        const QRect cell = list->visualRect(list->model()->index(row, 1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QCoreApplication::sendPostedEvents(&dlg);
    }
    static void Press(CFileSelectDlg& dlg, int id) {
        // Clicks at a fixed point inside the check button, the same point the other skin check
        // boxes are clicked at.
        QTest::mouseClick(dlg.checkButton(id), Qt::LeftButton, {}, QPoint(6, 10));
    }

    UiResources ui_;
    RecordingPrompts prompts_;
};

} // namespace

// A join dialog opens with both cameras joined: the rear box is ticked, the show-all box is hidden
// and OK stays off until a row is ticked.
TEST_F(FileSelectDialog, JoinModeWithBothCamerasRefusesTheRowWithoutRear) {
    CFileSelectDlg dlg(nullptr, ui_, prompts_, FileSelection::kJoin);
    dlg.SetDisplayedList(Recordings(8, 4));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.size(), QSize(470, 500));
    EXPECT_EQ(dlg.list()->geometry(), QRect(10, 30, 450, 360));
    EXPECT_EQ(dlg.okButton()->geometry(), QRect(340, 460, 120, 30));
    EXPECT_EQ(dlg.okButton()->text(), ui_.Text(45));
    EXPECT_FALSE(dlg.checkButton(CFileSelectDlg::kShowAllId)->isVisible());
    EXPECT_TRUE(dlg.IsChecked(dlg.checkButton(CFileSelectDlg::kJoinRearId)));
    EXPECT_EQ(dlg.joinMode(), FileSelection::kJoinBoth);
    EXPECT_FALSE(dlg.okButton()->isEnabled());

    ClickRow(dlg, 2);
    ClickRow(dlg, 6);
    // The same run as the rule case: rows 2 and 3 show state 3 and row 4 does not. Totals are 2 ×
    // 100 = 200 MB main and 2 × 60 = 120 MB rear.
    EXPECT_EQ(dlg.list()->ItemState(2), 3);
    EXPECT_EQ(dlg.list()->ItemState(3), 3);
    EXPECT_NE(dlg.list()->ItemState(4), 3);
    EXPECT_EQ(dlg.mainTotal()->text(), QStringLiteral("200 MB"));
    EXPECT_EQ(dlg.rearTotal()->text(), QStringLiteral("120 MB"));
    EXPECT_TRUE(dlg.okButton()->isEnabled());
    // The refusal is told half a second later.
    EXPECT_TRUE(prompts_.messages.empty());
    // The refusal comes from a later timer, so it waits up to two seconds; caption is text 106,
    // message text 179.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !prompts_.messages.empty(); }, 2000));
    EXPECT_EQ(prompts_.messages.back(), ui_.Text(106) + QStringLiteral(": ") + ui_.Text(179));
    kestreltest::SaveArtifact(dlg.grab().toImage(), QStringLiteral("file_select_join"));

    // Switching a camera drops every tick.
    Press(dlg, CFileSelectDlg::kJoinRearId);
    EXPECT_EQ(dlg.joinMode(), FileSelection::kJoinMain);
    EXPECT_EQ(dlg.mainTotal()->text(), QStringLiteral("0 MB"));
    EXPECT_FALSE(dlg.okButton()->isEnabled());
}

// Choosing the upload conversion turns the rear camera off and locks it; turning the main camera
// off then clears the conversion, leaves no camera joined and unlocks the rear box.
TEST_F(FileSelectDialog, UploadConversionLeavesTheMainCameraAlone) {
    CFileSelectDlg dlg(nullptr, ui_, prompts_, FileSelection::kJoin);
    dlg.SetDisplayedList(Recordings(4));
    dlg.show();
    Press(dlg, CFileSelectDlg::kConvertId);
    EXPECT_TRUE(dlg.uploadConversion());
    EXPECT_EQ(dlg.joinMode(), FileSelection::kJoinMain);
    EXPECT_FALSE(dlg.IsChecked(dlg.checkButton(CFileSelectDlg::kJoinRearId)));
    EXPECT_FALSE(dlg.checkButton(CFileSelectDlg::kJoinRearId)->isEnabled());
    // Main off afterwards: the conversion goes off with it.
    Press(dlg, CFileSelectDlg::kJoinMainId);
    EXPECT_FALSE(dlg.uploadConversion());
    EXPECT_FALSE(dlg.IsChecked(dlg.checkButton(CFileSelectDlg::kConvertId)));
    EXPECT_EQ(dlg.joinMode(), FileSelection::kJoinNone);
    EXPECT_TRUE(dlg.checkButton(CFileSelectDlg::kJoinRearId)->isEnabled());
}

// Rear off and select all gives 11 × 100 = 1100 MB, drawn in red; OK then shows text 139 under
// "ERROR" and the dialog stays open.
TEST_F(FileSelectDialog, OkRefusesOversizeAndReturnsTheChosenRows) {
    CFileSelectDlg dlg(nullptr, ui_, prompts_, FileSelection::kJoin);
    dlg.SetDisplayedList(Recordings(11, -1, 100));
    dlg.show();
    Press(dlg, CFileSelectDlg::kJoinRearId); // main only
    Press(dlg, CFileSelectDlg::kSelectAllId);
    EXPECT_EQ(dlg.mainTotal()->text(), QStringLiteral("1100 MB"));
    EXPECT_EQ(dlg.mainTotal()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
    EXPECT_EQ(prompts_.messages.back(), QStringLiteral("ERROR: ") + ui_.Text(139));
    EXPECT_TRUE(dlg.isVisible());

    // Un-ticking the first row brings it to 1000 MB: OK ends the dialog.
    ClickRow(dlg, 0);
    EXPECT_EQ(dlg.mainTotal()->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    int result = 0;
    // The zero-delay timer fires inside RunModal's loop, so the click reaches the modal dialog;
    // result 1 means accepted, and the first chosen row is the old row 1.
    QTimer::singleShot(0, &dlg, [&] { QTest::mouseClick(dlg.okButton(), Qt::LeftButton); });
    result = dlg.RunModal();
    EXPECT_EQ(result, 1);
    ASSERT_EQ(dlg.chosen().size(), 10U);
    EXPECT_EQ(dlg.chosen().front().mainName, "002_120001A_M.MP4");
}

// A displayed list of 1600 is cut to 1500 and text 105 is shown at once, before the dialog
// appears; delete mode uses text 47 for the title and OK and shows the show-all box.
TEST_F(FileSelectDialog, DeleteModeShowsAllOfTheCollectionAndCutsAt1500) {
    CFileSelectDlg dlg(nullptr, ui_, prompts_, FileSelection::kDelete);
    playcore::RecordingList collection = Recordings(1600);
    dlg.SetCollection(playcore::RecordingList(collection.begin(), collection.begin() + 1500));
    dlg.SetDisplayedList(collection);
    EXPECT_EQ(prompts_.messages.back(), QStringLiteral("ERROR: ") + ui_.Text(105));
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), ui_.Text(47));
    EXPECT_EQ(dlg.okButton()->text(), ui_.Text(47));
    EXPECT_TRUE(dlg.checkButton(CFileSelectDlg::kShowAllId)->isVisible());
    EXPECT_EQ(dlg.list()->topLevelItemCount(), 1500);

    // Show all: the collection instead of the displayed list.
    CFileSelectDlg filtered(nullptr, ui_, prompts_, FileSelection::kDelete);
    filtered.SetCollection(Recordings(6, 5));
    filtered.SetDisplayedList(Recordings(2));
    filtered.show();
    EXPECT_EQ(filtered.list()->topLevelItemCount(), 2);
    Press(filtered, CFileSelectDlg::kShowAllId);
    EXPECT_EQ(filtered.list()->topLevelItemCount(), 6);
    EXPECT_EQ(filtered.list()->topLevelItem(5)->text(2), QStringLiteral("0 MB"));
    ClickRow(filtered, 5);
    ClickRow(filtered, 0);
    // Delete mode adds both cameras into the main total: row 0 gives 100 + 60 and row 5 gives 100
    // + 0, so 260 MB, while the rear total stays at 0 MB.
    EXPECT_EQ(filtered.mainTotal()->text(), QStringLiteral("260 MB"));
    EXPECT_TRUE(filtered.okButton()->isEnabled());
    // The second total stays on show, at its own place, with its "0 MB".
    EXPECT_TRUE(filtered.rearTotal()->isVisible());
    EXPECT_EQ(filtered.rearTotal()->text(), QStringLiteral("0 MB"));
    EXPECT_FALSE(filtered.rearTotal()->geometry().intersects(filtered.mainTotal()->geometry()));
    kestreltest::SaveArtifact(filtered.grab().toImage(), QStringLiteral("file_select_delete"));
}
