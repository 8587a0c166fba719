// The application object's options and a whole run of the program with the
// screenshot hook: it starts in its start directory, writes the first-run
// settings to the configuration folder, saves the picture and exits by
// itself; --help and --version. A terminating signal
// reaches the temporary-file cleanup and still ends the program by itself.
#include "KestrelTestApp.h"

#include "TestSupport.h"
#include "shell/CKestrelApp.h"
#include "views/CameraPort.h"
#include "views/PlayerCamera.h"

#include <playcore/Settings.h>
#include <playcore/Version.h>
#include <player/CPlayer.h>

#include <QImage>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace kestrel;

TEST(App, Options) {
    AppOptions o = ParseAppOptions({"BrivonaS"});
    EXPECT_TRUE(o.error.isEmpty());
    EXPECT_EQ(o.quitAfterMs, -1);
    o = ParseAppOptions({"BrivonaS", "--screenshot", "a.png", "--quit-after", "250"});
    EXPECT_EQ(o.screenshotPath, QStringLiteral("a.png"));
    EXPECT_EQ(o.quitAfterMs, 250);
    o = ParseAppOptions({"BrivonaS", "--screenshot", "a.png"});
    EXPECT_EQ(o.quitAfterMs, 3000);
    EXPECT_FALSE(ParseAppOptions({"BrivonaS", "--quit-after", "soon"}).error.isEmpty());
    EXPECT_FALSE(ParseAppOptions({"BrivonaS", "--bogus"}).error.isEmpty());
    EXPECT_FALSE(ParseAppOptions({"BrivonaS", "--screenshot"}).error.isEmpty());
    // Paths in the order given, wherever they stand; after "--" even one
    // that looks like an option.
    o = ParseAppOptions(
        {"BrivonaS", "/media/u/CARD", "--quit-after", "5", "a_M.MP4", "--", "--help", "-"});
    EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
    EXPECT_FALSE(o.help);
    EXPECT_EQ(o.paths, (QStringList{"/media/u/CARD", "a_M.MP4", "--help", "-"}));
    o = ParseAppOptions({"BrivonaS", "--version", "-h"});
    EXPECT_TRUE(o.version);
    EXPECT_TRUE(o.help);
}

TEST(App, ACameraWithoutAMovieRefusesDrags) {
    player::PlayerContext context;
    const player::PlayerOps ops = player::MakePlayerOps();
    player::CMoment moment;
    moment.velocityX = 40;
    PlayerCamera camera(context, ops, moment);
    camera.RefreshViewParameters(3, 732, 411, true);
    EXPECT_FALSE(camera.HoldsMovie());
    EXPECT_EQ(camera.PlayState(), player::PlayState::Closed);
    // Not usable: the drag is refused and the record cleared (a fling stops).
    EXPECT_FALSE(camera.DragBy(0, 25));
    EXPECT_EQ(moment.velocityX, 0);
    NoMovieCamera none;
    EXPECT_FALSE(none.DragBy(10, 10));
}

TEST(App, ScreenshotRunInItsStartDirectory) {
    kestreltest::App(); // the child inherits the platform (offscreen unless set)
    testsupport::TempDir dir;
    kestreltest::UseConfigHome(dir / "config"); // and the configuration folder
    std::filesystem::create_directories(dir / "start");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir / "start");
    const testsupport::RunResult r = testsupport::Run(
        {testsupport::BuiltProgram("BrivonaS"), "--screenshot", "shot.png", "--quit-after", "800"});
    std::filesystem::current_path(previous);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QImage shot(QString::fromStdString((dir / "start" / "shot.png").string()));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(1120, 700));
    // First run without a settings file where it started: the defaults are in
    // the configuration folder; the product question went unanswered.
    const std::filesystem::path folder = dir / "config" / "BrivonaS";
    EXPECT_EQ(playcore::ReadSetting(folder, "DISPLAY", "INFOCHECK"), "31");
    EXPECT_EQ(playcore::ReadSetting(folder, "DISPLAY", "VOLUME"), "65535");
    EXPECT_EQ(playcore::ReadSetting(folder, "DISPLAY", "MODELSELECT"), "");
    EXPECT_EQ(testsupport::FileNamesIn(dir / "start"), std::vector<std::string>{"shot.png"});
    const testsupport::RunResult bogus =
        testsupport::Run({testsupport::BuiltProgram("BrivonaS"), "--bogus"});
    EXPECT_EQ(bogus.exitCode, 2);
    EXPECT_NE(bogus.err.find("unknown option: --bogus"), std::string::npos) << bogus.err;
}

// --help and --version answer at once, with no display to open a window on;
// the viewer and brivona-tool print the one version number of the build.
TEST(App, HelpAndVersionNeedNoWindow) {
    const std::string viewer = testsupport::BuiltProgram("BrivonaS");
    const std::vector<std::string> noDisplay = {
        "/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb"};
    auto run = [&](const std::string& option) {
        std::vector<std::string> argv = noDisplay;
        argv.push_back(viewer);
        argv.push_back(option);
        return testsupport::Run(argv);
    };
    const testsupport::RunResult version = run("--version");
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_EQ(version.out, std::string("BrivonaS ") + playcore::kProgramVersion + "\n");
    const testsupport::RunResult tool =
        testsupport::Run({testsupport::BuiltProgram("brivona-tool"), "version"});
    EXPECT_EQ(tool.out, std::string("brivona-tool ") + playcore::kProgramVersion + "\n");
    EXPECT_EQ(testsupport::Run({testsupport::BuiltProgram("brivona-tool"), "--version"}).out,
              tool.out);
    for (const char* help : {"--help", "-h"}) {
        const testsupport::RunResult r = run(help);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out.rfind("Usage: BrivonaS [OPTION...] [PATH...]\n", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("--version"), std::string::npos);
        EXPECT_NE(r.out.find("XDG_CONFIG_HOME"), std::string::npos);
    }
}

namespace {

// The signals the process catches, from /proc/<pid>/status.
unsigned long long CaughtSignals(pid_t pid) {
    std::istringstream status(
        testsupport::ReadFileBytes("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0) {
            return std::stoull(line.substr(7), nullptr, 16);
        }
    }
    return 0;
}

} // namespace

TEST(App, TerminatingSignalsAreCaughtAndStillEndTheViewer) {
    kestreltest::App();
    const unsigned long long wanted =
        (1ULL << (SIGINT - 1)) | (1ULL << (SIGTERM - 1)) | (1ULL << (SIGHUP - 1));
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        testsupport::TempDir dir;
        const std::string program = testsupport::BuiltProgram("BrivonaS");
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(dir.path().c_str()) != 0) {
                _exit(126);
            }
            ::execl(program.c_str(), program.c_str(), "--quit-after", "60000", nullptr);
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        // The handlers are in place from the start of main.
        bool caught = false;
        for (int i = 0; i < 2000 && !caught; ++i) {
            caught = (CaughtSignals(pid) & wanted) == wanted;
            if (!caught) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        EXPECT_TRUE(caught);
        ::kill(pid, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal);
    }
}
