// File manager figures on a card of 1 000 recording pairs: the time from
// OpenSource to the first painted list (tree built, first folder opened and
// its first row selected, the camera version read, the list painted), with
// the card's files in the page cache (warm) and evicted before every run
// (cold: each file's pages dropped with posix_fadvise, and the whole cache
// dropped when /proc/sys/vm/drop_caches may be written); and the time to
// scroll the list of a 1 000-recording folder from top to bottom one row at
// a time, each step painted. Run under a display (xvfb-run) or with
// QT_QPA_PLATFORM=offscreen.
//
// The card is made from one small generated card: its files are copied (not
// linked, so every name has pages of its own) under the camera's naming
// pattern; the scan reads only the first 260 and last 85 bytes of a file.
#include "TestSupport.h"

#include "files/CFileListCtrl.h"
#include "files/CFilerContainerDlg.h"
#include "skin/UiResources.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <synth/Synth.h>

namespace {

namespace fs = std::filesystem;
constexpr int kPairs = 1000;

QApplication& App() {
    static int argc = 1;
    static char name[] = "bench_files_manager";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// `folders` recording folders holding kPairs pairs between them.
struct Card {
    testsupport::TempDir dir;
    std::string root;
    std::vector<std::string> files;

    explicit Card(int folders) {
        root = (dir / "CARD").string();
        synth::CardOptions o;
        o.folders = 1;
        o.pairs = 1;
        o.durationSec = 0.2;
        o.mainWidth = o.mainHeight = 64;
        o.rearWidth = 64;
        o.rearHeight = 36;
        o.audio = false;
        o.rearMissingEvery = 0;
        o.incompleteLast = false;
        std::vector<std::string> model;
        std::string error;
        if (!synth::WriteCard((dir / "model").string(), o, &model, &error) || model.size() != 2) {
            throw std::runtime_error("card: " + error);
        }
        const char letters[] = "AGMPS";
        for (int i = 0; i < kPairs; ++i) {
            const int folder = i * folders / kPairs;
            char folderName[32];
            std::snprintf(folderName, sizeof folderName, "202405%02d_%03d", 1 + folder, 1 + folder);
            const int number = i % 999 + 1;
            const int seconds = 9 * 3600 + 60 * (i % 900);
            char stem[48];
            std::snprintf(stem, sizeof stem, "%03d_%02d%02d%02d%c", number, seconds / 3600,
                          seconds / 60 % 60, seconds % 60, letters[i % 5]);
            const fs::path at = fs::path(root) / folderName;
            fs::create_directories(at);
            for (int camera = 0; camera < 2; ++camera) {
                const fs::path to = at / (std::string(stem) + (camera == 0 ? "_M.MP4" : "_R.MP4"));
                fs::copy_file(model[static_cast<std::size_t>(camera)], to);
                files.push_back(to.string());
            }
        }
    }

    // Drops the card's pages (and, where allowed, the whole page, dentry
    // and inode cache) so the next scan reads from the device.
    void Evict() const {
        ::sync();
        std::ofstream drop("/proc/sys/vm/drop_caches");
        if (drop) {
            drop << "3\n";
        }
        for (const std::string& f : files) {
            const int fd = ::open(f.c_str(), O_RDONLY);
            if (fd >= 0) {
                ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
                ::close(fd);
            }
        }
    }
};

const Card& CardWith(int folders) {
    static std::map<int, std::unique_ptr<Card>> cards;
    auto& card = cards[folders];
    if (!card) {
        card = std::make_unique<Card>(folders);
    }
    return *card;
}

struct Window {
    kestrel::UiResources ui;
    playcore::SerialCounter serials;
    std::unique_ptr<kestrel::CFilerContainerDlg> filer;

    Window() {
        App();
        ui.InitWith(96, 96, 0, fs::temp_directory_path());
        filer = std::make_unique<kestrel::CFilerContainerDlg>(nullptr, ui, serials, nullptr);
        filer->resize(374, 620);
        filer->show();
        QCoreApplication::processEvents();
    }
};

// Arguments: folders the pairs are spread over; 1 = evict the cache first.
// The source is opened as the viewer opens it (read ahead off the
// user-interface thread when that takes longer than a moment); the time runs
// until the first folder's list has been painted. "ui_stall_ms" is the
// longest time the event loop was held meanwhile (a 2 ms heartbeat timer).
void BM_OpenSourceToFirstPaint(benchmark::State& state) {
    const Card& card = CardWith(static_cast<int>(state.range(0)));
    const bool cold = state.range(1) != 0;
    Window w;
    QElapsedTimer beat;
    qint64 last = 0;
    qint64 stall = 0;
    QTimer heartbeat;
    heartbeat.setInterval(2);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = beat.elapsed();
        stall = std::max(stall, now - last);
        last = now;
    });
    for (auto _ : state) {
        state.PauseTiming();
        w.filer->Clear();
        if (cold) {
            card.Evict();
        }
        QCoreApplication::processEvents();
        heartbeat.start();
        beat.start();
        last = 0;
        state.ResumeTiming();
        w.filer->OpenSourceSoon(card.root, playcore::SourceKind::Removable);
        while (w.filer->opening()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        w.filer->list()->viewport()->repaint();
        state.PauseTiming();
        stall = std::max(stall, beat.elapsed() - last);
        heartbeat.stop();
        state.ResumeTiming();
        if (w.filer->RowCount() != kPairs / static_cast<int>(state.range(0))) {
            state.SkipWithError("first folder not listed");
            break;
        }
    }
    state.counters["ui_stall_ms"] = static_cast<double>(stall);
    state.SetLabel(cold ? "cold" : "warm");
}

// Scrolls a 1 000-row list from top to bottom one row at a time, painting
// every step; the time is for the whole way down.
void BM_ScrollTopToBottom(benchmark::State& state) {
    const Card& card = CardWith(1);
    Window w;
    w.filer->OpenSource(card.root, playcore::SourceKind::Removable);
    QScrollBar* bar = w.filer->list()->verticalScrollBar();
    int steps = 0;
    for (auto _ : state) {
        bar->setValue(0);
        steps = 0;
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + kestrel::CFileListCtrl::kRowHeight);
            w.filer->list()->viewport()->repaint();
            ++steps;
        }
    }
    state.counters["steps"] = steps;
    state.counters["per_step"] = benchmark::Counter(
        steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_OpenSourceToFirstPaint)->Args({10, 0})->Args({1, 0})->Unit(benchmark::kMillisecond);
// Dropping the caches slows everything else on the machine: a few rounds.
BENCHMARK(BM_OpenSourceToFirstPaint)
    ->Args({10, 1})
    ->Args({1, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollTopToBottom)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
