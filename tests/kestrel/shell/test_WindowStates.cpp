// States of the main window that must follow what happened, tried as a user
// would in the real window on a generated card: the buttons after a layout
// change, the map switch after the map window was closed, the join button's
// form at start-up for every kind of source, the context menu's check marks
// and its refusal near the end of a movie, CSV once nothing is left to
// export, and the repaint when the screen wakes (the login manager's signal
// on a bus of the test's own).
#include "../tools/FileToolsFixture.h"

#include "files/CFileListCtrl.h"
#include "shell/CContainerDialog.h"
#include "shell/DisplayWakeWatcher.h"
#include "skin/SkinArt.h"
#include "support/MainWindowParts.h"
#include "views/CMovieMenu.h"
#include "views/CMovieStatic.h"

#include <playcore/CsvExport.h>
#include <player/CVideoWindow.h>

#include <QContextMenuEvent>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>

using kestreltest::BottomButtonAt;
using kestreltest::CameraPlayState;
using kestreltest::CaptionButtonAt;
using kestreltest::Filer;
using kestreltest::MapWindow;
using kestreltest::ShownCamera;
using kestreltest::View;

using namespace kestrel;
using namespace filetoolsfix;

namespace {

class WindowStates : public FileToolsInWindow {
protected:
    void SetUp() override {
        FileToolsInWindow::SetUp();
        // Recordings long enough to pause well before their end.
        WriteCard(LongCard(), 3, 6.0);
        source_ = FilesIn(LongCard()).front();
    }

    fs::path LongCard() const { return dir_ / "LONG"; }

    // The window started on a source of `kind`: a card stands for a
    // removable drive, a folder and a file come from the settings.
    std::unique_ptr<CKestrelDlg> StartWith(playcore::SourceKind kind, int rows) {
        const bool folder = kind == playcore::SourceKind::Folder;
        const bool file = kind == playcore::SourceKind::File;
        playcore::WriteSetting(dir_.path(), "SOURCE", "FOLDER", folder ? Folder().string() : "");
        playcore::WriteSetting(dir_.path(), "SOURCE", "FILE",
                               file ? FilesIn(Folder()).front().string() : "");
        auto dlg = std::make_unique<CKestrelDlg>(prompts_);
        const std::string card = LongCard().string();
        dlg->SetDriveLister([kind, card] {
            playcore::RemovableDrives drives;
            if (kind == playcore::SourceKind::Removable) {
                drives.roots.push_back(card);
            }
            drives.lastIndex = static_cast<int>(drives.roots.size()) - 1;
            return drives;
        });
        dlg->show();
        EXPECT_TRUE(dlg->Initialise());
        EXPECT_TRUE(WaitFor([&] {
            return dlg->started() && !Filer(*dlg)->opening() && Filer(*dlg)->RowCount() == rows;
        })) << Filer(*dlg)->RowCount()
            << " rows";
        return dlg;
    }

    // Opens `row` with a click and, when it plays, pauses it with the play
    // button: a still picture on screen.
    void OpenStill(CKestrelDlg& dlg, int row) {
        CFileListCtrl* list = Filer(dlg)->list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->RowRect(row).center());
        ASSERT_TRUE(WaitFor([&] {
            return dlg.movieLoaded() && CameraPlayState(dlg, 0) != player::PlayState::Closed;
        })) << "play state "
            << static_cast<int>(CameraPlayState(dlg, 0));
        if (CameraPlayState(dlg, 0) == player::PlayState::Playing) {
            Click(dlg, BtnPlay);
        }
        ASSERT_TRUE(WaitFor([&] {
            return CameraPlayState(dlg, 0) == player::PlayState::Stopped ||
                   CameraPlayState(dlg, 0) == player::PlayState::Paused;
        }));
    }

    static CSkinButton* Button(CKestrelDlg& dlg, int index) { return BottomButtonAt(dlg, index); }

