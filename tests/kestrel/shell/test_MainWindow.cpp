// The main window as a whole: first run, the product selection, the layouts
// and full screen on real widgets, the caption drag band, the layout tool
// tip, the settings dialog and its toggle message. Screenshots of the layouts
// go to BRIVONA_BUILD_DIR/artifacts/kestrel for a person to look at.
#include "KestrelTestApp.h"

#include "TestSupport.h"
#include "shell/AppMessage.h"
#include "shell/CContainerDialog.h"
#include "shell/CKestrelDlg.h"
#include "shell/CModelSelectDlg.h"
#include "shell/CPanelHost.h"
#include "shell/CSettingDlg.h"
#include "shell/KestrelCommands.h"
#include "shell/StartupPrompts.h"
#include "skin/CSkinButton.h"
#include "skin/CSkinCheckButton.h"
#include "skin/CSkinSliderCtrl.h"
#include "support/MainWindowParts.h"
#include "views/CMovieDialog.h"
#include "views/CMovieStatic.h"
#include "views/MovieMenuModel.h"

#include <playcore/EventClassifier.h>
#include <playcore/Settings.h>
#include <playcore/Version.h>

#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <unistd.h>

using kestreltest::FindParts;
using kestreltest::Graph;
using kestreltest::MapWindow;
using kestreltest::SettingsDialog;
using kestreltest::VolumeSlider;
using kestreltest::WindowParts;

using namespace kestrel;

namespace {

class FakePrompts : public StartupPrompts {
public:
    int productAnswer = 1;
    int productQuestions = 0;
    std::vector<QString> messages;

    int SelectProduct(QWidget*, const UiResources&) override {
        ++productQuestions;
        return productAnswer;
    }
    int ShowMessage(QWidget*, const UiResources&, const QString& text, const QString& caption,
                    int) override {
        messages.push_back(caption + QStringLiteral(": ") + text);
        return 1;
    }
};

// Runs the main window in a start directory of its own.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        kestreltest::App();
        kestreltest::UseConfigHome(Config());
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
    }
    // The user's configuration folder of this test (XDG_CONFIG_HOME).
    std::filesystem::path Config() const { return dir_ / "config"; }
    void TearDown() override { std::filesystem::current_path(previous_); }

    std::unique_ptr<CKestrelDlg> Start() {
        auto dlg = std::make_unique<CKestrelDlg>(prompts_);
        dlg->show();
        EXPECT_TRUE(dlg->Initialise());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(dlg->started());
        return dlg;
    }

    testsupport::TempDir dir_;
    std::filesystem::path previous_;
    FakePrompts prompts_;
};

} // namespace

TEST_F(MainWindow, FirstRunWritesTheDefaultsAndTheChosenProduct) {
    prompts_.productAnswer = 2;
    {
        auto dlg = Start();
        EXPECT_EQ(prompts_.productQuestions, 1);
        EXPECT_EQ(dlg->startup().modelSelect, 2);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("BrivonaS"));
        if (!dlg->glAvailable()) {
            ASSERT_EQ(prompts_.messages.size(), 1u);
            EXPECT_EQ(prompts_.messages[0], QStringLiteral("ERROR: ") + dlg->ui().Text(154));
        }
    }
    // No settings file in the start directory: the file is made in the
    // user's configuration folder, and nothing is written where it started.
    const std::filesystem::path folder = Config() / "BrivonaS";
    const std::string ini = testsupport::ReadFileBytes(folder / "Default_Folder.ini");
    for (const char* line : {"INFOCHECK=31", "ASPECT=on", "VOLUME=65535", "MODELSELECT=2"}) {
        EXPECT_NE(ini.find(line), std::string::npos) << line << " in\n" << ini;
    }
    EXPECT_EQ(playcore::ReadSetting(folder, "DISPLAY", "MODELSELECT"), "2");
    EXPECT_EQ(testsupport::FileNamesIn(dir_.path()), std::vector<std::string>{"config"});
    EXPECT_EQ(testsupport::FileNamesIn(folder), std::vector<std::string>{"Default_Folder.ini"});

    // The second start reads the product and does not ask again.
    prompts_.productAnswer = 1;
    auto again = Start();
    EXPECT_EQ(prompts_.productQuestions, 1);
    EXPECT_EQ(again->startup().modelSelect, 2);
    EXPECT_TRUE(again->startup().settingsFileExisted);
}

