// Shared pieces of the playback tests: a main window in a start directory of
// its own, a recording list over generated folders (the file manager's part
// played by plain folder scans), a display that records what playback hands
// to the graph, panel and map, and readers of the frame code on screen.
#pragma once

#include "KestrelTestApp.h"

#include "EventWait.h"
#include "TestSupport.h"
#include "playback/PlaybackCoordinator.h"
#include "playback/PlaybackModel.h"
#include "playback/PlaybackRules.h"
#include "playback/RecordingListPort.h"
#include "shell/AppMessage.h"
#include "shell/CKestrelDlg.h"
#include "shell/StartupPrompts.h"
#include "skin/CSkinButton.h"
#include "skin/CSkinSliderCtrl.h"
#include "support/MainWindowParts.h"
#include "views/CMovieStatic.h"
#include "views/MovieMenuModel.h"

#include <playcore/FolderScan.h>
#include <synth/Synth.h>

#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using kestreltest::BottomButtonAt;
using kestreltest::CameraPlayState;
using kestreltest::ShownCamera;
using kestreltest::ShownView;
using kestreltest::View;

namespace playbacktest {

using namespace kestrel;
namespace fs = std::filesystem;

class FakePrompts : public StartupPrompts {
public:
    std::vector<QString> messages;
    int SelectProduct(QWidget*, const UiResources&) override { return 1; }
    int ShowMessage(QWidget*, const UiResources&, const QString& text, const QString& caption,
                    int) override {
        messages.push_back(caption + QStringLiteral(": ") + text);
        return 1;
    }
};

// The folders of a card in name order, each listed by a flat scan, as the
// folder tree and the recording list would show them.
class FolderList : public RecordingListPort {
public:
    FolderList(QObject* window, std::vector<std::string> folders)
        : window_(window), folders_(std::move(folders)) {}

    int Count() const override { return static_cast<int>(rows_.size()); }
    std::optional<playcore::RecordingDescriptor> Recording(int index) const override {
        if (index < 0 || index >= Count()) {
            return std::nullopt;
        }
        return rows_[static_cast<size_t>(index)];
    }
    bool Update(int index,
                const std::function<void(playcore::RecordingDescriptor&)>& edit) override {
        if (index < 0 || index >= Count()) {
            return false;
        }
        edit(rows_[static_cast<size_t>(index)]);
        return true;
    }
    const playcore::RecordingDescriptor& At(int index) const {
        return rows_[static_cast<size_t>(index)];
    }
    void SelectRow(int index) override { selectedRow = index; }
    void SelectFirstRow() override {
        if (!rows_.empty()) {
            selectedRow = 0;
            PostAppMessage(window_, UM_LIST_CLICK, 0, 0);
        }
    }
    int LoadSelectedFolder() override { return Load(); }
    bool HasNextFolder() const override { return folder_ + 1 < static_cast<int>(folders_.size()); }
    bool SelectNextFolder() override {
        if (!HasNextFolder()) {
            return false;
        }
        ++folder_;
        PostAppMessage(window_, UM_FOLDER_SELECTED, 0, 0);
        return true;
    }
    bool LoadNextFolder(int* count) override {
        if (!HasNextFolder()) {
            return false;
        }
        ++folder_;
        *count = Load();
        return true;
    }
    int SourceKind() const override { return 1; }
    void Clear() override {
        rows_.clear();
        folders_.clear();
        folder_ = 0;
        ++clears;
    }
    void ToggleTriggerFilter(int) override {}
    void SetEnabled(bool) override {}

    void SetWindow(QObject* window) { window_ = window; }
    // The user picks a folder of the tree.
    void PickFolder(int folder) {
        folder_ = folder;
        PostAppMessage(window_, UM_FOLDER_SELECTED, 0, 0);
    }
    // Replaces the rows (single files, made-up recordings).
    void SetRows(playcore::RecordingList rows) { rows_ = std::move(rows); }
    int folder() const { return folder_; }

    int selectedRow = -1;
    int clears = 0;

private:
    int Load() {
        rows_.clear();
        if (folder_ < static_cast<int>(folders_.size())) {
            playcore::DescriptorCounters counters(serials_);
            playcore::ScanFlat(folders_[static_cast<size_t>(folder_)], rows_, counters);
        }
        return Count();
    }

    QObject* window_;
    std::vector<std::string> folders_;
    int folder_ = 0;
    playcore::RecordingList rows_;
    playcore::SerialCounter serials_;
};

// Records what the playback model tells its views.
class RecordingDisplays {
public:
    // Follows `model` until Stop (or the end of the recorder).
    void Follow(const PlaybackModel& model) {
        context_ = std::make_unique<QObject>();
        QObject::connect(
            &model, &PlaybackModel::recordingCommitted, context_.get(), [&model, this] {
                const PlaybackCommit& c = model.recording();
                committed.push_back(c.recording ? playcore::DescriptorName(*c.recording) : "");
                hadTrack = c.track != nullptr;
            });
        QObject::connect(&model, &PlaybackModel::positionShown, context_.get(),
                         [this](const PlaybackPosition& p) { withSample = p.accel != nullptr; });
    }
    void Stop() { context_.reset(); }

