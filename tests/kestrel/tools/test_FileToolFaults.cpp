// The file tools when the disk, the card or the recordings do not cooperate:
// a full or read-only output folder, a folder or card that goes away while a
// tool runs, recordings that cannot be joined, more recordings than the
// selection shows and a card whose trash cannot be used. Each case must end
// with a clear message, the recordings unchanged, no output under a final
// name and a viewer that still runs the next tool.
#include "FileToolsFixture.h"

#include "files/CFileListCtrl.h"
#include "support/MainWindowParts.h"
#include "tools/FileTools.h"

#include <player/PlayerOps.h>

#include <cstdio>
#include <fstream>

using kestreltest::Filer;

using namespace kestrel;
using namespace filetoolsfix;

namespace {

constexpr int kTextDone = 48;
constexpr int kTextJoinFailed = 95;
constexpr int kTextCsvCannotCreate = 96;
constexpr int kTextDeleteFailed = 97;
constexpr int kTextJoinedExists = 183;
constexpr int kTextMoreThan1500 = 105;
constexpr int kTextSnapshotFailed = 100;

class FileToolFaults : public FileToolsInWindow {
protected:
    std::uintmax_t CardBytes() const {
        std::uintmax_t total = 0;
        for (const auto& [name, print] : Fingerprint(Folder())) {
            total += print.first;
        }
        return total;
    }
    // Joins every recording of the list into `folder`.
    void Join(CKestrelDlg& dlg, const fs::path& folder,
              std::function<void(CFileSelectDlg&)> before = {}) {
        prompts_.messages.clear();
        dlg.playback().commands().SetJoinForm(1);
        AnswerFolderPrompt(folder);
        AnswerSelection({}, true, std::move(before));
        Click(dlg, BtnJoin);
        ASSERT_TRUE(ToolEnded(dlg));
    }
    void Csv(CKestrelDlg& dlg, const fs::path& folder) {
        prompts_.messages.clear();
        dlg.playback().commands().SetCsvAvailable(true); // as for a card
        dlg.playback().RefreshButtons();
        AnswerFolderPrompt(folder);
        Click(dlg, BtnCsv);
        ASSERT_TRUE(ToolEnded(dlg));
    }
    // The viewer still works after a fault: a CSV of the source is written.
    void ExpectViewerWorks(CKestrelDlg& dlg) {
        const fs::path later = dir_ / "later";
        fs::remove_all(later);
        fs::create_directories(later);
        prompts_.answer = IDOK;
        Csv(dlg, later);
        EXPECT_TRUE(prompts_.Saw(dlg.ui().Text(kTextDone)));
        EXPECT_EQ(FilesIn(later).size(), 1U);
    }
    // Fills the disk mounted at `folder` to its last byte.
    static void Fill(const fs::path& folder) {
        std::FILE* filler = std::fopen((folder / "filler").c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        const std::string block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
               std::fflush(filler) == 0) {
        }
        std::fclose(filler);
    }
    // A file under the join's output name for the whole card, so that the
    // overwrite question comes: the last step on the user-interface thread
    // before the worker writes.
    fs::path PlaceOldJoin(const fs::path& folder) {
        const fs::path old = folder / ("JB03_" + FilesIn(Folder()).front().filename().string());
        std::ofstream(old, std::ios::binary) << "an older join";
        return old;
    }
};

} // namespace