// A settings file the viewer must not write (a link, which may point at any
// of the user's files; a file the user made read-only; a read-only folder):
// a volume set with the slider holds for the rest of the run, and the file
// and whatever it points at keep their bytes.
TEST_F(MainWindow, RefusedSettingsFileKeepsTheVolumeForTheSession) {
    namespace fs = std::filesystem;
    const std::string before = "[DISPLAY]\nMODELSELECT=1\nVOLUME=30000\n";
    enum class Refusal { Link, ReadOnlyFile, ReadOnlyFolder };
    for (const Refusal refusal : {Refusal::Link, Refusal::ReadOnlyFile, Refusal::ReadOnlyFolder}) {
        SCOPED_TRACE(static_cast<int>(refusal));
        if (refusal == Refusal::ReadOnlyFolder && ::geteuid() == 0) {
            continue; // the superuser writes into any folder
        }
        const fs::path start = dir_ / ("start" + std::to_string(static_cast<int>(refusal)));
        fs::create_directories(start);
        const fs::path ini = start / "Default_Folder.ini";
        fs::path stored = ini;
        if (refusal == Refusal::Link) {
            stored = dir_ / "elsewhere.ini";
            fs::create_symlink(stored, ini);
        }
        testsupport::WriteFileBytes(stored, before);
        if (refusal == Refusal::ReadOnlyFile) {
            fs::permissions(ini,
                            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        }
        if (refusal == Refusal::ReadOnlyFolder) {
            fs::permissions(
                start, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                fs::perm_options::remove);
        }
        fs::current_path(start);
        {
            auto dlg = Start();
            EXPECT_EQ(prompts_.productQuestions, 0);
            // The message the volume slider posts when it is let go.
            const int volume = 12345;
            PostAppMessage(dlg.get(), UM_SLIDER_RELEASE, kVolumeSliderId, volume);
            QCoreApplication::sendPostedEvents();
            EXPECT_EQ(VolumeSlider(*dlg)->pos(), volume);
            EXPECT_EQ(dlg->ui().settings().Read("DISPLAY", "VOLUME"), std::to_string(volume));
        }
        fs::current_path(previous_);
        fs::permissions(start, fs::perms::owner_all, fs::perm_options::add);
        EXPECT_EQ(testsupport::ReadFileBytes(stored), before);
        EXPECT_EQ(fs::is_symlink(ini), refusal == Refusal::Link);
        EXPECT_EQ(testsupport::FileNamesIn(start), std::vector<std::string>{"Default_Folder.ini"});
    }
}

// A configuration folder that cannot be made (a file stands where it should
// be): the viewer starts with the defaults, keeps a changed volume for the
// session, says so once on stderr, and writes nothing anywhere.
TEST_F(MainWindow, UnusableConfigFolderGivesSessionDefaults) {
    testsupport::WriteFileBytes(Config(), "not a folder");
    testing::internal::CaptureStderr();
    {
        auto dlg = Start();
        EXPECT_EQ(prompts_.productQuestions, 1); // a first run, as far as anyone knows
        EXPECT_FALSE(dlg->ui().settings().Write("DISPLAY", "VOLUME", "1234"));
        EXPECT_EQ(dlg->ui().settings().Read("DISPLAY", "VOLUME"), "1234");
        EXPECT_EQ(dlg->ui().settings().Read("DISPLAY", "MODELSELECT"), "1");
    }
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string notice = "BrivonaS: settings cannot be stored in";
    const auto first = err.find(notice);
    EXPECT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find(notice, first + 1), std::string::npos) << err;
    EXPECT_EQ(err.find("not written"), std::string::npos) << err; // no line per write
    EXPECT_EQ(testsupport::FileNamesIn(dir_.path()), std::vector<std::string>{"config"});
    EXPECT_EQ(testsupport::ReadFileBytes(Config()), "not a folder");
}

