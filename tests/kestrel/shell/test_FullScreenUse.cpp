// Full screen as a person uses it: the picture double-clicked on its native
// window while a recording plays, is paused or stopped, in every layout and
// every display mode, then left again and followed by the next and previous
// recording, a click on a row and a layout change. Each step must leave the
// viewer drawing (a crash ends the test program) with the picture filling
// the view. Screenshots go to BRIVONA_BUILD_DIR/artifacts/kestrel.
#include "../tools/FileToolsFixture.h"

#include "TestSupport.h"
#include "files/CFileListCtrl.h"
#include "shell/KestrelChildren.h"
#include "shell/MainLayout.h"
#include "support/MainWindowParts.h"
#include "views/CMovieStatic.h"

#include <player/CVideoWindow.h>
#include <player/DisplayMode.h>

#include <QWindow>

using kestreltest::CameraPlayState;
using kestreltest::CaptionButtonAt;
using kestreltest::Filer;
using kestreltest::ShownCamera;
using kestreltest::ShownView;

using namespace kestrel;
using filetoolsfix::WaitFor;
namespace fs = std::filesystem;

namespace {

enum class Play { Playing, Paused, Stopped };

const char* PlayName(Play p) {
    switch (p) {
    case Play::Playing:
        return "playing";
    case Play::Paused:
        return "paused";
    case Play::Stopped:
        return "stopped";
    }
    return "?";
}

constexpr player::PlayState kPlaying = player::PlayState::Playing;
constexpr player::PlayState kPaused = player::PlayState::Paused;
constexpr player::PlayState kStopped = player::PlayState::Stopped;

class FullScreenUse : public filetoolsfix::FileToolsInWindow {
protected:
    // Recordings long enough that playing never runs on into the last one
    // during the test, however slow a loaded machine makes each case: at the
    // last recording "next" is rightly disabled.
    void UseLongRecordings() {
        const fs::path card = dir_ / "LONG";
        WriteCard(card, 3, 90.0);
        source_ = filetoolsfix::FilesIn(card).front();
    }