TEST_F(FileToolFaults, JoinOnAFullDiskFailsAndKeepsWhatWasThere) {
    auto dlg = Start();
    const auto card = Fingerprint(Folder());
    const std::uintmax_t need = CardBytes();
    // Half the room the recordings need: refused before anything is written.
    TmpfsMount disk(dir_ / "disk", (need / 2 + 4095) / 4096 * 4096);
    if (!disk.ok()) {
        GTEST_SKIP() << disk.why();
    }
    Join(*dlg, dir_ / "disk");
    // The reason is the system's, on the line below the failure text.
    EXPECT_TRUE(prompts_.SawFailure(dlg->ui().Text(kTextJoinFailed),
                                    "not enough free space in " + (dir_ / "disk").string()))
        << prompts_.messages.back().toStdString();
    EXPECT_TRUE(FilesIn(dir_ / "disk").empty());

    // Room enough at the check, but the disk fills up before the write.
    ASSERT_EQ(::mount(nullptr, (dir_ / "disk").c_str(), nullptr, MS_REMOUNT,
                      ("size=" + std::to_string(need * 2 + 65536)).c_str()),
              0);
    const fs::path old = PlaceOldJoin(dir_ / "disk");
    prompts_.onMessage = [&](const QString& text) {
        if (text == dlg->ui().Text(kTextJoinedExists)) {
            Fill(dir_ / "disk");
        }
    };
    Join(*dlg, dir_ / "disk");
    prompts_.onMessage = nullptr;
    EXPECT_TRUE(prompts_.SawFailure(dlg->ui().Text(kTextJoinFailed), std::strerror(ENOSPC)))
        << prompts_.messages.back().toStdString();
    EXPECT_FALSE(prompts_.Saw(dlg->ui().Text(kTextDone)));
    EXPECT_EQ((FilesIn(dir_ / "disk")), (std::vector<fs::path>{old, dir_ / "disk" / "filler"}));
    EXPECT_EQ(ReadAll(old), "an older join");
    EXPECT_EQ(Fingerprint(Folder()), card);
    ExpectViewerWorks(*dlg);
}

TEST_F(FileToolFaults, SnapshotToAFullDiskFailsAndLeavesNoPicture) {
    auto dlg = Start();
    CFileListCtrl* list = Filer(*dlg)->list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->RowRect(1).center());
    PlaybackCoordinator& pc = dlg->playback();
    ASSERT_TRUE(WaitFor([&] { return dlg->movieLoaded(); }));
    ASSERT_TRUE(WaitFor([&] { return player::ShownFrame(pc.context(0)) >= 5; }));
    TmpfsMount disk(dir_ / "disk", 1 << 20);
    if (!disk.ok()) {
        GTEST_SKIP() << disk.why();
    }
    Fill(dir_ / "disk");
    prompts_.messages.clear();
    AnswerFolderPrompt(dir_ / "disk");
    Click(*dlg, BtnStill);
    EXPECT_TRUE(prompts_.SawFailure(dlg->ui().Text(kTextSnapshotFailed), std::strerror(ENOSPC)))
        << prompts_.messages.back().toStdString();
    EXPECT_FALSE(prompts_.Saw(dlg->ui().Text(kTextDone)));
    EXPECT_EQ(FilesIn(dir_ / "disk"), (std::vector<fs::path>{dir_ / "disk" / "filler"}));
    // Only a folder that took a picture is remembered.
    EXPECT_NE(playcore::ReadSetting(dir_.path(), "FOLDERPATH", "SNAPSHOT_FOLDER"),
              (dir_ / "disk").string());

    // Room again: the same snapshot is saved.
    fs::remove(dir_ / "disk" / "filler");
    prompts_.messages.clear();
    AnswerFolderPrompt(dir_ / "disk");
    Click(*dlg, BtnStill);
    EXPECT_TRUE(prompts_.Saw(dlg->ui().Text(kTextDone)));
    EXPECT_EQ(FilesIn(dir_ / "disk").size(), 2U);
}

TEST_F(FileToolFaults, ReadOnlyOutputFolderFailsEveryTool) {
    auto dlg = Start();
    const auto card = Fingerprint(Folder());
    TmpfsMount disk(dir_ / "ro", 1 << 20);
    if (!disk.ok()) {
        GTEST_SKIP() << disk.why();
    }
    ASSERT_TRUE(disk.SetReadOnly(true));
    Csv(*dlg, dir_ / "ro");
    EXPECT_TRUE(prompts_.SawFailure(dlg->ui().Text(kTextCsvCannotCreate), std::strerror(EROFS)))
        << prompts_.messages.back().toStdString();
    Join(*dlg, dir_ / "ro");
    EXPECT_TRUE(prompts_.SawFailure(dlg->ui().Text(kTextJoinFailed), std::strerror(EROFS)))
        << prompts_.messages.back().toStdString();
    EXPECT_TRUE(FilesIn(dir_ / "ro").empty());
    EXPECT_EQ(Fingerprint(Folder()), card);
    ExpectViewerWorks(*dlg);
}