    // The context menu a right click on the camera's view opens; null when
    // none opened.
    static CMovieMenu* RightClick(CKestrelDlg& dlg, int camera) {
        CMovieStatic* view = View(dlg, camera);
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

    // Whether the menu draws a check mark in front of the item of `command`:
    // dark strokes in the 20 pixels before the item's text.
    static bool DrawsCheckMark(CMovieMenu& menu, int command) {
        const QImage image = menu.grab().toImage();
        for (size_t i = 0; i < menu.items().size(); ++i) {
            if (menu.items()[i].command != command) {
                continue;
            }
            const QRect box = menu.ItemRect(static_cast<int>(i)).adjusted(0, 0, -80, 0);
            int dark = 0;
            for (int y = box.top(); y <= box.bottom(); ++y) {
                for (int x = box.left(); x <= box.right(); ++x) {
                    dark += QColor(image.pixel(x, y)).lightness() < 60 ? 1 : 0;
                }
            }
            return dark >= 6;
        }
        ADD_FAILURE() << "no item " << command;
        return false;
    }

    static void Close(CMovieMenu* menu) {
        QTest::keyClick(menu, Qt::Key_Escape);
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(WindowStates, LayoutCycleLeavesTheMapSwitchUsable) {
    auto dlg = StartWith(playcore::SourceKind::Folder, 3);
    OpenStill(*dlg, 0);
    // Outside the sphere the map switch belongs to the small layout only.
    for (int i = 0; i < 4 && View(*dlg, 0)->displayMode() != 2; ++i) {
        Click(*dlg, BtnDisplayMode);
    }
    ASSERT_EQ(View(*dlg, 0)->displayMode(), 2);
    CSkinButton* map = Button(*dlg, BtnMap);
    CSkinButton* layout = CaptionButtonAt(*dlg, CapLayout);
    CContainerDialog* mapWindow = MapWindow(*dlg);
    EXPECT_TRUE(map->isEnabled());
    EXPECT_TRUE(mapWindow->isVisible());

    const bool enabledIn[3] = {true, false, false};
    for (int step = 1; step <= 3; ++step) {
        QTest::mouseClick(layout, Qt::LeftButton);
        const int now = static_cast<int>(dlg->layout());
        EXPECT_EQ(now, step % 3);
        EXPECT_EQ(map->isEnabled(), enabledIn[now]) << "layout " << now;
    }
    kestreltest::SaveArtifact(dlg->Screenshot(), QStringLiteral("states_layout_cycle_back"));
    // Back in the small layout the switch works at the first click, both ways.
    EXPECT_TRUE(mapWindow->isVisible());
    QTest::mouseClick(map, Qt::LeftButton);
    EXPECT_FALSE(mapWindow->isVisible());
    QTest::mouseClick(map, Qt::LeftButton);
    EXPECT_TRUE(mapWindow->isVisible());
}

TEST_F(WindowStates, MapClosedByTheUserStaysClosedAndOneClickBringsItBack) {
    auto dlg = StartWith(playcore::SourceKind::Folder, 3);
    CContainerDialog* mapWindow = MapWindow(*dlg);
    ASSERT_TRUE(WaitFor([&] { return Button(*dlg, BtnMap)->isEnabled(); }));
    ASSERT_TRUE(mapWindow->isVisible());
    QTest::keyClick(mapWindow, Qt::Key_Escape);
    EXPECT_FALSE(mapWindow->isVisible());
    // A round of layouts does not bring back what the user closed.
    for (int step = 0; step < 3; ++step) {
        QTest::mouseClick(CaptionButtonAt(*dlg, CapLayout), Qt::LeftButton);
    }
    ASSERT_EQ(dlg->layout(), Layout::Small);
    EXPECT_FALSE(mapWindow->isVisible());
    QTest::mouseClick(Button(*dlg, BtnMap), Qt::LeftButton);
    EXPECT_TRUE(mapWindow->isVisible());

    // Hidden by the program (the source went away): one click shows it too.
    mapWindow->hide();
    QTest::mouseClick(Button(*dlg, BtnMap), Qt::LeftButton);
    EXPECT_TRUE(mapWindow->isVisible());
}

TEST_F(WindowStates, JoinButtonFormAtStartUpFollowsTheSourceKind) {
    struct Case {
        playcore::SourceKind kind;
        int rows;
        bool joinForm;
        bool csv;
    };
    const Case cases[] = {
        {playcore::SourceKind::None, 0, true, false},
        {playcore::SourceKind::Removable, 3, true, true},
        {playcore::SourceKind::Folder, 3, false, false},
        {playcore::SourceKind::File, 1, false, false},
    };
    std::map<int, QImage> drawn;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        auto dlg = StartWith(c.kind, c.rows);
        CSkinButton* join = Button(*dlg, BtnJoin);
        EXPECT_EQ(join->bitmap(), c.joinForm ? BmpJoin : BmpConvert);
        EXPECT_EQ(join->toolTip(), dlg->ui().Text(c.joinForm ? 1 : 170));
        EXPECT_EQ(Button(*dlg, BtnCsv)->isEnabled(), c.csv);
        if (c.rows > 0) {
            ASSERT_TRUE(WaitFor([&] { return join->isEnabled(); }));
            drawn[static_cast<int>(c.kind)] = join->grab().toImage();
        }
    }
    // The two forms look different; folder and file show the same one.
    const QImage& card = drawn[static_cast<int>(playcore::SourceKind::Removable)];
    const QImage& folder = drawn[static_cast<int>(playcore::SourceKind::Folder)];
    EXPECT_NE(card, folder);
    EXPECT_EQ(folder, drawn[static_cast<int>(playcore::SourceKind::File)]);
    kestreltest::SaveArtifact(card, QStringLiteral("states_join_form_card"));
    kestreltest::SaveArtifact(folder, QStringLiteral("states_join_form_folder"));
}

TEST_F(WindowStates, MenuChecksFlipAndMirrorAndStaysShutNearTheEnd) {
    auto dlg = StartWith(playcore::SourceKind::Folder, 3);
    OpenStill(*dlg, 0);

    CMovieMenu* menu = RightClick(*dlg, 0);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(DrawsCheckMark(*menu, CmdMenuFlip));
    Close(menu);
    Click(*dlg, BtnFlip);
    menu = RightClick(*dlg, 0);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(DrawsCheckMark(*menu, CmdMenuFlip));
    EXPECT_FALSE(DrawsCheckMark(*menu, CmdMenuMirror));
    kestreltest::SaveArtifact(menu->grab().toImage(), QStringLiteral("states_menu_flipped"));
    Close(menu);
    // Flipped back from the menu itself.
    dlg->OnCommand(CmdMenuFlip);
    menu = RightClick(*dlg, 0);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(DrawsCheckMark(*menu, CmdMenuFlip));
    Close(menu);

    // The rear camera's mirror, on the rear camera's view.
    Click(*dlg, BtnCamera);
    ASSERT_TRUE(
        WaitFor([&] { return ShownCamera(*dlg) == 1 && Button(*dlg, BtnMirror)->isEnabled(); }));
    Click(*dlg, BtnMirror);
    menu = RightClick(*dlg, 1);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(DrawsCheckMark(*menu, CmdMenuMirror));
    EXPECT_FALSE(DrawsCheckMark(*menu, CmdMenuFlip));
    Close(menu);

    // While the near-end guard holds, no menu opens.
    dlg->playback().continuous().LatchEndGuard();
    EXPECT_EQ(RightClick(*dlg, 1), nullptr);
    dlg->playback().continuous().ReleaseEndLatch();
    menu = RightClick(*dlg, 1);
    ASSERT_NE(menu, nullptr);
    Close(menu);
}

TEST_F(WindowStates, CsvGoesWhenNothingIsLeftToExport) {
    {
        // A delete that empties the card.
        auto dlg = StartWith(playcore::SourceKind::Removable, 3);
        ASSERT_TRUE(Button(*dlg, BtnCsv)->isEnabled());
        AnswerSelection({}, true);
        Click(*dlg, BtnDelete);
        ASSERT_TRUE(ToolEnded(*dlg));
        ASSERT_TRUE(WaitFor([&] { return Filer(*dlg)->RowCount() == 0; }));
        EXPECT_TRUE(WaitFor([&] { return Button(*dlg, BtnBrowse)->isEnabled(); }));
        EXPECT_FALSE(Button(*dlg, BtnCsv)->isEnabled());
        EXPECT_FALSE(dlg->playback().commands().csvAvailable());
    }
    // An export that finds the card's recordings gone (taken away by another
    // program): the message, and CSV is no longer offered.
    WriteCard(LongCard(), 2, 2.0);
    auto dlg = StartWith(playcore::SourceKind::Removable, 2);
    ASSERT_TRUE(Button(*dlg, BtnCsv)->isEnabled());
    for (const fs::path& file : FilesIn(FilesIn(LongCard()).front())) {
        fs::rename(file, file.string() + ".bak");
    }
    AnswerFolderPrompt(Out());
    Click(*dlg, BtnCsv);
    ASSERT_TRUE(
        WaitFor([&] { return prompts_.Saw(dlg->ui().Text(playcore::kCsvTextNoRecordings)); }));
    EXPECT_FALSE(Button(*dlg, BtnCsv)->isEnabled());
    EXPECT_TRUE(FilesIn(Out()).empty());
}

TEST_F(WindowStates, ScreenWakeDrawsTheCurrentFrameAgain) {
    // A message bus of the test's own, where the test plays the login manager.
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"),
                  QStringLiteral("--print-address=1")});
    if (!daemon.waitForStarted(5000)) {
        GTEST_SKIP() << "no dbus-daemon on this machine";
    }
    ASSERT_TRUE(daemon.waitForReadyRead(5000));
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    QDBusConnection login = QDBusConnection::connectToBus(address, QStringLiteral("login"));
    ASSERT_TRUE(login.isConnected());
    ASSERT_TRUE(login.registerService(QStringLiteral("org.freedesktop.login1")));
    auto announce = [&login](bool sleeping) {
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        ASSERT_TRUE(login.send(signal));
    };

