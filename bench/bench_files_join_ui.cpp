// The join as a user runs it from the main window against `brivona-tool
// join` of the same three recordings (both cameras). The window's figure is
// the time from the OK of the selection dialog to the end of the tool (the
// completion message); the prompts before it are the user's time, not the
// tool's. While the window joins, a 16 ms timer on the user-interface thread
// measures how late each tick comes: the paint latency a user would feel
// (counters paint_max_ms and paint_p99_ms; idle_* are the same timer with no
// tool running, for comparison).
//
// Run under a display: bench/join_ui_vs_tool.sh makes the inputs and runs
// this program under xvfb-run, one join per repetition, the repetitions of
// both benchmarks interleaved. Environment: JOIN_FOLDER (the recording
// folder), JOIN_OUT (an empty folder on the same disk), BRIVONA_TOOL (the
// command line tool).
#include "TestSupport.h"

#include "files/CFilerContainerDlg.h"
#include "panels/CGoogleMapDlg2.h"
#include "playback/PlaybackCoordinator.h"
#include "shell/CKestrelDlg.h"
#include "shell/StartupPrompts.h"
#include "skin/CMsgDlg.h"
#include "skin/CSkinButton.h"
#include "skin/CSkinCheckButton.h"
#include "skin/CSkinTextButton.h"
#include "support/MainWindowParts.h"
#include "tools/CFileSelectDlg.h"
#include "tools/FileToolFrame.h"

#include <playcore/Settings.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

using kestreltest::BottomButtonAt;
using kestreltest::Filer;

namespace {

namespace fs = std::filesystem;
using kestrel::CKestrelDlg;

QApplication& App() {
    kestrel::CGoogleMapDlg2::PrepareEnvironment();
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }
    static int argc = 1;
    static char name[] = "bench_files_join_ui";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        throw std::runtime_error(std::string(name) + " is not set");
    }
    return value;
}

// Every message box answered OK.
class Prompts : public kestrel::StartupPrompts {
public:
    int SelectProduct(QWidget*, const kestrel::UiResources&) override { return 1; }
    int ShowMessage(QWidget*, const kestrel::UiResources&, const QString& text, const QString&,
                    int) override {
        last = text;
        return kestrel::IDOK;
    }
    QString last;
};

