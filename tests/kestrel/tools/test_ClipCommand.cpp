// Clips from the window: the movie view's menu item, the clip dialog's range
// around the position with its times of day and cameras, the clip written as
// the running file tool and then listed, opened and played by the viewer
// with its graph and map; a cancel by "先頭", a full disk and a pulled card
// that leave nothing behind. Screenshots go to BRIVONA_BUILD_DIR/artifacts/kestrel.
#include "FileToolsFixture.h"

#include "files/CFileListCtrl.h"
#include "panels/CGSensorDlg.h"
#include "panels/CInfoDlg.h"
#include "panels/MapFeeder.h"
#include "playback/PlaybackModel.h"
#include "support/MainWindowParts.h"
#include "tools/CClipDlg.h"
#include "tools/ClipChoice.h"
#include "views/CMovieMenu.h"
#include "views/CMovieStatic.h"
#include "views/MovieMenuModel.h"

#include <QContextMenuEvent>
#include <QLabel>

#include <cmath>
#include <cstdio>

using kestreltest::BottomButtonAt;
using kestreltest::Filer;
using kestreltest::Graph;
using kestreltest::InfoPanel;
using kestreltest::View;

using namespace kestrel;
using namespace filetoolsfix;

namespace {

constexpr int kTextDone = 48;
constexpr int kTextClipFailed = 221;
constexpr int kTextFileExists = 93;
constexpr double kFrameSec = 0.034364;          // the generator's frame period at 29.1 fps
constexpr int kStartOfDay = 9 * 3600 + 30 * 60; // the generator's 09:30:00

std::string Hms(int secondsOfDay) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", secondsOfDay / 3600, secondsOfDay / 60 % 60,
                  secondsOfDay % 60);
    return text;
}

struct SourceRecording {
    double seconds = 45.0;
    bool rear = true;
    std::vector<double> impactsSec; // X-axis impacts the graph marks as events
    int mainSize = 64;
    int crf = 23;
    int grain = 0;
    std::string stem = "001_093000G";
    synth::DateTime start; // the generator's 2024-05-17 09:30:00
};

SourceRecording Source(double seconds, bool rear, std::vector<double> impactsSec) {
    SourceRecording source;
    source.seconds = seconds;
    source.rear = rear;
    source.impactsSec = std::move(impactsSec);
    return source;
}

class ClipInWindow : public FileToolsInWindow {
protected:
    // A recording (by default "001_093000G") in a folder of its own that the
    // viewer opens.
    void WriteSource(const SourceRecording& source) {
        source_ = dir_ / "REC" / "20240517_001";
        fs::create_directories(source_);
        for (synth::Camera camera : {synth::Camera::Main, synth::Camera::Rear}) {
            const bool main = camera == synth::Camera::Main;
            if (!main && !source.rear) {
                continue;
            }
            synth::RecordingOptions o;
            o.camera = camera;
            o.width = source.mainSize;
            o.height = main ? source.mainSize : source.mainSize * 9 / 16;
            o.durationSec = source.seconds;
            o.audio = false;
            o.crf = source.crf;
            o.grain = source.grain;
            o.start = source.start;
            for (double t : source.impactsSec) {
                o.sensor.events.push_back({t, 0.3, 'X', -0.8, 0, -1, -1});
            }
            std::string error;
            ASSERT_TRUE(synth::WriteRecording(
                (source_ / (source.stem + (main ? "_M.MP4" : "_R.MP4"))).string(), o, &error))
                << error;
        }
    }