TEST_F(MainWindow, ProductSelectionDialog) {
    UiResources ui;
    {
        CModelSelectDlg dialog(nullptr, ui);
        EXPECT_EQ(dialog.size(), QSize(640, 135));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("製品選択"));
        EXPECT_EQ(dialog.okButton()->geometry(), QRect(90, 78, 212, 32));
        EXPECT_EQ(dialog.cancelButton()->geometry(), QRect(332, 78, 212, 32));
        EXPECT_EQ(dialog.okButton()->text(), QStringLiteral("TR80A"));
        QTimer::singleShot(30, &dialog, [&dialog] { dialog.okButton()->click(); });
        EXPECT_EQ(dialog.exec(), 1);
    }
    {
        CModelSelectDlg dialog(nullptr, ui);
        QTimer::singleShot(30, &dialog, [&dialog] { QTest::keyClick(&dialog, Qt::Key_Escape); });
        EXPECT_EQ(dialog.exec(), 2);
    }
    {
        CModelSelectDlg dialog(nullptr, ui);
        QTimer::singleShot(30, &dialog, [&dialog] { dialog.closeButton()->click(); });
        EXPECT_EQ(dialog.exec(), 2);
    }
}

TEST_F(MainWindow, LayoutsPlaceTheChildrenAndNameTheNextLayout) {
    auto dlg = Start();
    const WindowParts c = FindParts(*dlg);
    const QPoint saved = dlg->pos(); // where the window starts
    const char* names[] = {"layout_small", "layout_medium", "layout_large"};
    const char* tips[] = {"中", "大", "小"};
    for (int i = 0; i < 3; ++i) {
        const Layout layout = static_cast<Layout>(i);
        ASSERT_EQ(dlg->layout(), layout);
        const LayoutGeometry g = ComputeWindowedLayout(layout, false);
        EXPECT_EQ(dlg->size(), QSize(1120, 700));
        EXPECT_EQ(c.views[0]->geometry(), g.view) << names[i];
        EXPECT_EQ(c.views[0]->parentWidget(), dlg.get());
        EXPECT_EQ(c.fileManager->isVisibleTo(dlg.get()), g.fileManager.visible);
        if (g.fileManager.visible) {
            EXPECT_EQ(c.fileManager->geometry(), g.fileManager.rect);
        }
        EXPECT_EQ(c.positionSlider->geometry(), g.positionSlider.rect);
        EXPECT_EQ(c.graph->isVisibleTo(dlg.get()), g.graph.visible);
        for (size_t b = 0; b < c.bottomButtons.size(); ++b) {
            EXPECT_EQ(c.bottomButtons[b]->isVisibleTo(dlg.get()), g.bottomButtons[b].visible);
            if (g.bottomButtons[b].visible) {
                EXPECT_EQ(c.bottomButtons[b]->geometry(), g.bottomButtons[b].rect);
            }
        }
        EXPECT_EQ(c.captionButtons[CapLayout]->toolTip(), QString::fromUtf8(tips[i]));
        // The map window floats next to the video only in the small layout.
        EXPECT_EQ(c.mapWindow->isVisible(), layout == Layout::Small);
        kestreltest::SaveArtifact(dlg->Screenshot(), QString::fromLatin1(names[i]));
        // The user drags the window away; the next layout puts it back.
        // (On a screen smaller than the window the keep-on-monitor rule then
        // moves it as far as it must.)
        dlg->move(saved + QPoint(37, 21));
        dlg->OnCommand(CmdLayout);
        QCoreApplication::processEvents();
        const EdgeRect savedRect{saved.x(), saved.y(), saved.x() + 1120, saved.y() + 700};
        const EdgeRect kept = KeepOnMonitor(savedRect, CurrentMonitors());
        EXPECT_EQ(dlg->pos(), QPoint(kept.left, kept.top));
    }
    EXPECT_EQ(dlg->layout(), Layout::Small);
    EXPECT_TRUE(c.mapWindow->isVisible()); // the map comes back with the small layout
    // The separate movie window holds the rear view and never shows.
    EXPECT_EQ(c.views[1]->parentWidget(), c.movieWindow);
    EXPECT_EQ(c.views[1]->geometry(), QRect(0, 20, 640, 360));
    EXPECT_FALSE(c.movieWindow->isVisible());
    EXPECT_EQ(c.movieWindow->windowTitle(), QStringLiteral("リヤカメラ"));
}