    std::vector<std::string> committed;
    bool hadTrack = false;
    bool withSample = false;

private:
    std::unique_ptr<QObject> context_;
};

using testsupport::WaitFor;

// Lets the window run for `ms` milliseconds.
inline void RunFor(int ms) {
    WaitFor([] { return false; }, ms);
}

// The frame code the shown camera's view draws now; -1 when none is readable.
inline int ShownFrame(CKestrelDlg& dlg, bool* mirrored = nullptr) {
    CMovieStatic* view = ShownView(dlg);
    QWidget* video = view->videoWindow();
    if (video == nullptr || !video->isVisible()) {
        return -1;
    }
    const QImage image = video->grab().toImage().convertToFormat(QImage::Format_RGB32);
    bool m = false;
    const int frame = synth::ReadFrameIndex(image.constBits(), image.width(), image.height(),
                                            static_cast<int>(image.bytesPerLine()), &m);
    if (mirrored != nullptr) {
        *mirrored = m;
    }
    return frame;
}

inline QImage ShownPicture(CKestrelDlg& dlg) {
    CMovieStatic* view = ShownView(dlg);
    QWidget* video = view->videoWindow();
    return video != nullptr ? video->grab().toImage() : QImage();
}

// A short card: `folders` folders of `pairs` recordings of `seconds` each.
inline std::vector<std::string> MakeCard(const fs::path& dir, int folders, int pairs,
                                         double seconds, int rearMissingEvery = 0) {
    synth::CardOptions o;
    o.folders = folders;
    o.pairs = pairs;
    o.durationSec = seconds;
    o.rearMissingEvery = rearMissingEvery;
    o.incompleteLast = false;
    o.audio = false;
    o.start = synth::DateTime{2026, 5, 4, 10, 0, 0};
    std::vector<std::string> files;
    std::string error;
    EXPECT_TRUE(synth::WriteCard(dir.string(), o, &files, &error)) << error;
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.is_directory()) {
            out.push_back(e.path().string());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

inline std::string MakeMovie(const fs::path& path, synth::Camera camera, double seconds,
                             bool gps0 = true) {
    synth::RecordingOptions o;
    o.camera = camera;
    o.width = 128;
    o.height = camera == synth::Camera::Main ? 128 : 72;
    o.durationSec = seconds;
    o.audio = false;
    o.gps0 = gps0;
    o.start = synth::DateTime{2026, 5, 4, 10, 0, 0};
    std::string error;
    EXPECT_TRUE(synth::WriteRecording(path.string(), o, &error)) << error;
    return path.string();
}

inline playcore::RecordingDescriptor Recording(const std::string& mainPath,
                                               const std::string& rearPath) {
    playcore::RecordingDescriptor d;
    d.mainPath = mainPath;
    d.mainName = fs::path(mainPath).filename().string();
    d.rearPath = rearPath;
    d.rearName = fs::path(rearPath).filename().string();
    return d;
}

// The main window in a start directory of its own, the main view in the
// flat full-frame mode so that the frame code can be read off the screen.
class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        kestreltest::App();
        previous_ = fs::current_path();
        fs::create_directories(dir_.path() / "start");
        fs::current_path(dir_.path() / "start");
    }
    void TearDown() override {
        if (dlg_) {
            displays_.Stop();
            dlg_->close();
            dlg_.reset();
        }
        fs::current_path(previous_);
    }

    CKestrelDlg& Start(RecordingListPort* list) {
        dlg_ = std::make_unique<CKestrelDlg>(prompts_);
        for (auto& l : lists_) {
            l->SetWindow(dlg_.get());
        }
        dlg_->show();
        EXPECT_TRUE(dlg_->Initialise());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        View(*dlg_, 0)->SetPreferredDisplayMode(2);
        displays_.Follow(dlg_->playbackModel());
        if (list != nullptr) {
            dlg_->SetRecordingList(list);
        }
        return *dlg_;
    }

    // A list over generated folders that lives as long as the window.
    FolderList& MakeList(std::vector<std::string> folders) {
        lists_.push_back(std::make_unique<FolderList>(nullptr, std::move(folders)));
        return *lists_.back();
    }

    const PlaybackModel& model() { return dlg_->playbackModel(); }
    player::PlayState playState() { return CameraPlayState(*dlg_, ShownCamera(*dlg_)); }
    bool ButtonEnabled(int index) { return BottomButtonAt(*dlg_, index)->isEnabled(); }
    void Command(int id) { dlg_->OnCommand(id); }
    // Selects row `index` and waits for the open to be committed.
    bool OpenRow(int index, bool user = false) {
        const size_t before = displays_.committed.size();
        SendAppMessage(dlg_.get(), UM_LIST_CLICK, user ? 1 : 0, index);
        return WaitFor([&] { return displays_.committed.size() > before; });
    }

    testsupport::TempDir dir_;
    std::vector<std::unique_ptr<FolderList>> lists_; // outlive the window
    fs::path previous_;
    FakePrompts prompts_;
    RecordingDisplays displays_;
    std::unique_ptr<CKestrelDlg> dlg_;
};

} // namespace playbacktest