TEST_F(FileToolFaults, OutputFolderRemovedWhileTheJoinStarts) {
    auto dlg = Start();
    const auto card = Fingerprint(Folder());
    PlaceOldJoin(Out());
    prompts_.onMessage = [&](const QString& text) {
        if (text == dlg->ui().Text(kTextJoinedExists)) {
            fs::remove_all(Out());
        }
    };
    Join(*dlg, Out());
    prompts_.onMessage = nullptr;
    EXPECT_TRUE(prompts_.Saw(dlg->ui().Text(kTextJoinFailed)));
    EXPECT_FALSE(fs::exists(Out()));
    EXPECT_EQ(Fingerprint(Folder()), card);
    ExpectViewerWorks(*dlg);
}

TEST_F(FileToolFaults, CardPulledDuringAJoinOrADeleteLosesNothing) {
    auto dlg = Start();
    const fs::path folder = Folder();
    const fs::path pulled = dir_ / "pulled";
    const auto card = Fingerprint(folder);
    auto pull = [&](CFileSelectDlg&) { fs::rename(folder, pulled); };

    // The join's worker finds its recordings gone.
    Join(*dlg, Out(), pull);
    EXPECT_TRUE(prompts_.Saw(dlg->ui().Text(kTextJoinFailed)));
    EXPECT_TRUE(FilesIn(Out()).empty());
    EXPECT_EQ(Fingerprint(pulled), card);
    // The card goes back in. A pulled card's source is given up by the
    // window (its watcher sees the folder gone), so the viewer starts again
    // on it, as a user would open the card again.
    fs::rename(pulled, folder);
    dlg.reset();
    dlg = Start();

    // The delete finds the card gone: the failure, nothing in the trash.
    prompts_.messages.clear();
    AnswerSelection({0, 1}, false, pull);
    Click(*dlg, BtnDelete);
    ASSERT_TRUE(ToolEnded(*dlg));
    EXPECT_TRUE(WaitFor([&] {
        return prompts_.SawFailure(dlg->ui().Text(kTextDeleteFailed), folder.string() + " is gone");
    }));
    EXPECT_FALSE(prompts_.Saw(dlg->ui().Text(kTextDone)));
    EXPECT_EQ(Fingerprint(pulled), card);
    EXPECT_TRUE(FilesIn(dir_ / "data" / "Trash" / "files").empty());
    fs::rename(pulled, folder);
    EXPECT_EQ(Fingerprint(folder), card);
    dlg.reset();
    dlg = Start();

    // One recording taken away by another program while the dialog is open,
    // the card still there: that one is skipped without a word.
    const fs::path elsewhere = dir_ / "elsewhere";
    fs::create_directories(elsewhere);
    const std::vector<fs::path> files = FilesIn(folder);
    prompts_.messages.clear();
    AnswerSelection({1, 2}, false, [&](CFileSelectDlg&) {
        for (const fs::path& f : {files[4], files[5]}) {
            fs::rename(f, elsewhere / f.filename());
        }
    });
    Click(*dlg, BtnDelete);
    ASSERT_TRUE(ToolEnded(*dlg));
    EXPECT_TRUE(WaitFor([&] { return prompts_.Saw(dlg->ui().Text(kTextDone)); }));
    EXPECT_FALSE(prompts_.Saw(dlg->ui().Text(kTextDeleteFailed)));
    EXPECT_EQ(FilesIn(dir_ / "data" / "Trash" / "files").size(), 2U);
    EXPECT_EQ(FilesIn(folder), (std::vector<fs::path>{files[0], files[1]}));
    ExpectViewerWorks(*dlg);
}