TEST_F(MainWindow, MapWindowSitsAtTheVideosTopRightCorner) {
    auto dlg = Start();
    const WindowParts c = FindParts(*dlg);
    ASSERT_TRUE(c.mapWindow->isVisible());
    EXPECT_EQ(c.mapWindow->geometry(),
              QRect(dlg->geometry().topLeft() + QPoint(739, 26), QSize(374, 430)));
    EXPECT_EQ(c.mapWindow->windowTitle(), QStringLiteral("マップ"));
    // The map switch hides and shows it in the small layout.
    dlg->OnCommand(38012);
    EXPECT_FALSE(c.mapWindow->isVisible());
    dlg->OnCommand(38012);
    EXPECT_TRUE(c.mapWindow->isVisible());
    // Minimising hides it.
    dlg->OnCommand(CmdMinimise);
    QCoreApplication::processEvents();
    EXPECT_FALSE(c.mapWindow->isVisible());
}

TEST_F(MainWindow, FullScreenCoversTheMonitorAndComesBack) {
    auto dlg = Start();
    const WindowParts c = FindParts(*dlg);
    const QRect windowed = dlg->geometry();
    for (bool panorama : {false, true}) {
        c.views[0]->SetDisplayMode(panorama ? 4 : 3);
        dlg->EnterFullScreen();
        QCoreApplication::processEvents();
        const QRect monitor = dlg->screen()->geometry();
        const FullScreenGeometry g = ComputeFullScreen(monitor, panorama);
        EXPECT_EQ(dlg->geometry(), monitor);
        EXPECT_EQ(c.views[0]->geometry(), g.view);
        for (CSkinButton* b : c.bottomButtons) {
            EXPECT_FALSE(b->isVisible());
        }
        EXPECT_FALSE(c.positionSlider->isVisible());
        EXPECT_FALSE(c.mapWindow->isVisible());
        kestreltest::SaveArtifact(dlg->Screenshot(), panorama
                                                         ? QStringLiteral("fullscreen_panorama")
                                                         : QStringLiteral("fullscreen"));
        dlg->LeaveFullScreen();
        QCoreApplication::processEvents();
        EXPECT_EQ(dlg->geometry(), windowed);
        EXPECT_TRUE(c.bottomButtons[0]->isVisible());
    }
    // Small layout with a panorama view: the bands and the lowered file manager.
    dlg->ApplyLayout();
    const LayoutGeometry g = ComputeWindowedLayout(Layout::Small, true);
    EXPECT_EQ(c.views[0]->geometry(), QRect(7, 71, 1106, 322));
    EXPECT_EQ(c.fileManager->geometry(), g.fileManager.rect);
    kestreltest::SaveArtifact(dlg->Screenshot(), QStringLiteral("layout_small_panorama"));

    // Entering by double click needs a loaded movie; leaving is always allowed.
    FullScreenGate gate;
    EXPECT_FALSE(FullScreenToggleAllowed(gate));
    gate = {true, true, 3, false, 0, true, false, 100, 200};
    EXPECT_TRUE(FullScreenToggleAllowed(gate));
    gate.position = 190; // 10 frames before the end
    EXPECT_FALSE(FullScreenToggleAllowed(gate));
    gate.position = 100;
    gate.glAvailable = false;
    EXPECT_FALSE(FullScreenToggleAllowed(gate));
    gate.shownCamera = 1;
    EXPECT_TRUE(FullScreenToggleAllowed(gate));
    gate.shownViewEnlarged = true;
    EXPECT_FALSE(FullScreenToggleAllowed(gate));
    EXPECT_TRUE(FullScreenToggleAllowed({false, false, 0, true, 0, false, false, 0, 0}));
}