    // Opens a row by a click on it and waits for its graph.
    void OpenRow(CKestrelDlg& dlg, int row) {
        CFileListCtrl* list = Filer(dlg)->list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->RowRect(row).center());
        ASSERT_TRUE(WaitFor([&] {
            return dlg.movieLoaded() && dlg.playbackModel().currentIndex() == row &&
                   Graph(dlg)->loaded();
        }));
    }
    void OpenFirstRow(CKestrelDlg& dlg) { OpenRow(dlg, 0); }

    // The context menu a right click on the main camera's view opens.
    static CMovieMenu* RightClick(CKestrelDlg& dlg) {
        CMovieStatic* view = View(dlg, 0);
        const QPoint at = view->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->mapToGlobal(at));
        QApplication::sendEvent(view, &event);
        for (CMovieMenu* menu : dlg.findChildren<CMovieMenu*>()) {
            if (menu->isVisible()) {
                return menu;
            }
        }
        return nullptr;
    }
    static int IndexOf(const CMovieMenu& menu, int command) {
        for (size_t i = 0; i < menu.items().size(); ++i) {
            if (menu.items()[i].command == command) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // Right click, then a click on "クリップを保存"; returns once the command
    // has started its tool (or given up).
    void ClipFromMenu(CKestrelDlg& dlg) {
        CMovieMenu* menu = RightClick(dlg);
        ASSERT_NE(menu, nullptr);
        const int item = IndexOf(*menu, CmdClip);
        ASSERT_GE(item, 0);
        ASSERT_TRUE(menu->items()[static_cast<size_t>(item)].enabled);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->ItemRect(item).center());
    }
    // The next clip dialog: `look` runs with it on screen, then OK (or Cancel).
    void AnswerClip(std::function<void(CClipDlg&)> look, bool ok = true) {
        Expect([look, ok](QWidget* modal) {
            auto* dialog = qobject_cast<CClipDlg*>(modal);
            if (dialog == nullptr) {
                return false;
            }
            if (look) {
                look(*dialog);
            }
            QTest::mouseClick(dialog->button(ok ? CClipDlg::kOkId : CClipDlg::kCancelId),
                              Qt::LeftButton);
            return true;
        });
    }
    static void Press(CClipDlg& dialog, int id, int times) {
        for (int i = 0; i < times; ++i) {
            QTest::mouseClick(dialog.button(id), Qt::LeftButton);
        }
    }
    static std::string Text(const QLabel* label) { return label->text().toStdString(); }
    void RememberClipFolder(const fs::path& folder) {
        playcore::WriteSetting(dir_.path(), "FOLDERPATH", "CLIP_FOLDER", folder.string());
    }
};

} // namespace