void Spin(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// Lateness of a 16 ms timer on the user-interface thread.
class Lateness {
public:
    Lateness() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(16);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            late_.push_back(static_cast<double>(now - last_) / 1e6 - 16.0);
            last_ = now;
        });
    }
    void Start() {
        late_.clear();
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    void Stop() { timer_.stop(); }
    double Max() const { return late_.empty() ? 0 : *std::max_element(late_.begin(), late_.end()); }
    double P99() const {
        if (late_.empty()) {
            return 0;
        }
        std::vector<double> sorted = late_;
        std::sort(sorted.begin(), sorted.end());
        return sorted[static_cast<std::size_t>(0.99 * static_cast<double>(sorted.size() - 1))];
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    std::vector<double> late_;
};

struct Window {
    fs::path previous = fs::current_path();
    Prompts prompts;
    std::unique_ptr<CKestrelDlg> dlg;
    testsupport::TempDir settingsDir;

    ~Window() {
        dlg.reset();
        fs::current_path(previous);
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    explicit Window(const fs::path& folder) {
        App();
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        fs::current_path(settingsDir.path());
        playcore::WriteSetting(settingsDir.path(), "DISPLAY", "MODELSELECT", "1");
        playcore::WriteSetting(settingsDir.path(), "SOURCE", "SELECT", "FOLDER");
        playcore::WriteSetting(settingsDir.path(), "SOURCE", "FOLDER", folder.string());
        dlg = std::make_unique<CKestrelDlg>(prompts);
        dlg->show();
        if (!dlg->Initialise()) {
            throw std::runtime_error("the window did not start");
        }
        Spin([&] { return !Filer(*dlg)->opening() && Filer(*dlg)->RowCount() == 3; });
        dlg->playback().commands().SetJoinForm(1);
    }
};

// Removes the last run's outputs and lets the disk settle (untimed), so that
// neither join pays for the other's writeback.
void ClearFolder(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir)) {
        fs::remove_all(e.path());
    }
    ::sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

void BM_JoinFromTheWindow(benchmark::State& state) {
    const fs::path folder = Env("JOIN_FOLDER");
    const fs::path out = Env("JOIN_OUT");
    Window w(folder);
    CKestrelDlg& dlg = *w.dlg;
    Lateness lateness;
    double paintMax = 0;
    double paintP99 = 0;
    // The same timer while nothing runs (once the first recording has been
    // opened and shown).
    QElapsedTimer idle;
    idle.start();
    Spin([&] { return idle.elapsed() > 3000; });
    lateness.Start();
    idle.restart();
    Spin([&] { return idle.elapsed() > 2000; });
    lateness.Stop();
    state.counters["idle_max_ms"] = lateness.Max();
    state.counters["idle_p99_ms"] = lateness.P99();

    for (auto _ : state) {
        ClearFolder(out);
        QElapsedTimer sinceOk;
        bool okClicked = false;
        // The folder prompt, then the selection dialog: everything ticked, OK.
        QTimer driver;
        driver.setInterval(20);
        int step = 0;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (step == 0) {
                if (auto* prompt = qobject_cast<QFileDialog*>(modal)) {
                    prompt->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                        ->setText(QString::fromStdString(out.string()));
                    QMetaObject::invokeMethod(prompt, "accept", Qt::QueuedConnection);
                    step = 1;
                }
            } else if (step == 1) {
                if (auto* select = qobject_cast<kestrel::CFileSelectDlg*>(modal)) {
                    step = 2;
                    QTest::mouseClick(select->checkButton(kestrel::CFileSelectDlg::kSelectAllId),
                                      Qt::LeftButton, {}, QPoint(6, 10));
                    QMetaObject::invokeMethod(
                        select,
                        [&, select] {
                            sinceOk.start();
                            lateness.Start();
                            okClicked = true;
                            QTest::mouseClick(select->okButton(), Qt::LeftButton);
                        },
                        Qt::QueuedConnection);
                }
            }
        });
        driver.start();
        kestrel::CSkinButton* join = BottomButtonAt(dlg, kestrel::BtnJoin);
        Spin([&] { return join->isEnabled(); });
        w.prompts.last.clear();
        QTest::mouseClick(join, Qt::LeftButton);
        Spin([&] { return okClicked && !dlg.toolRunning(); });
        const double seconds = static_cast<double>(sinceOk.nsecsElapsed()) / 1e9;
        lateness.Stop();
        driver.stop();
        state.SetIterationTime(seconds);
        if (w.prompts.last != dlg.ui().Text(48)) {
            state.SkipWithError("the join did not complete");
            break;
        }
        paintMax = std::max(paintMax, lateness.Max());
        paintP99 = std::max(paintP99, lateness.P99());
    }
    state.counters["paint_max_ms"] = paintMax;
    state.counters["paint_p99_ms"] = paintP99;
}
BENCHMARK(BM_JoinFromTheWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_JoinWithTheTool(benchmark::State& state) {
    const fs::path folder = Env("JOIN_FOLDER");
    const fs::path out = Env("JOIN_OUT");
    std::string command =
        "'" + Env("BRIVONA_TOOL") + "' join --mode both --yes '" + out.string() + "'";
    std::vector<fs::path> files;
    // The main files: the command finds each one's rear file itself.
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.size() > 6 && name.compare(name.size() - 6, 6, "_M.MP4") == 0) {
            files.push_back(e.path());
        }
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        command += " '" + f.string() + "'";
    }
    command += " >/dev/null 2>&1";
    for (auto _ : state) {
        ClearFolder(out);
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("brivona-tool join failed");
            break;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_JoinWithTheTool)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
