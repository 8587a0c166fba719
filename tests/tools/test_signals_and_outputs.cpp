// What a signal, a refused rename, a full disk or an unwritable stdout leave
// behind when they meet the real brivona-tool in a child process: never a
// temporary file, never half of a join, never lost output reported as
// success.
//
// A join is held in the middle of its work deterministically: its stderr is
// a pipe filled so that the first progress line ("0%") fits and the second
// ("50%", printed once the main file is written and before it is named)
// blocks. Parts that mount (a small tmpfs, a private /proc) need root and are
// skipped with a message otherwise.
#include "TestSupport.h"
#include "synth/Synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testsupport::BuiltProgram;
using testsupport::FileNamesIn;
using testsupport::RunResult;
using testsupport::TempDir;

bool IsRoot() {
    return ::geteuid() == 0;
}

// Whether this process may mount: root, and not in a container that forbids
// it (a tmpfs on a fresh folder is tried).
bool CanMount() {
    if (!IsRoot()) {
        return false;
    }
    TempDir probe;
    if (::mount("tmpfs", probe.path().c_str(), "tmpfs", 0, "size=16k") != 0) {
        return false;
    }
    ::umount2(probe.path().c_str(), MNT_DETACH);
    return true;
}

// A small tmpfs mounted on a fresh folder (root only), unmounted at the end.
class SmallTmpfs {
public:
    explicit SmallTmpfs(const char* size) {
        mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0,
                           (std::string("size=") + size).c_str()) == 0;
    }
    ~SmallTmpfs() {
        if (mounted_) {
            ::umount2(dir_.path().c_str(), MNT_DETACH);
        }
    }
    bool mounted() const { return mounted_; }
    const fs::path& path() const { return dir_.path(); }
    uint64_t FreeBytes() const {
        struct statvfs st {};
        ::statvfs(dir_.path().c_str(), &st);
        return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
    }

private:
    TempDir dir_;
    bool mounted_ = false;
};

struct Child {
    pid_t pid = -1;
    int errRead = -1;
};