TEST(ClipChoiceRules, RangeAroundThePositionCutToTheRecording) {
    struct Case {
        double position, duration;
        int before, after;
        double from, to;
        bool cutAtEnd;
        const char* start;
        const char* end;
    };
    const Case cases[] = {
        {20.5, 45.0, 15, 15, 5.5, 35.5, false, "09:30:05", "09:30:35"},
        {5.0, 45.0, 15, 15, 0.0, 20.0, false, "09:30:00", "09:30:20"},  // start of the file
        {40.0, 45.0, 15, 15, 25.0, 45.0, true, "09:30:25", "09:30:45"}, // past the end
        {40.0, 45.0, 2, 0, 38.0, 40.0, false, "09:30:38", "09:30:40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        ClipChoice choice(c.position, c.duration, kStartOfDay, true, true);
        choice.SetBefore(c.before);
        choice.SetAfter(c.after);
        EXPECT_DOUBLE_EQ(choice.fromSec(), c.from);
        EXPECT_DOUBLE_EQ(choice.toSec(), c.to);
        EXPECT_EQ(choice.cutAtEnd(), c.cutAtEnd);
        EXPECT_EQ(choice.StartText(), c.start);
        EXPECT_EQ(choice.EndText(), c.end);
    }
    // Nothing on either side: nothing to keep. The sides stay in bounds.
    ClipChoice empty(10.0, 45.0, kStartOfDay, true, false);
    empty.SetBefore(-3);
    empty.SetAfter(0);
    EXPECT_EQ(empty.before(), 0);
    EXPECT_FALSE(empty.valid());
    empty.SetAfter(ClipChoice::kMaxSideSec + 1);
    EXPECT_EQ(empty.after(), ClipChoice::kMaxSideSec);
    // Without a rear file only the main camera can be kept.
    EXPECT_EQ(empty.mode(), playcore::JoinMode::Main);
    empty.SetMode(playcore::JoinMode::Both);
    EXPECT_EQ(empty.mode(), playcore::JoinMode::Main);

    // A recording started just before midnight ends the next day; a start
    // known only from the file name (no GPS) still gives the times.
    ClipChoice late(10.0, 45.0, 23 * 3600 + 59 * 60 + 55.5, true, true);
    EXPECT_EQ(late.StartText(), "23:59:55");
    EXPECT_EQ(late.EndText(), "00:00:20");
    EXPECT_EQ(ClipChoice(1, 2, std::nullopt, true, true).StartText(), "--:--:--");

    // A next recording of 20 s: the range runs on into it, up to its end.
    ClipChoice across(40.0, 45.0, kStartOfDay, true, true);
    across.SetNextRecording(20.0);
    EXPECT_TRUE(across.runsIntoNext());
    EXPECT_FALSE(across.cutAtEnd());
    EXPECT_DOUBLE_EQ(across.toSec(), 55.0);
    EXPECT_EQ(across.EndText(), "09:30:55");
    across.SetAfter(30);
    EXPECT_TRUE(across.cutAtEnd());
    EXPECT_DOUBLE_EQ(across.toSec(), 65.0);
    across.SetAfter(4);
    EXPECT_FALSE(across.runsIntoNext());
    EXPECT_EQ(NameTimeOfDay("/card/JB02_001_235958G_M.MP4"), 23 * 3600 + 59 * 60 + 58.0);
    EXPECT_EQ(NameTimeOfDay("001_093000A_R.MP4"), kStartOfDay);
    EXPECT_EQ(NameTimeOfDay("001_996000A_M.MP4"), std::nullopt);
    EXPECT_EQ(NameTimeOfDay("notes.txt"), std::nullopt);
}

// The incident: a click on the graph jumps to it, then the menu item and OK
// keep 15 s either side; the clip is listed and plays like a recording.
TEST_F(ClipInWindow, IncidentClipInTwoClicksPlaysWithItsGraphAndMap) {
    WriteSource(Source(45.0, true, {20.5}));
    RememberClipFolder(Out());
    auto dlg = Start(1);
    OpenFirstRow(*dlg);
    const auto card = Fingerprint(Folder());
    CGSensorDlg& graph = *Graph(*dlg);
    const PlaybackModel& sd = dlg->playbackModel();
    ASSERT_EQ(sd.events().size(), 1U);
    const std::int64_t eventFrame = sd.events().front().jumpFrame;
    QTest::mouseClick(&graph, Qt::RightButton, {}, QPoint(300, 40));
    ASSERT_TRUE(WaitFor([&] { return graph.currentFrame() == eventFrame; }))
        << graph.currentFrame() << " vs " << eventFrame;

    const double eventSec = static_cast<double>(eventFrame) * kFrameSec;
    const std::string start = Hms(kStartOfDay + static_cast<int>(std::floor(eventSec - 15)));
    const std::string end = Hms(kStartOfDay + static_cast<int>(std::floor(eventSec + 15)));
    AnswerClip([&](CClipDlg& d) {
        EXPECT_EQ(Text(d.beforeValue()), "15");
        EXPECT_EQ(Text(d.afterValue()), "15");
        EXPECT_EQ(d.startTime()->text(), dlg->ui().Text(216) + QString::fromStdString(start));
        EXPECT_EQ(d.endTime()->text(), dlg->ui().Text(217) + QString::fromStdString(end));
        EXPECT_FALSE(d.endNote()->isVisible());
        EXPECT_TRUE(d.cameraButton(playcore::JoinMode::Both)->held());
        EXPECT_TRUE(d.cameraButton(playcore::JoinMode::Rear)->isEnabled());
        EXPECT_EQ(d.folderLabel()->toolTip().toStdString(), Out().string());
        kestreltest::SaveArtifact(d.grab().toImage(), QStringLiteral("clip_dialog"));
    });
    ClipFromMenu(*dlg);
    ASSERT_TRUE(ToolEnded(*dlg));
    EXPECT_TRUE(WaitFor([&] { return prompts_.Saw(dlg->ui().Text(kTextDone)); }));
    EXPECT_FALSE(prompts_.Saw(dlg->ui().Text(kTextClipFailed)));
    const std::vector<fs::path> clips = FilesIn(Out());
    ASSERT_EQ(clips.size(), 2U);
    EXPECT_EQ(Fingerprint(Folder()), card);
    EXPECT_EQ(playcore::ReadSetting(dir_.path(), "FOLDERPATH", "CLIP_FOLDER"), Out().string());

    // The clip's folder in the viewer: one recording, both cameras paired,
    // named with the source's trigger and the time it starts at.
    dlg.reset();
    source_ = Out();
    dlg = Start(1);
    const playcore::RecordingDescriptor listed = *Filer(*dlg)->DisplayedAt(0);
    EXPECT_EQ(listed.mainName.rfind("JB01_001_0930", 0), 0U) << listed.mainName;
    EXPECT_EQ(listed.rearName.substr(0, 15), listed.mainName.substr(0, 15));
    EXPECT_EQ(listed.mainName.substr(15), "G_M.MP4");
    OpenFirstRow(*dlg);
    // Thirty seconds from the key frame at or before the asked start.
    const double clipSec = static_cast<double>(dlg->playbackModel().frameCount()) * kFrameSec;
    EXPECT_GT(clipSec, 29.9);
    EXPECT_LT(clipSec, 31.2);
    // Its graph has the impact, about 15 s in; its map has a track.
    ASSERT_EQ(dlg->playback().model().events().size(), 1U);
    const double impactSec =
        static_cast<double>(dlg->playback().model().events().front().jumpFrame) * kFrameSec;
    EXPECT_NEAR(impactSec, clipSec - 15.0, 0.5);
    EXPECT_GT(dlg->mapFeed()->folderGps().size(), 0U);
    // The panel's time of day goes on from the source's.
    const std::string date = InfoPanel(*dlg)->DateText().toStdString();
    EXPECT_EQ(date.substr(0, 11), "2024/05/17 ");
    const int shown = std::stoi(date.substr(11, 2)) * 3600 + std::stoi(date.substr(14, 2)) * 60 +
                      std::stoi(date.substr(17, 2));
    const int asked = kStartOfDay + static_cast<int>(std::floor(eventSec - 15));
    EXPECT_GE(shown, asked - 2) << date;
    EXPECT_LE(shown, asked) << date;
    Click(*dlg, BtnPlay);
    ASSERT_TRUE(WaitFor([&] { return Graph(*dlg)->currentFrame() >= 10; }));
    kestreltest::SaveArtifact(dlg->Screenshot(), QStringLiteral("clip_playing"));
}

// A recording without a rear file, near its end: only the main camera, the
// range cut at the end (and said so), the sides stepped by the buttons; a
// cancelled dialog writes nothing.
TEST_F(ClipInWindow, DialogStepsTheRangeAndCutsItAtTheEnd) {
    WriteSource(Source(20.0, false, {18.0}));
    RememberClipFolder(Out());
    auto dlg = Start(1);
    OpenFirstRow(*dlg);
    CGSensorDlg& graph = *Graph(*dlg);
    ASSERT_EQ(dlg->playbackModel().events().size(), 1U);
    const std::int64_t eventFrame = dlg->playbackModel().events().front().jumpFrame;
    QTest::mouseClick(&graph, Qt::RightButton, {}, QPoint(300, 40));
    ASSERT_TRUE(WaitFor([&] { return graph.currentFrame() == eventFrame; }));
    const double eventSec = static_cast<double>(eventFrame) * kFrameSec;

    bool looked = false;
    AnswerClip(
        [&](CClipDlg& d) {
            looked = true;
            EXPECT_TRUE(d.cameraButton(playcore::JoinMode::Main)->held());
            EXPECT_FALSE(d.cameraButton(playcore::JoinMode::Rear)->isEnabled());
            EXPECT_FALSE(d.cameraButton(playcore::JoinMode::Both)->isEnabled());
            // 582 frames of 34.364 ms: the recording ends at 19.99 s.
            EXPECT_TRUE(d.endNote()->isVisible());
            EXPECT_EQ(d.endTime()->text(), dlg->ui().Text(217) + QStringLiteral("09:30:19"));
            kestreltest::SaveArtifact(d.grab().toImage(), QStringLiteral("clip_dialog_at_end"));
            // Clicks on a disabled camera change nothing.
            QTest::mouseClick(d.cameraButton(playcore::JoinMode::Both), Qt::LeftButton, {},
                              QPoint(6, 10));
            EXPECT_EQ(d.choice().mode(), playcore::JoinMode::Main);

            Press(d, CClipDlg::kAfterLessId, 15);
            EXPECT_EQ(Text(d.afterValue()), "0");
            EXPECT_FALSE(d.endNote()->isVisible());
            EXPECT_FALSE(d.button(CClipDlg::kAfterLessId)->isEnabled());
            Press(d, CClipDlg::kBeforeLessId, 15);
            EXPECT_FALSE(d.button(CClipDlg::kOkId)->isEnabled()) << "nothing to keep";
            Press(d, CClipDlg::kBeforeMoreId, 3);
            EXPECT_EQ(Text(d.beforeValue()), "3");
            EXPECT_TRUE(d.button(CClipDlg::kOkId)->isEnabled());
            EXPECT_EQ(Text(d.startTime()),
                      (dlg->ui().Text(216) +
                       QString::fromStdString(
                           Hms(kStartOfDay + static_cast<int>(std::floor(eventSec - 3)))))
                          .toStdString());
        },
        false);
    ClipFromMenu(*dlg);
    EXPECT_TRUE(looked);
    EXPECT_FALSE(dlg->toolRunning());
    EXPECT_TRUE(prompts_.messages.empty());
    EXPECT_TRUE(FilesIn(Out()).empty());
    // The recording stays where it was, paused at the incident.
    EXPECT_EQ(graph.currentFrame(), eventFrame);
}

// "先頭" while the clip is written: nothing under any name, no message, and
// the next clip is written as if nothing had happened.
TEST_F(ClipInWindow, CancelByStartLeavesNothing) {
    // Frames of noise kept losslessly: a write of some 100 MB, which is still
    // going when the click comes.
    SourceRecording noise = Source(10.0, true, {});
    noise.mainSize = 512;
    noise.crf = 0;
    noise.grain = 40;
    WriteSource(noise);
    RememberClipFolder(Out());
    auto dlg = Start(1);
    OpenFirstRow(*dlg);
    const auto card = Fingerprint(Folder());
    AnswerClip({});
    ClipFromMenu(*dlg);
    ASSERT_TRUE(dlg->toolRunning());
    QTest::mouseClick(BottomButtonAt(*dlg, BtnStart), Qt::LeftButton);
    ASSERT_TRUE(ToolEnded(*dlg));
    ASSERT_TRUE(WaitFor([&] { return dlg->movieLoaded(); }));
    EXPECT_TRUE(prompts_.messages.empty()) << prompts_.messages.front().toStdString();
    EXPECT_TRUE(FilesIn(Out()).empty());
    EXPECT_EQ(Fingerprint(Folder()), card);

    AnswerClip({});
    ClipFromMenu(*dlg);
    ASSERT_TRUE(ToolEnded(*dlg));
    EXPECT_TRUE(WaitFor([&] { return prompts_.Saw(dlg->ui().Text(kTextDone)); }));
    EXPECT_EQ(FilesIn(Out()).size(), 2U);
    EXPECT_EQ(Fingerprint(Folder()), card);
}

// A disk too small is refused before anything is written; a disk that fills
// up while the clip is written fails with nothing new on it and the older
// clip of that name as it was.
TEST_F(ClipInWindow, FullDiskLeavesNothingAndSaysSo) {
    WriteSource(Source(45.0, true, {}));
    const fs::path disk = dir_ / "disk";
    TmpfsMount mount(disk, 16 * 1024);
    if (!mount.ok()) {
        GTEST_SKIP() << mount.why();
    }
    RememberClipFolder(disk);
    auto dlg = Start(1);
    OpenFirstRow(*dlg);
    const auto card = Fingerprint(Folder());
    AnswerClip({});
    ClipFromMenu(*dlg);
    EXPECT_FALSE(dlg->toolRunning());
    EXPECT_TRUE(prompts_.SawFailure(dlg->ui().Text(kTextClipFailed), "not enough free space in"));
    EXPECT_TRUE(FilesIn(disk).empty());

    // Room enough at the check; the disk fills up at the overwrite question,
    // the last step before the worker writes. At position 0 the clip starts
    // at the recording's first second, so its names are the source's own
    // with the prefix.
    ASSERT_EQ(::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT, "size=8388608"), 0);
    const fs::path old = disk / "JB01_001_093000G_M.MP4";
    std::ofstream(old, std::ios::binary) << "an older clip";
    prompts_.messages.clear();
    prompts_.onMessage = [&](const QString& text) {
        if (text == dlg->ui().Text(kTextFileExists)) {
            std::FILE* filler = std::fopen((disk / "filler").c_str(), "wb");
            const std::string block(4096, 'x');
            while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
                   std::fflush(filler) == 0) {
            }
            std::fclose(filler);
        }
    };
    AnswerClip({});
    ClipFromMenu(*dlg);
    ASSERT_TRUE(ToolEnded(*dlg));
    prompts_.onMessage = nullptr;
    EXPECT_TRUE(WaitFor([&] { return prompts_.Saw(dlg->ui().Text(kTextClipFailed)); }));
    EXPECT_FALSE(prompts_.Saw(dlg->ui().Text(kTextDone)));
    EXPECT_EQ(FilesIn(disk), (std::vector<fs::path>{old, disk / "filler"}));
    EXPECT_EQ(ReadAll(old), "an older clip");
    EXPECT_EQ(Fingerprint(Folder()), card);
    EXPECT_EQ(playcore::ReadSetting(dir_.path(), "FOLDERPATH", "CLIP_FOLDER"), disk.string());
}