    CMovieStatic* Shown(CKestrelDlg& dlg) { return ShownView(dlg); }
    static player::CVideoWindow* Video(CMovieStatic* view) {
        return view->findChild<player::CVideoWindow*>();
    }
    player::PlayState PlayState(CKestrelDlg& dlg) { return CameraPlayState(dlg, ShownCamera(dlg)); }
    // The recording is open and its picture is on screen.
    bool Showing(CKestrelDlg& dlg) {
        if (!dlg.movieLoaded() || dlg.waitState()) {
            return false;
        }
        player::CVideoWindow* video = Video(Shown(dlg));
        return video != nullptr && video->ScreenPasses() > 0;
    }
    void Settle(CKestrelDlg& dlg) {
        ASSERT_TRUE(WaitFor([&] { return Showing(dlg); }));
        // Some pictures drawn at the new size, so a fault in drawing shows.
        player::CVideoWindow* video = Video(Shown(dlg));
        const int64_t passes = video->ScreenPasses();
        const bool moving = PlayState(dlg) == kPlaying;
        if (moving) {
            EXPECT_TRUE(WaitFor([&] { return video->ScreenPasses() >= passes + 3; }));
        }
        QCoreApplication::processEvents();
    }
    void DoubleClickPicture(CKestrelDlg& dlg) {
        player::CVideoWindow* video = Video(Shown(dlg));
        ASSERT_NE(video, nullptr);
        QWindow* surface = video->NativeSurface();
        const QPoint centre(surface->width() / 2, surface->height() / 2);
        QTest::mouseDClick(surface, Qt::LeftButton, {}, centre);
    }
    void SetLayout(CKestrelDlg& dlg, Layout layout) {
        for (int i = 0; i < 3 && dlg.layout() != layout; ++i) {
            QTest::mouseClick(CaptionButtonAt(dlg, CapLayout), Qt::LeftButton);
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(dlg.layout(), layout);
    }
    // Mode 5 is the rear camera's flat picture; 1..4 the main camera's modes.
    void SetMode(CKestrelDlg& dlg, int mode) {
        const int camera = mode == player::ModeFlat ? 1 : 0;
        if (ShownCamera(dlg) != camera) {
            Click(dlg, BtnCamera);
            ASSERT_TRUE(WaitFor([&] { return ShownCamera(dlg) == camera; }));
        }
        Settle(dlg);
        for (int i = 0; i < 4 && Shown(dlg)->displayMode() != mode; ++i) {
            Click(dlg, BtnDisplayMode);
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(Shown(dlg)->displayMode(), mode);
    }
    void SetPlay(CKestrelDlg& dlg, Play play) {
        Settle(dlg);
        if (play == Play::Stopped) {
            if (PlayState(dlg) == kStopped) {
                return; // a recording opened by a click waits stopped
            }
            Click(dlg, BtnStart);
            ASSERT_TRUE(WaitFor([&] { return PlayState(dlg) == kStopped; }));
            return;
        }
        if (PlayState(dlg) != kPlaying) {
            Click(dlg, BtnPlay);
            ASSERT_TRUE(WaitFor([&] { return PlayState(dlg) == kPlaying; }));
        }
        if (play == Play::Paused) {
            Click(dlg, BtnPlay);
            ASSERT_TRUE(WaitFor([&] { return PlayState(dlg) == kPaused; }));
        }
    }
    QImage Shot(CKestrelDlg& dlg, const std::string& name) {
        const fs::path dir = fs::path(BRIVONA_BUILD_DIR) / "artifacts" / "kestrel";
        fs::create_directories(dir);
        QImage image = dlg.Screenshot();
        image.save(QString::fromStdString((dir / (name + ".png")).string()));
        return image;
    }
};

} // namespace

TEST_F(FullScreenUse, DoubleClickInAndOutInEveryLayoutStateAndModeThenNavigate) {
    UseLongRecordings();
    auto dlg = Start();
    ASSERT_TRUE(dlg->glAvailable()) << "these steps need OpenGL";
    const QRect screen = dlg->screen()->geometry();

    const std::array<Layout, 3> layouts{Layout::Small, Layout::Medium, Layout::Large};
    const std::array<Play, 3> plays{Play::Playing, Play::Paused, Play::Stopped};
    const std::array<int, 5> modes{player::ModeSplit, player::ModeFullFrame, player::ModeSphere,
                                   player::ModePanorama, player::ModeFlat};
    int index = 0;
    for (const Layout layout : layouts) {
        for (const Play play : plays) {
            const int mode = modes[static_cast<size_t>(index % modes.size())];
            const std::string name = "fullscreen_layout" +
                                     std::to_string(static_cast<int>(layout)) + "_" +
                                     PlayName(play) + "_mode" + std::to_string(mode);
            SCOPED_TRACE(name);
            ++index;
            SetLayout(*dlg, layout);
            SetMode(*dlg, mode);
            SetPlay(*dlg, play);

            DoubleClickPicture(*dlg);
            ASSERT_TRUE(WaitFor([&] { return dlg->fullScreen(); }));
            // The display server confirms the new geometry in its own time; on a
            // loaded machine that is after the state changed.
            EXPECT_TRUE(WaitFor([&] {
                return dlg->geometry().size() == screen.size() &&
                       Shown(*dlg)->width() >= screen.width() * 3 / 4;
            })) << dlg->geometry().width()
                << "x" << dlg->geometry().height() << ", view " << Shown(*dlg)->width();
            // Stopped or paused, a double-click must not start playing.
            Settle(*dlg);
            const QImage full = Shot(*dlg, name);
            if (mode == player::ModeFlat) {
                // The rear picture (16:9, as the screen) reaches the screen's far
                // corner, not where the windowed view ended.
                const QColor corner =
                    full.pixelColor(full.width() * 9 / 10, full.height() * 9 / 10);
                EXPECT_GT(corner.red() + corner.green() + corner.blue(), 60)
                    << corner.name().toStdString();
            }

            DoubleClickPicture(*dlg);
            ASSERT_TRUE(WaitFor([&] { return !dlg->fullScreen(); }));
            EXPECT_TRUE(WaitFor([&] { return dlg->size() == kMainWindowSize; }))
                << dlg->width() << "x" << dlg->height();
            Settle(*dlg);

            // Then on to other recordings, a row and another layout.
            // Next and back, or back and next from the last recording.
            const bool atLast = dlg->playbackModel().currentIndex() == 2;
            Click(*dlg, atLast ? BtnPrevious : BtnNext);
            Settle(*dlg);
            Click(*dlg, atLast ? BtnNext : BtnPrevious);
            Settle(*dlg);
            CFileListCtrl* list = Filer(*dlg)->list();
            if (list->isVisible()) {
                // Another row, one that leaves a next recording for the next case.
                const int row = dlg->playbackModel().currentIndex() == 0 ? 1 : 0;
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->RowRect(row).center());
                ASSERT_TRUE(WaitFor([&] { return dlg->playbackModel().currentIndex() == row; }));
                Settle(*dlg);
            }
            QTest::mouseClick(CaptionButtonAt(*dlg, CapLayout), Qt::LeftButton);
            Settle(*dlg);
        }
    }
}