    auto dlg = StartWith(playcore::SourceKind::Folder, 3);
    auto* video = dynamic_cast<player::CVideoWindow*>(View(*dlg, 0)->videoWindow());
    if (video == nullptr) {
        GTEST_SKIP() << "no OpenGL video window";
    }
    OpenStill(*dlg, 0);
    {
        QDBusConnection viewer = QDBusConnection::connectToBus(address, QStringLiteral("viewer"));
        ASSERT_TRUE(dlg->displayWake().Listen(viewer));
        int wakes = 0;
        QObject counting; // the count's connection ends with this block
        QObject::connect(&dlg->displayWake(), &DisplayWakeWatcher::woke, &counting,
                         [&wakes] { ++wakes; });

        // Going to sleep draws nothing; waking draws the paused frame again.
        // The bus keeps the order: once the wake is seen, the sleep before it
        // has been seen too, and it woke nothing.
        const std::int64_t before = video->ScreenPasses();
        announce(true);
        announce(false);
        ASSERT_TRUE(WaitFor([&] { return wakes > 0; }, 5000));
        EXPECT_EQ(wakes, 1);
        EXPECT_TRUE(WaitFor([&] { return video->ScreenPasses() > before; }, 5000));
        QDBusConnection::disconnectFromBus(QStringLiteral("viewer"));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("login"));
    daemon.terminate();
    daemon.waitForFinished(5000);
}