// The card pulled while the dialog is open: OK finds no recording, says so,
// and writes nothing; the recording is all there once the card is back.
TEST_F(ClipInWindow, CardPulledWhileTheDialogIsOpenWritesNothing) {
    WriteSource(Source(10.0, true, {}));
    RememberClipFolder(Out());
    auto dlg = Start(1);
    OpenFirstRow(*dlg);
    const fs::path folder = Folder();
    const fs::path pulled = dir_ / "pulled";
    const auto card = Fingerprint(folder);
    AnswerClip([&](CClipDlg&) { fs::rename(folder, pulled); });
    ClipFromMenu(*dlg);
    EXPECT_FALSE(dlg->toolRunning());
    EXPECT_TRUE(prompts_.Saw(dlg->ui().Text(kTextClipFailed)));
    EXPECT_TRUE(FilesIn(Out()).empty());
    EXPECT_EQ(Fingerprint(pulled), card);
}

// Near the end of a recording that the next one continues: the range runs on
// into it (the dialog says so) and the clip holds both parts as one
// recording.
TEST_F(ClipInWindow, RangePastTheEndRunsOnIntoTheNextRecording) {
    // Two recordings of one trigger, which the list shows together.
    SourceRecording before = Source(20.0, true, {15.0});
    before.stem = "001_093000A";
    WriteSource(before);
    SourceRecording next = Source(20.0, true, {});
    next.stem = "002_093020A";
    next.start.second = 20;
    WriteSource(next);
    RememberClipFolder(Out());
    auto dlg = Start(2);
    int first = -1;
    for (int row = 0; row < 2; ++row) {
        if (Filer(*dlg)->DisplayedAt(row)->mainName.rfind("001_", 0) == 0) {
            first = row;
        }
    }
    ASSERT_GE(first, 0);
    OpenRow(*dlg, first);
    const auto card = Fingerprint(Folder());
    CGSensorDlg& graph = *Graph(*dlg);
    ASSERT_EQ(dlg->playbackModel().events().size(), 1U);
    const std::int64_t eventFrame = dlg->playbackModel().events().front().jumpFrame;
    QTest::mouseClick(&graph, Qt::RightButton, {}, QPoint(300, 40));
    ASSERT_TRUE(WaitFor([&] { return graph.currentFrame() == eventFrame; }));
    const double eventSec = static_cast<double>(eventFrame) * kFrameSec;

    AnswerClip([&](CClipDlg& d) {
        EXPECT_TRUE(d.endNote()->isVisible());
        EXPECT_EQ(d.endNote()->text(), dlg->ui().Text(222));
        EXPECT_EQ(
            Text(d.endTime()),
            (dlg->ui().Text(217) +
             QString::fromStdString(Hms(kStartOfDay + static_cast<int>(std::floor(eventSec + 15)))))
                .toStdString());
    });
    ClipFromMenu(*dlg);
    ASSERT_TRUE(ToolEnded(*dlg));
    EXPECT_TRUE(WaitFor([&] { return prompts_.Saw(dlg->ui().Text(kTextDone)); }));
    // The two outputs and nothing else (the parts are gone).
    const std::vector<fs::path> clips = FilesIn(Out());
    ASSERT_EQ(clips.size(), 2U);
    EXPECT_EQ(clips[0].filename().string().rfind("JB02_001_0930", 0), 0U) << clips[0];
    EXPECT_EQ(Fingerprint(Folder()), card);

    dlg.reset();
    source_ = Out();
    dlg = Start(1);
    OpenFirstRow(*dlg);
    const double clipSec = static_cast<double>(dlg->playbackModel().frameCount()) * kFrameSec;
    EXPECT_GT(clipSec, 29.9);
    EXPECT_LT(clipSec, 31.2);
    EXPECT_EQ(dlg->playback().model().events().size(), 1U);
}
