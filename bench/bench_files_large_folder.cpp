// The main window started on one folder of 1 000, 5 000 or 20 000 recordings
// (the largest cards hold that many): the time from Initialise to the first
// paint of the list with rows in it (rows_ms; the list fills while the
// folder is read) and to the first paint of the whole list (paint_ms), and
// how long a click waits
// for the user-interface thread meanwhile - a helper thread posts a mouse
// click to the file manager every 20 ms from the start until the first
// recording is open and the map's folder track is built, and each click's
// wait from its post to its delivery is taken (click_max_ms, click_p50_ms;
// fill_click_max_ms and fill_click_p50_ms for the clicks posted after
// Initialise returned and before the whole list was painted, while it
// fills).
// ui_opens counts the recording files the user-interface thread opened until
// the list was painted (through the file layer; the played recording's own
// files are opened later).
//
// The folder is made once per size from three generated recordings, hard
// linked under the camera's names (the files' pages are cached: the figures
// are the window's, not the disk's). Run under a display:
// bench/large_folder.sh runs it under xvfb-run.
#include "TestSupport.h"

#include "files/CFileListCtrl.h"
#include "files/CFilerContainerDlg.h"
#include "files/PointedSource.h"
#include "panels/CGoogleMapDlg2.h"
#include "panels/MapFeeder.h"
#include "playback/PlaybackCoordinator.h"
#include "shell/CKestrelDlg.h"
#include "shell/StartupPrompts.h"
#include "skin/CMsgDlg.h"
#include "support/MainWindowParts.h"

#include <playcore/OpenRegularFile.h>
#include <playcore/Settings.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <benchmark/benchmark.h>
#include <synth/Synth.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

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
    static char name[] = "bench_files_large_folder";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class Prompts : public kestrel::StartupPrompts {
public:
    int SelectProduct(QWidget*, const kestrel::UiResources&) override { return 1; }
    int ShowMessage(QWidget*, const kestrel::UiResources&, const QString&, const QString&,
                    int) override {
        return kestrel::IDOK;
    }
};

// One folder of `count` recordings, kept for the process's life.
const fs::path& LargeFolder(int count) {
    static testsupport::TempDir dir;
    static std::map<int, fs::path> made;
    if (const auto it = made.find(count); it != made.end()) {
        return it->second;
    }
    const fs::path seed = dir / "SEED";
    if (!fs::exists(seed)) {
        synth::CardOptions o;
        o.folders = 1;
        o.pairs = 3;
        o.durationSec = 2.0;
        o.mainWidth = 64;
        o.mainHeight = 64;
        o.rearWidth = 64;
        o.rearHeight = 36;
        o.audio = false;
        o.triggers = "AGM";
        o.incompleteLast = false;
        std::string error;
        if (!synth::WriteCard(seed.string(), o, nullptr, &error)) {
            throw std::runtime_error("seed card: " + error);
        }
    }
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(*fs::directory_iterator(seed))) {
        files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    const fs::path folder = dir / ("N" + std::to_string(count)) / "20240517_001";
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        // One recording every 3 s, the file number wrapping at 999.
        const int t = i * 3;
        char stem[32];
        std::snprintf(stem, sizeof stem, "%03d_%02d%02d%02d%c", i % 999 + 1, t / 3600 % 24,
                      t / 60 % 60, t % 60, "AGM"[i % 3]);
        const std::size_t pair = static_cast<std::size_t>(i % 3) * 2;
        for (const auto& [from, camera] :
             {std::pair{files[pair], "_M.MP4"}, std::pair{files[pair + 1], "_R.MP4"}}) {
            if (::link(from.c_str(), (folder / (std::string(stem) + camera)).c_str()) != 0) {
                throw std::runtime_error("cannot link into " + folder.string());
            }
        }
    }
    return made[count] = folder;
}

