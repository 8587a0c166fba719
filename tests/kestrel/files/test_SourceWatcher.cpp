// The source watcher: a source that disappears is reported once, quickly;
// so is a card whose mount point stays behind as an empty folder.
#include "KestrelTestApp.h"

#include "TestSupport.h"
#include "files/SourceWatcher.h"
#include "shell/AppMessage.h"

#include <sys/mount.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

using namespace kestrel;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Counts the reports and remembers when the first came.
struct Reports {
    std::atomic<int> count{0};
    QElapsedTimer clock;
    std::atomic<qint64> firstAfterMs{-1};

    std::function<void()> Callback() {
        return [this] {
            if (count.fetch_add(1) == 0) {
                firstAfterMs = clock.elapsed();
            }
        };
    }
    // Waits up to `limit` for a first report, then a little longer for any second.
    void Settle(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (count == 0 && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(5ms);
        }
        std::this_thread::sleep_for(350ms);
    }
};

// A mountinfo file naming `point` as mount 77 (and / as mount 1).
void WriteMountInfo(const fs::path& file, const fs::path& point, bool withCard) {
    std::ofstream out(file);
    out << "1 0 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
    if (withCard) {
        out << "77 1 179:1 / " << point.string()
            << " rw,nosuid,nodev shared:300 - vfat /dev/mmcblk0p1 rw\n";
    }
}

} // namespace

TEST(SourceWatcher, RemovedSourceIsReportedOnceWithinAFewTicks) {
    testsupport::TempDir dir;
    const fs::path source = dir / "CARD";
    fs::create_directories(source / "20240101_001");
    Reports reports;
    SourceWatcher watcher(reports.Callback());
    watcher.SetWatchedPath(source.string());
    std::this_thread::sleep_for(250ms);
    EXPECT_EQ(reports.count, 0); // present: nothing

    reports.clock.start();
    fs::remove_all(source);
    reports.Settle(1000ms);
    EXPECT_EQ(reports.count, 1);
    EXPECT_GE(reports.firstAfterMs, 0);
    EXPECT_LE(reports.firstAfterMs, 250); // two ticks and a little
    EXPECT_TRUE(watcher.vanished());
    EXPECT_TRUE(watcher.WatchedPath().empty());

    // Coming back and going again is a new disappearance.
    fs::create_directories(source);
    watcher.SetWatchedPath(source.string());
    EXPECT_FALSE(watcher.vanished());
    fs::remove_all(source);
    reports.Settle(1000ms);
    EXPECT_EQ(reports.count, 2);
}

// A folder source is watched through its parent, which stays when the
// folder itself is deleted or moved away.
TEST(SourceWatcher, FolderSourceGoneBelowItsParentIsNotPresent) {
    testsupport::TempDir dir;
    const fs::path parent = dir / "media";
    const fs::path source = parent / "CARD";
    fs::create_directories(source / "20240101_001");
    const std::optional<SourceIdentity> id = IdentifySource(source.string());
    ASSERT_TRUE(id.has_value());
    EXPECT_TRUE(SourceStillPresent(parent.string(), source.string(), id));
    fs::rename(source, parent / "MOVED");
    EXPECT_FALSE(SourceStillPresent(parent.string(), source.string(), id));
    fs::create_directories(source);
    EXPECT_TRUE(SourceStillPresent(parent.string(), source.string(), id));
    fs::remove_all(source);
    EXPECT_FALSE(SourceStillPresent(parent.string(), source.string(), id));
    // Never identified (it could not be examined then): no verdict from it.
    EXPECT_TRUE(SourceStillPresent(parent.string(), source.string(), std::nullopt));
}

TEST(SourceWatcher, MountGoneWhileItsFolderStaysIsReported) {
    testsupport::TempDir dir;
    const fs::path point = dir / "media" / "CARD";
    fs::create_directories(point);
    const fs::path mountInfo = dir / "mountinfo";
    WriteMountInfo(mountInfo, point, true);

    const std::optional<SourceIdentity> id = IdentifySource(point.string(), mountInfo.string());
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(id->mountId, 77);
    EXPECT_EQ(id->mountPoint, point.string());
    // A folder source on the card: the watched parent is the mount point.
    const std::string sub = (point / "DCIM").string();
    fs::create_directories(sub);
    EXPECT_EQ(IdentifySource(sub, mountInfo.string())->mountId, 77);
    EXPECT_EQ(IdentifySource(dir.path().string(), mountInfo.string())->mountId, 1);

    Reports reports;
    SourceWatcher watcher(reports.Callback(), mountInfo.string());
    watcher.SetWatchedPath(point.string());
    std::this_thread::sleep_for(250ms);
    EXPECT_EQ(reports.count, 0);

    // The card is unmounted; its mount point stays as an empty folder.
    reports.clock.start();
    WriteMountInfo(mountInfo, point, false);
    reports.Settle(1000ms);
    EXPECT_TRUE(fs::exists(point));
    EXPECT_EQ(reports.count, 1);
    EXPECT_LE(reports.firstAfterMs, 250); // two ticks and a little
}

TEST(SourceWatcher, UnmountedBindMountIsReported) {
    testsupport::TempDir dir;
    const fs::path backing = dir / "backing";
    const fs::path point = dir / "point";
    fs::create_directories(backing / "20240101_001");
    fs::create_directories(point);
    if (::geteuid() != 0 ||
        ::mount(backing.c_str(), point.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        GTEST_SKIP() << "bind mounts need root (and a system that allows them)";
    }
    Reports reports;
    SourceWatcher watcher(reports.Callback());
    watcher.SetWatchedPath(point.string());
    std::this_thread::sleep_for(250ms);
    EXPECT_EQ(reports.count, 0);

    reports.clock.start();
    ASSERT_EQ(::umount2(point.c_str(), MNT_DETACH), 0);
    reports.Settle(1000ms);
    EXPECT_TRUE(fs::exists(point)); // the empty mount point is still there
    EXPECT_EQ(reports.count, 1);
    EXPECT_LE(reports.firstAfterMs, 250); // two ticks and a little
}

TEST(SourceWatcher, ThePostedMessageReachesTheOwner) {
    kestreltest::App();
    testsupport::TempDir dir;
    const fs::path source = dir / "CARD";
    fs::create_directories(source);
    struct Owner : QObject {
        int gone = 0;
        bool event(QEvent* e) override {
            if (const AppMessage* m = AsAppMessage(e); m && m->id() == UM_SOURCE_GONE) {
                ++gone;
                return true;
            }
            return QObject::event(e);
        }
    } owner;
    {
        SourceWatcher watcher([&owner] { PostAppMessage(&owner, UM_SOURCE_GONE, 0, 0); });
        watcher.SetWatchedPath(source.string());
        fs::remove_all(source);
        QElapsedTimer t;
        t.start();
        while (owner.gone == 0 && t.elapsed() < 1000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    } // the destructor stops and joins the thread
    EXPECT_EQ(owner.gone, 1);
}