// Starts the tool with stdout to /dev/null and stderr into a pipe that holds
// only `room` more bytes. With `hideProc` the child gets a private mount
// namespace with an empty /proc, as on a system without it: outputs then
// fall back to named temporaries, as on a FAT card.
Child StartHeld(const std::vector<std::string>& args, int room, bool hideProc) {
    Child c;
    int p[2];
    if (::pipe(p) != 0) {
        return c;
    }
    const int capacity = ::fcntl(p[1], F_SETPIPE_SZ, 4096);
    const std::string filler(static_cast<size_t>(capacity - room), 'x');
    if (::write(p[1], filler.data(), filler.size()) != static_cast<ssize_t>(filler.size())) {
        return c;
    }
    c.pid = ::fork();
    if (c.pid == 0) {
        if (hideProc && (::unshare(CLONE_NEWNS) != 0 ||
                         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                         ::mount("tmpfs", "/proc", "tmpfs", 0, "size=16k") != 0)) {
            _exit(126);
        }
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(p[1], 2);
        ::close(p[0]);
        ::close(p[1]);
        std::vector<char*> argv;
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    ::close(p[1]);
    c.errRead = p[0];
    return c;
}

// Waits until the child holds a file open in `folder` (its output being
// written) and sleeps; false when it ended first or took over 20 s.
bool WaitUntilWritingInto(pid_t pid, const fs::path& folder) {
    const std::string prefix = fs::canonical(folder).string() + "/";
    for (int i = 0; i < 20000; ++i) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            return false;
        }
        std::error_code ec;
        for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
            std::error_code lec;
            const std::string target = fs::read_symlink(e.path(), lec).string();
            if (!lec && target.rfind(prefix, 0) == 0) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Waits until the child sleeps in a write to its (full) stderr pipe; false
// when it ended first or took over 20 s.
bool WaitUntilHeld(pid_t pid) {
    const std::string wchan = "/proc/" + std::to_string(pid) + "/wchan";
    for (int i = 0; i < 20000; ++i) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            return false;
        }
        if (testsupport::ReadFileBytes(wchan).find("pipe_write") != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// 128 + signal for a child ended by a signal, else its exit status.
int Reap(Child& c) {
    int status = 0;
    ::waitpid(c.pid, &status, 0);
    ::close(c.errRead);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Fills a file system to the last byte.
void Fill(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
}

class Outputs : public ::testing::Test {
protected:
    void SetUp() override {
        synth::CardOptions o;
        o.folders = 1;
        o.pairs = 2;
        o.durationSec = 2.0;
        o.rearMissingEvery = 0;
        o.incompleteLast = false;
        o.triggers = "A";
        std::string error;
        ASSERT_TRUE(synth::WriteCard(card_.path().string(), o, &files_, &error)) << error;
        std::sort(files_.begin(), files_.end());
        for (const std::string& f : files_) {
            if (f.size() > 6 && f.compare(f.size() - 6, 6, "_M.MP4") == 0) {
                mains_.push_back(f);
            }
        }
        ASSERT_EQ(mains_.size(), 2u);
    }

    std::vector<std::string> JoinArgs(const fs::path& out) const {
        return {BuiltProgram("brivona-tool"), "join", "--yes", out.string(), mains_[0], mains_[1]};
    }

    TempDir card_;
    std::vector<std::string> files_;
    std::vector<std::string> mains_;
};

TEST_F(Outputs, ASignalDuringAJoinLeavesNoTemporary) {
    struct Case {
        int signal;
        bool namedTemporaries; // no anonymous files (as on FAT): removed by the handler
    };
    const Case cases[] = {
        {SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGKILL, false},
        {SIGINT, true},  {SIGTERM, true},  {SIGHUP, true},
    };
    if (!CanMount()) {
        GTEST_SKIP() << "needs root (allowed to mount) for a tmpfs and a private /proc";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) +
                     (c.namedTemporaries ? ", named temporaries" : ", anonymous temporaries"));
        SmallTmpfs out("64m");
        ASSERT_TRUE(out.mounted());
        const uint64_t freeBefore = out.FreeBytes();
        Child child = StartHeld(JoinArgs(out.path()), 3, c.namedTemporaries);
        ASSERT_GT(child.pid, 0);
        ASSERT_TRUE(WaitUntilHeld(child.pid));
        // Held at "50%": the main file is complete and not yet named.
        if (c.namedTemporaries) {
            const std::vector<std::string> names = FileNamesIn(out.path());
            ASSERT_EQ(names.size(), 1u);
            EXPECT_EQ(names[0].rfind(".JB02_", 0), 0u) << names[0];
        } else {
            EXPECT_TRUE(FileNamesIn(out.path()).empty());
            EXPECT_LT(out.FreeBytes(), freeBefore); // the data is there, nameless
        }
        ::kill(child.pid, c.signal);
        EXPECT_EQ(Reap(child), 128 + c.signal); // ended by the signal itself
        EXPECT_TRUE(FileNamesIn(out.path()).empty());
        EXPECT_EQ(out.FreeBytes(), freeBefore);
    }
}

TEST_F(Outputs, AJoinIsNamedBothOrNeither) {
    // The rear output's name is taken by a folder: its rename fails after
    // the main file was named, which must be taken back - and an earlier
    // main output it replaced (--yes) put back.
    TempDir out;
    const std::string mainName = "JB02_" + fs::path(mains_[0]).filename().string();
    std::string rearName = mainName;
    rearName[rearName.size() - 5] = 'R';
    fs::create_directories(out / rearName / "inside");
    RunResult r = testsupport::Run(JoinArgs(out.path()));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(rearName), std::string::npos) << r.err;
    EXPECT_EQ(FileNamesIn(out.path()), std::vector<std::string>{rearName});
    testsupport::WriteFileBytes(out / mainName, "an earlier join");
    r = testsupport::Run(JoinArgs(out.path()));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(testsupport::ReadFileBytes(out / mainName), "an earlier join");
    EXPECT_EQ(FileNamesIn(out.path()), (std::vector<std::string>{mainName, rearName}));
    fs::remove(out / mainName);

    // A source cut short after its header was read says so.
    TempDir cut;
    std::vector<std::string> copies;
    for (const std::string& f : files_) {
        copies.push_back((cut / fs::path(f).filename().string()).string());
        fs::copy_file(f, copies.back());
    }
    std::sort(copies.begin(), copies.end());
    const std::string second = copies[2]; // 001 M, 001 R, 002 M, 002 R
    ASSERT_NE(second.find("_M.MP4"), std::string::npos);
    // Held at its first progress line, the join has read every header; the
    // second main file then loses the second half of its media data.
    Child child = StartHeld({BuiltProgram("brivona-tool"), "join", "--mode", "main",
                             out.path().string(), copies[0], second},
                            0, false);
    ASSERT_TRUE(WaitUntilHeld(child.pid));
    fs::resize_file(second, fs::file_size(second) / 2);
    // Let it go on: read its stderr until it ends.
    std::string err;
    char buf[4096];
    for (ssize_t n; (n = ::read(child.errRead, buf, sizeof buf)) > 0;) {
        err.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(Reap(child), 1);
    EXPECT_NE(err.find("changed or is shorter than its header claims"), std::string::npos) << err;
    EXPECT_EQ(err.find("Input/output error"), std::string::npos) << err;
    EXPECT_EQ(FileNamesIn(out.path()), std::vector<std::string>{rearName});
}

TEST_F(Outputs, AFullDiskLeavesNothingBehind) {
    if (!CanMount()) {
        GTEST_SKIP() << "needs root (allowed to mount) for a small tmpfs";
    }
    struct Case {
        const char* what;
        std::vector<std::string> args; // OUT stands for the output folder
    };
    const Case cases[] = {
        {"track", {"track", "-o", "OUT/drive.gpx", ""}},
        {"csv", {"csv", "", "OUT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmallTmpfs out("256k");
        ASSERT_TRUE(out.mounted());
        Fill(out.path() / "filler");
        std::vector<std::string> argv{BuiltProgram("brivona-tool")};
        for (std::string a : c.args) {
            if (a.empty()) {
                a = card_.path().string();
            } else if (a.rfind("OUT", 0) == 0) {
                a = out.path().string() + a.substr(3);
            }
            argv.push_back(a);
        }
        const RunResult r = testsupport::Run(argv);
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_EQ(FileNamesIn(out.path()), std::vector<std::string>{"filler"});
    }
}

TEST_F(Outputs, StdoutThatCannotBeWrittenFails) {
    const std::vector<std::vector<std::string>> commands = {
        {"probe", files_[0]},
        {"probe", "--json", files_[0]},
        {"scan", "--json", card_.path().string()},
        {"scan", card_.path().string()},
        {"classify", "001_093000A_M.MP4"},
        {"track", "--format", "csv", files_[0]},
    };
    for (const std::vector<std::string>& cmd : commands) {
        SCOPED_TRACE(cmd[0] + " " + cmd[1]);
        std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" \"$@\" > /dev/full",
                                      BuiltProgram("brivona-tool")};
        argv.insert(argv.end(), cmd.begin(), cmd.end());
        const RunResult r = testsupport::Run(argv);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    }
    // csv prints the written file's path; the file itself is fine.
    TempDir out;
    const RunResult r = testsupport::Run({"/bin/sh", "-c", "exec \"$0\" \"$@\" > /dev/full",
                                          BuiltProgram("brivona-tool"), "csv",
                                          card_.path().string(), out.path().string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
}

TEST(CsvSignals, SigtermKeepsTheRowsLikeCtrlCAndSighupLeavesNothing) {
    // Many names for one recording, so the export runs long enough to be
    // stopped: the files are hard links, the rows read them one by one.
    TempDir card;
    synth::RecordingOptions o;
    o.width = 64;
    o.height = 64;
    o.durationSec = 2.0;
    o.audio = false;
    std::string error;
    const fs::path first = card / "001_000000A_M.MP4";
    ASSERT_TRUE(synth::WriteRecording(first.string(), o, &error)) << error;
    for (int i = 1; i < 4000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%03d_%02d%02d%02dA_M.MP4", i % 1000, i / 3600,
                      (i / 60) % 60, i % 60);
        fs::create_hard_link(first, card / name);
    }
    struct Case {
        int signal;
        int status;
        bool keepsFile;
    };
    for (const Case& c :
         {Case{SIGINT, 130, true}, Case{SIGTERM, 143, true}, Case{SIGHUP, 128 + SIGHUP, false}}) {
        SCOPED_TRACE(strsignal(c.signal));
        TempDir out;
        Child child = StartHeld(
            {BuiltProgram("brivona-tool"), "csv", card.path().string(), out.path().string()}, 4096,
            false);
        ASSERT_TRUE(WaitUntilWritingInto(child.pid, out.path()));
        ::kill(child.pid, c.signal);
        EXPECT_EQ(Reap(child), c.status);
        const std::vector<std::string> names = FileNamesIn(out.path());
        if (c.keepsFile) {
            ASSERT_EQ(names.size(), 1u);
            EXPECT_EQ(names[0].rfind("Dv_", 0), 0u) << names[0];
            const std::string text = testsupport::ReadFileBytes(out / names[0]);
            EXPECT_GT(text.size(), 0u);
            EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
        } else {
            EXPECT_TRUE(names.empty());
        }
    }
}

} // namespace