// Records when each posted click reaches the main window (and takes it: the
// window never sees it) and when the list
// is first painted with all its rows.
class Watch : public QObject {
public:
    Watch(QWidget& window, int rows, QElapsedTimer& clock)
        : window_(window), rows_(rows), clock_(clock) {}
    void SetFiler(kestrel::CFilerContainerDlg* filer) { filer_ = filer; }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress && watched == &window_) {
            const auto* click = static_cast<QMouseEvent*>(event);
            const double posted = static_cast<double>(click->timestamp()) / 1e3;
            const double wait = static_cast<double>(clock_.nsecsElapsed()) / 1e6 - posted;
            waits.push_back(wait);
            if (startedMs >= 0 && posted >= startedMs && paintedMs < 0) {
                fillWaits.push_back(wait);
            }
            return true;
        }
        if (event->type() == QEvent::Paint && rowsMs < 0 && filer_ != nullptr &&
            filer_->RowCount() > 0) {
            rowsMs = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
        }
        if (event->type() == QEvent::Paint && paintedMs < 0 && filer_ != nullptr &&
            filer_->RowCount() == rows_) {
            paintedMs = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
            opensAtPaint = playcore::OpenedOnThisThread();
        }
        return false;
    }
    std::vector<double> waits;
    // The clicks posted after Initialise returned, until the whole list was
    // painted: while the list fills.
    std::vector<double> fillWaits;
    double startedMs = -1;
    double rowsMs = -1;
    double paintedMs = -1;
    std::uint64_t opensAtPaint = 0;

private:
    QWidget& window_;
    kestrel::CFilerContainerDlg* filer_ = nullptr;
    int rows_;
    QElapsedTimer& clock_;
};