TEST_F(FileToolFaults, RecordingOfAnotherPictureSizeIsNotJoined) {
    // A fourth recording, two seconds after the third, at another size.
    synth::RecordingOptions odd;
    odd.durationSec = 2.0;
    odd.audio = false;
    odd.start = {2024, 5, 17, 9, 30, 6};
    odd.width = 96;
    odd.height = 96;
    std::string error;
    ASSERT_TRUE(synth::WriteRecording((Folder() / "004_093006A_M.MP4").string(), odd, &error))
        << error;
    odd.camera = synth::Camera::Rear;
    odd.width = 96;
    odd.height = 54;
    ASSERT_TRUE(synth::WriteRecording((Folder() / "004_093006A_R.MP4").string(), odd, &error))
        << error;
    auto dlg = Start(4);
    const auto card = Fingerprint(Folder());

    prompts_.messages.clear();
    dlg->playback().commands().SetJoinForm(1);
    AnswerFolderPrompt(Out());
    AnswerSelection({2, 3});
    Click(*dlg, BtnJoin);
    ASSERT_TRUE(ToolEnded(*dlg));
    EXPECT_TRUE(prompts_.Saw(dlg->ui().Text(kTextJoinFailed)));
    EXPECT_TRUE(FilesIn(Out()).empty());
    EXPECT_EQ(Fingerprint(Folder()), card);

    // The ones that fit together still join.
    prompts_.messages.clear();
    AnswerFolderPrompt(Out());
    AnswerSelection({0, 1});
    Click(*dlg, BtnJoin);
    ASSERT_TRUE(ToolEnded(*dlg));
    EXPECT_TRUE(prompts_.Saw(dlg->ui().Text(kTextDone)));
    EXPECT_EQ(FilesIn(Out()).size(), 2U);
}

TEST_F(FileToolFaults, JoinIntoTheSourceFolderNeverReplacesASource) {
    auto dlg = Start();
    const auto card = Fingerprint(Folder());
    Join(*dlg, Folder());
    EXPECT_TRUE(prompts_.Saw(dlg->ui().Text(kTextDone)));
    const auto after = Fingerprint(Folder());
    EXPECT_EQ(after.size(), card.size() + 2);
    for (const auto& [name, print] : card) {
        EXPECT_EQ(after.at(name), print) << name;
    }

    // The joined recording alone, into its own folder, would be written over
    // itself: refused, and the joined files stay as they are. (The list
    // shows the joined recording once the folder is opened again.)
    dlg.reset();
    dlg = Start(4);
    int joinedRow = -1;
    for (int row = 0; row < 4; ++row) {
        if (Filer(*dlg)->DisplayedAt(row)->mainName.rfind("JB03_", 0) == 0) {
            joinedRow = row;
        }
    }
    ASSERT_GE(joinedRow, 0);
    prompts_.messages.clear();
    dlg->playback().commands().SetJoinForm(1); // the join form of a card source
    AnswerFolderPrompt(Folder());
    AnswerSelection({joinedRow});
    Click(*dlg, BtnJoin);
    ASSERT_TRUE(ToolEnded(*dlg));
    EXPECT_TRUE(prompts_.Saw(dlg->ui().Text(kTextJoinFailed)));
    EXPECT_FALSE(prompts_.Saw(dlg->ui().Text(kTextJoinedExists)));
    EXPECT_EQ(Fingerprint(Folder()), after);
    ExpectViewerWorks(*dlg);
}

TEST_F(FileToolFaults, DeleteOffersTheFirst1500Of1600Recordings) {
    // Stand-ins: the scan and the lists need only names, sizes and a
    // complete file's first and last bytes.
    source_ = dir_ / "MANY" / "20240517_001";
    for (int i = 0; i < 1600; ++i) {
        char stem[32];
        std::snprintf(stem, sizeof stem, "%03d_%02d%02d%02dA", i % 999 + 1, 9 + i / 3600,
                      i / 60 % 60, i % 60);
        filesfix::WriteStandInPair(source_, stem);
    }
    auto dlg = Start(1600);
    const auto before = Fingerprint(source_);
    int offered = 0;
    std::string lastOffered;
    AnswerSelection({1499}, false, [&](CFileSelectDlg& dialog) {
        offered = dialog.list()->model()->rowCount();
        lastOffered = dialog.list()->topLevelItem(1499)->text(0).toStdString();
    });
    Click(*dlg, BtnDelete);
    ASSERT_TRUE(ToolEnded(*dlg));
    // Said once, though both lists the dialog gets are cut.
    EXPECT_EQ(std::count(prompts_.messages.begin(), prompts_.messages.end(),
                         QStringLiteral("ERROR: ") + dlg->ui().Text(kTextMoreThan1500)),
              1);
    EXPECT_EQ(offered, 1500);
    ASSERT_TRUE(WaitFor([&] { return Filer(*dlg)->RowCount() == 1599; }));
    // Exactly the ticked recording went, to the trash.
    const auto after = Fingerprint(source_);
    EXPECT_EQ(after.size(), before.size() - 2);
    EXPECT_EQ(FilesIn(dir_ / "data" / "Trash" / "files").size(), 2U);
    for (const auto& [name, print] : before) {
        if (after.count(name) == 0) {
            EXPECT_EQ(name.rfind(lastOffered, 0), 0U) << name << " " << lastOffered;
        }
    }
}