TEST_F(MainWindow, OnlyTheTopTwentySixPixelsDragTheWindow) {
    auto dlg = Start();
    const QPoint start = dlg->pos();
    auto drag = [&](int y) {
        const QPoint at(300, y);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(dlg->mapToGlobal(at)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(dlg.get(), &press);
        const QPoint to = dlg->mapToGlobal(at) + QPoint(40, 30);
        QMouseEvent move(QEvent::MouseMove, QPointF(dlg->mapFromGlobal(to)), QPointF(to),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(dlg.get(), &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(dlg->mapFromGlobal(to)),
                            QPointF(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(dlg.get(), &release);
    };
    drag(26);
    EXPECT_EQ(dlg->pos(), start);
    drag(25);
    EXPECT_EQ(dlg->pos(), start + QPoint(40, 30));
    // The map window follows the main window.
    EXPECT_EQ(MapWindow(*dlg)->geometry().topLeft(), dlg->pos() + QPoint(739, 26));
}

TEST_F(MainWindow, SettingsDialogToggleReachesTheMainWindow) {
    auto dlg = Start();
    CSettingDlg* settings = SettingsDialog(*dlg);
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->isVisible());
    dlg->OnCommand(CmdSettings);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->size(), QSize(720, 480));
    EXPECT_EQ(settings->pos(), dlg->screen()->geometry().center() - QPoint(360, 240));
    EXPECT_TRUE(settings->viewerText()->text().endsWith(QStringLiteral("：BrivonaS")));
    EXPECT_TRUE(settings->parkingImpact());
    kestreltest::SaveArtifact(settings->grab().toImage(), QStringLiteral("settings_dialog"));

    // Each toggle posts one UM_SETTING_CHANGED (wParam 0, lParam the new state).
    settings->toggle()->click();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(settings->parkingImpact());
    EXPECT_FALSE(Graph(*dlg)->channelFlags().drawn(playcore::kParkingImpactChannel));
    settings->closeButton()->click();
    EXPECT_FALSE(settings->isVisible());
    dlg->OnCommand(CmdSettings);
    EXPECT_FALSE(settings->parkingImpact()); // hidden, not destroyed
    settings->toggle()->click();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(Graph(*dlg)->channelFlags().drawn(playcore::kParkingImpactChannel));

    // No update server configured: no download page to link to.
    EXPECT_TRUE(settings->link()->text().isEmpty());
    EXPECT_EQ(BuildYearFromDate("May  8 2023"), QStringLiteral("2023"));
    EXPECT_TRUE(settings->versionText()->text().contains(BuildYearFromDate(__DATE__)));
    EXPECT_TRUE(settings->versionText()->text().startsWith(
        QStringLiteral("BrivonaS  Ver.") + QString::fromLatin1(playcore::kProgramVersion) +
        QLatin1Char('\n')));
}

// With an update server set, the link shows and opens the server's viewer page.
TEST_F(MainWindow, SettingsLinkGoesToTheUpdateServersPage) {
    ASSERT_TRUE(playcore::WriteSetting(dir_.path(), playcore::settings::kUpdate,
                                       playcore::settings::kServer, "http://127.0.0.1:9/"));
    UiResources ui;
    ui.InitWith(96, 96, 0, dir_.path());
    QWidget owner;
    CSettingDlg settings(&owner, ui);
    const QString page = QStringLiteral("http://127.0.0.1:9/0_recorder/viewer/Brivona/viewer.html");
    EXPECT_TRUE(settings.link()->text().contains(QStringLiteral("href=\"") + page + "\""))
        << settings.link()->text().toStdString();
    QUrl opened;
    settings.SetLinkOpener([&opened](const QUrl& url) { opened = url; });
    emit settings.link()->linkActivated(page);
    EXPECT_EQ(opened, QUrl(page));
}

TEST_F(MainWindow, SettingsToggleMessageValues) {
    UiResources ui;
    struct Target : QWidget {
        std::vector<std::pair<std::int64_t, std::int64_t>> got;
        bool event(QEvent* e) override {
            if (const AppMessage* m = AsAppMessage(e); m && m->id() == UM_SETTING_CHANGED) {
                got.emplace_back(m->wParam(), m->lParam());
                return true;
            }
            return QWidget::event(e);
        }
    } main;
    CSettingDlg settings(&main, ui);
    settings.toggle()->click();
    settings.toggle()->click();
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(main.got.size(), 2u);
    EXPECT_EQ(main.got[0], (std::pair<std::int64_t, std::int64_t>(0, 0)));
    EXPECT_EQ(main.got[1], (std::pair<std::int64_t, std::int64_t>(0, 1)));
}

TEST_F(MainWindow, EnlargeClicksCycleTheZoom) {
    auto dlg = Start();
    const WindowParts c = FindParts(*dlg);
    // Without the enlarge state a click does not zoom.
    dlg->OnViewZoom(0, QPoint(100, 100));
    EXPECT_FLOAT_EQ(dlg->moment(0).zoom, 1.0f);
    dlg->OnCommand(38008);
    EXPECT_TRUE(c.views[0]->enlarge());
    EXPECT_TRUE(c.views[1]->enlarge());
    EXPECT_EQ(c.views[0]->cursor().shape(), Qt::BitmapCursor); // the magnifier
    for (float expected : {2.0f, 3.0f, 1.0f, 2.0f}) {
        dlg->OnViewZoom(0, QPoint(100, 100));
        EXPECT_FLOAT_EQ(dlg->moment(0).zoom, expected);
        EXPECT_FLOAT_EQ(c.views[0]->zoomFactor(), expected);
    }
    dlg->OnCommand(38008);
    EXPECT_FALSE(c.views[0]->enlarge());
    EXPECT_NE(c.views[0]->cursor().shape(), Qt::BitmapCursor);
}

TEST_F(MainWindow, FullScreenPausesPlaybackWhileItRearranges) {
    auto dlg = Start();
    struct Fake : CameraPort {
        player::PlayState state = player::PlayState::Playing;
        std::vector<std::string> calls;
        bool HoldsMovie() const override { return true; }
        player::PlayState PlayState() const override { return state; }
        int SpeedCode() const override { return 1; }
        bool DragBy(int, int) override { return true; }
        void EndDrag() override {}
        void ResetView() override {}
        void Repaint() override {}
        void Play() override { calls.push_back("play"); }
        void Pause() override { calls.push_back("pause"); }
        void Stop() override { calls.push_back("stop"); }
    } camera;
    dlg->SetCameraPort(0, &camera);
    dlg->EnterFullScreen();
    EXPECT_EQ(camera.calls, (std::vector<std::string>{"pause", "play"}));
    camera.calls.clear();
    camera.state = player::PlayState::Stopped;
    dlg->LeaveFullScreen();
    EXPECT_EQ(camera.calls, (std::vector<std::string>{"pause", "stop"}));
    camera.calls.clear();
    camera.state = player::PlayState::Paused; // paused stays paused
    dlg->EnterFullScreen();
    dlg->LeaveFullScreen();
    EXPECT_TRUE(camera.calls.empty());
    dlg->SetCameraPort(0, nullptr);
}