void BM_LargeFolderStart(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const fs::path folder = LargeFolder(count);
    App();
    double rows = 0;
    double paint = 0;
    double clickMax = 0;
    double clickP50 = 0;
    double fillMax = 0;
    double fillP50 = 0;
    double opens = 0;
    for (auto _ : state) {
        const fs::path previous = fs::current_path();
        testsupport::TempDir settings;
        fs::current_path(settings.path());
        playcore::WriteSetting(settings.path(), "DISPLAY", "MODELSELECT", "1");
        playcore::WriteSetting(settings.path(), "SOURCE", "SELECT", "FOLDER");
        playcore::WriteSetting(settings.path(), "SOURCE", "FOLDER", folder.string());
        Prompts prompts;
        auto dlg = std::make_unique<CKestrelDlg>(prompts);
        dlg->show();
        QElapsedTimer clock;
        clock.start();
        Watch watch(*dlg, count, clock);
        dlg->installEventFilter(&watch);
        std::mutex lock;
        std::condition_variable stopCv;
        bool stop = false;
        std::thread clicker([&] {
            std::unique_lock guard(lock);
            while (!stopCv.wait_for(guard, std::chrono::milliseconds(20), [&] { return stop; })) {
                auto* press = new QMouseEvent(QEvent::MouseButtonPress, QPointF(2, 2),
                                              QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, {});
                press->setTimestamp(static_cast<quint64>(clock.nsecsElapsed() / 1000));
                QCoreApplication::postEvent(dlg.get(), press);
            }
        });
        const std::uint64_t opensBefore = playcore::OpenedOnThisThread();
        // The file manager exists once Initialise has made the children; the
        // list is watched from the first event round on, before any paint.
        QMetaObject::invokeMethod(
            dlg.get(),
            [&] {
                watch.SetFiler(Filer(*dlg));
                Filer(*dlg)->list()->viewport()->installEventFilter(&watch);
            },
            Qt::QueuedConnection);
        if (!dlg->Initialise()) {
            throw std::runtime_error("the window did not start");
        }
        watch.startedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        auto ready = [&] {
            return watch.paintedMs >= 0 && dlg->movieLoaded() &&
                   dlg->mapFeed()->folderGps().size() > 0;
        };
        while (!ready()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        {
            std::lock_guard guard(lock);
            stop = true;
        }
        stopCv.notify_all();
        clicker.join();
        QCoreApplication::processEvents();
        std::vector<double> waits = watch.waits;
        std::sort(waits.begin(), waits.end());
        rows = watch.rowsMs;
        paint = watch.paintedMs;
        clickMax = waits.empty() ? 0 : waits.back();
        clickP50 = waits.empty() ? 0 : waits[waits.size() / 2];
        std::vector<double> fillWaits = watch.fillWaits;
        std::sort(fillWaits.begin(), fillWaits.end());
        fillMax = fillWaits.empty() ? 0 : fillWaits.back();
        fillP50 = fillWaits.empty() ? 0 : fillWaits[fillWaits.size() / 2];
        opens = static_cast<double>(watch.opensAtPaint - opensBefore);
        Filer(*dlg)->list()->viewport()->removeEventFilter(&watch);
        dlg->removeEventFilter(&watch);
        dlg.reset();
        fs::current_path(previous);
    }
    state.counters["rows_ms"] = rows;
    state.counters["paint_ms"] = paint;
    state.counters["click_max_ms"] = clickMax;
    state.counters["click_p50_ms"] = clickP50;
    state.counters["fill_click_max_ms"] = fillMax;
    state.counters["fill_click_p50_ms"] = fillP50;
    state.counters["ui_opens"] = opens;
}

// The same folder chosen once the window is up and idle (as a browse or a
// dropped folder opens it): from the opening to the first paint with rows
// (rows_ms) and of the whole list (paint_ms), and the waits of the clicks
// posted meanwhile (fill_click_max_ms, fill_click_p50_ms) - the list's
// own work, without the window's start-up around it.
void BM_LargeFolderOpenedLater(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const fs::path folder = LargeFolder(count);
    App();
    double rows = 0;
    double paint = 0;
    double fillMax = 0;
    double fillP50 = 0;
    for (auto _ : state) {
        const fs::path previous = fs::current_path();
        testsupport::TempDir settings;
        fs::current_path(settings.path());
        playcore::WriteSetting(settings.path(), "DISPLAY", "MODELSELECT", "1");
        Prompts prompts;
        auto dlg = std::make_unique<CKestrelDlg>(prompts);
        dlg->show();
        if (!dlg->Initialise()) {
            throw std::runtime_error("the window did not start");
        }
        while (!dlg->started()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        Watch watch(*dlg, count, clock);
        watch.SetFiler(Filer(*dlg));
        watch.startedMs = 0;
        dlg->installEventFilter(&watch);
        Filer(*dlg)->list()->viewport()->installEventFilter(&watch);
        std::mutex lock;
        std::condition_variable stopCv;
        bool stop = false;
        std::thread clicker([&] {
            std::unique_lock guard(lock);
            while (!stopCv.wait_for(guard, std::chrono::milliseconds(20), [&] { return stop; })) {
                auto* press = new QMouseEvent(QEvent::MouseButtonPress, QPointF(2, 2),
                                              QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, {});
                press->setTimestamp(static_cast<quint64>(clock.nsecsElapsed() / 1000));
                QCoreApplication::postEvent(dlg.get(), press);
            }
        });
        dlg->OpenPointedSource({folder.string(), playcore::SourceKind::Folder});
        while (watch.paintedMs < 0 || Filer(*dlg)->opening()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        {
            std::lock_guard guard(lock);
            stop = true;
        }
        stopCv.notify_all();
        clicker.join();
        QCoreApplication::processEvents();
        rows = watch.rowsMs;
        paint = watch.paintedMs;
        std::vector<double> fillWaits = watch.fillWaits;
        std::sort(fillWaits.begin(), fillWaits.end());
        fillMax = fillWaits.empty() ? 0 : fillWaits.back();
        fillP50 = fillWaits.empty() ? 0 : fillWaits[fillWaits.size() / 2];
        Filer(*dlg)->list()->viewport()->removeEventFilter(&watch);
        dlg->removeEventFilter(&watch);
        dlg.reset();
        fs::current_path(previous);
    }
    state.counters["rows_ms"] = rows;
    state.counters["paint_ms"] = paint;
    state.counters["fill_click_max_ms"] = fillMax;
    state.counters["fill_click_p50_ms"] = fillP50;
}

BENCHMARK(BM_LargeFolderStart)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK(BM_LargeFolderOpenedLater)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
