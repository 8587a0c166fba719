// A folder of hundreds of recordings opened in the main window: the user
// interface thread must not open the recordings to list them or to build the
// map's folder track - the file manager's worker opens each file once and the
// scans and the track take what it read. (Opened on the user-interface
// thread, every file of a card of thousands froze the window for seconds.)
#include "../tools/FileToolsFixture.h"

#include "panels/MapFeeder.h"
#include "support/MainWindowParts.h"

#include <playcore/FolderGpsList.h>
#include <playcore/OpenRegularFile.h>

#include <unistd.h>

using kestreltest::Filer;

using namespace kestrel;
using namespace filetoolsfix;

namespace {

constexpr int kRecordings = 300;

class LargeFolder : public FileToolsInWindow {
protected:
    // kRecordings recordings under the camera's names, one every 3 s: hard
    // links of the three generated ones (each with its own sensor box).
    fs::path MakeLargeFolder() {
        const std::vector<fs::path> generated = FilesIn(FilesIn(Card()).front());
        const fs::path folder = dir_ / "LARGE" / "20240517_002";
        fs::create_directories(folder);
        for (int i = 0; i < kRecordings; ++i) {
            const int t = 9 * 3600 + i * 3;
            char stem[32];
            std::snprintf(stem, sizeof stem, "%03d_%02d%02d%02dA", i % 999 + 1, t / 3600,
                          t / 60 % 60, t % 60);
            const std::size_t pair = static_cast<std::size_t>(i % 3) * 2;
            for (const auto& [from, camera] :
                 {std::pair{generated[pair], "_M.MP4"}, std::pair{generated[pair + 1], "_R.MP4"}}) {
                EXPECT_EQ(::link(from.c_str(), (folder / (std::string(stem) + camera)).c_str()), 0);
            }
        }
        return folder;
    }
};

} // namespace

TEST_F(LargeFolder, UserInterfaceThreadOpensNoRecordingToListOrTrackTheFolder) {
    source_ = MakeLargeFolder();
    playcore::WriteSetting(dir_.path(), "SOURCE", "SELECT", "FOLDER");
    playcore::WriteSetting(dir_.path(), "SOURCE", "FOLDER", source_.string());
    auto dlg = std::make_unique<CKestrelDlg>(prompts_);
    const std::uint64_t before = playcore::OpenedOnThisThread();
    dlg->show();
    ASSERT_TRUE(dlg->Initialise());
    // Listed during Initialise when the worker was quick, else once its
    // list has filled (the first recording may be opening meanwhile).
    CFilerContainerDlg* filer = Filer(*dlg);
    if (filer->opening()) {
        bool listed = false;
        QObject::connect(filer, &CFilerContainerDlg::sourceOpened, [&] { listed = true; });
        ASSERT_TRUE(WaitFor([&] { return listed; }));
    }
    EXPECT_EQ(filer->RowCount(), kRecordings);

    // The first recording is opened for playing, and the folder track is
    // built for the whole list. Only the two files of the recording being
    // played are opened on this thread; the track holds the worker's
    // samples, equal to the files'.
    ASSERT_TRUE(WaitFor([&] {
        return dlg->movieLoaded() && dlg->mapFeed()->folderGps().size() > 0;
    })) << dlg->movieLoaded()
        << " " << dlg->mapFeed()->folderGps().size();
    EXPECT_LE(playcore::OpenedOnThisThread() - before, 2U)
        << "recording files opened to list or track the folder";
    std::vector<std::string> mains;
    for (const playcore::RecordingDescriptor& d : Filer(*dlg)->DisplayedList()) {
        mains.push_back(d.mainPath);
    }
    playcore::FolderGpsList direct;
    ASSERT_TRUE(direct.Read(mains));
    const std::vector<playcore::GpsSample> track = dlg->mapFeed()->folderGps().Samples();
    const std::vector<playcore::GpsSample> expected = direct.Samples();
    ASSERT_EQ(track.size(), expected.size());
    for (std::size_t i = 0; i < track.size(); ++i) {
        ASSERT_EQ(track[i].index, expected[i].index) << i;
        ASSERT_EQ(track[i].lat, expected[i].lat) << i;
        ASSERT_EQ(track[i].lng, expected[i].lng) << i;
    }
}