TEST_F(FileToolFaults, RecordingThatCannotGoToTheTrashIsDeletedOnlyWhenTheUserSaysSo) {
    // The card on its own disk whose trash folder cannot be made (a file is
    // in its place): the desktop's trash is on another disk, where a file
    // cannot be moved, so nothing can go to any trash.
    TmpfsMount sd(dir_ / "sd", 8 << 20);
    if (!sd.ok()) {
        GTEST_SKIP() << sd.why();
    }
    fs::copy(Folder(), dir_ / "sd" / Folder().filename());
    source_ = dir_ / "sd" / Folder().filename();
    std::ofstream(dir_ / "sd" / ".Trash-0") << "";
    auto dlg = Start();
    const auto card = Fingerprint(source_);
    const std::string name = Filer(*dlg)->DisplayedAt(0)->mainName;
    // The question as the user reads it (text 212 with the file's name).
    const QString question = QStringLiteral("ごみ箱に移動できません。\n%1\n完全に削除しますか？")
                                 .arg(QString::fromStdString(name));

    struct Case {
        int answer;
        int rowsAfter;
    };
    for (const Case& c : {Case{IDCANCEL, 3}, Case{IDOK, 2}}) {
        prompts_.messages.clear();
        prompts_.answer = c.answer;
        AnswerSelection({0});
        Click(*dlg, BtnDelete);
        ASSERT_TRUE(ToolEnded(*dlg));
        EXPECT_TRUE(WaitFor([&] { return prompts_.Saw(question); })) << c.answer;
        EXPECT_TRUE(WaitFor([&] { return Filer(*dlg)->RowCount() == c.rowsAfter; })) << c.answer;
        EXPECT_TRUE(FilesIn(dir_ / "data" / "Trash" / "files").empty());
        EXPECT_TRUE(FilesIn(dir_ / "data" / "Trash" / "info").empty());
    }
    // Cancel kept the recording; OK removed exactly its two files.
    const auto after = Fingerprint(source_);
    EXPECT_EQ(after.size(), card.size() - 2);
    EXPECT_EQ(after.count(name), 0U);
    for (const auto& [file, print] : after) {
        EXPECT_EQ(card.at(file), print) << file;
    }

    // A read-only card: asked as well, and when even the permanent delete
    // fails the user is told so; nothing changes.
    ASSERT_TRUE(sd.SetReadOnly(true));
    prompts_.messages.clear();
    prompts_.answer = IDOK;
    AnswerSelection({0});
    Click(*dlg, BtnDelete);
    ASSERT_TRUE(ToolEnded(*dlg));
    EXPECT_TRUE(WaitFor([&] {
        return prompts_.SawFailure(dlg->ui().Text(kTextDeleteFailed), std::strerror(EROFS));
    }));
    EXPECT_TRUE(prompts_.Saw(QString::fromStdString(Filer(*dlg)->DisplayedAt(0)->mainName) +
                             QStringLiteral("\n完全に削除しますか？")));
    EXPECT_EQ(Fingerprint(source_), after);
    ASSERT_TRUE(sd.SetReadOnly(false));
    ExpectViewerWorks(*dlg);
}
