// brivona-tool on hostile inputs, as a user meets them: a FIFO named like a
// recording (no command may wait on it), files and folders the user cannot
// read (named on stderr, and by classify), names ending in a newline, and a
// sensor box with a 64-bit size next to a box whose type is raw bytes.
// Unreadable files need a user that permissions stop: as root the commands
// run as "nobody".
#include "OutputSyntax.h"
#include "TestSupport.h"
#include "synth/Synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testsupport::BuiltProgram;
using testsupport::ReadFileBytes;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

// The tool with a time limit: a command that hangs fails the test (status
// 124) instead of the whole run.
RunResult Tool(std::vector<std::string> args, bool asOtherUser = false) {
    args.insert(args.begin(), {"/usr/bin/timeout", "20", BuiltProgram("brivona-tool")});
    if (asOtherUser && ::geteuid() == 0) {
        args.insert(args.begin(),
                    {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    return testsupport::Run(args);
}

class HostileInputs : public ::testing::Test {
protected:
    void SetUp() override {
        synth::CardOptions o;
        o.folders = 1;
        o.pairs = 2;
        o.durationSec = 2.0;
        o.audio = false;
        o.rearMissingEvery = 0;
        o.incompleteLast = false;
        std::string error;
        ASSERT_TRUE(synth::WriteCard(card_.path().string(), o, &files_, &error)) << error;
        std::sort(files_.begin(), files_.end());
        folder_ = fs::path(files_[0]).parent_path();
        // The commands may run as another user: let it in.
        fs::permissions(card_.path(), fs::perms::all, fs::perm_options::add);
        fs::permissions(folder_, fs::perms::all, fs::perm_options::add);
    }

    TempDir card_;
    std::vector<std::string> files_;
    fs::path folder_;
};

TEST_F(HostileInputs, AFifoNamedLikeARecordingBlocksNothing) {
    const fs::path fifo = folder_ / "003_093004A_M.MP4";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    TempDir out;
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* said; // on stderr
    };
    const Case cases[] = {
        {{"scan", card_.path().string()}, 0, "not a regular file"},
        {{"csv", card_.path().string(), out.path().string()}, 0, "not a regular file"},
        {{"track", "--format", "gpx", card_.path().string()}, 0, "not a regular file"},
        {{"probe", fifo.string()}, 1, "not a regular file"},
        {{"track", fifo.string()}, 1, "not a regular file"},
        {{"snapshot", fifo.string(), (out / "x.png").string()}, 1, "not a regular file"},
        {{"classify", fifo.string()}, 0, "exists but cannot be read (not a regular file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const RunResult r = Tool(c.args);
        EXPECT_EQ(r.exitCode, c.status) << r.err;
        EXPECT_NE((r.err + r.out).find(c.said), std::string::npos) << r.err << r.out;
    }
}

TEST_F(HostileInputs, UnreadableFilesAndFoldersAreNamed) {
    if (::geteuid() == 0 && Tool({"version"}, true).exitCode != 0) {
        GTEST_SKIP() << "runs as root, and the user \"nobody\" cannot run the built tool "
                        "(its folder is closed to others)";
    }
    const fs::path file = files_[1]; // the first recording's rear file
    const fs::path locked = card_ / "20240101_001";
    fs::create_directories(locked);
    WriteFileBytes(locked / "009_120000A_M.MP4", ReadFileBytes(files_[0]));
    ::chmod(file.c_str(), 0);
    ::chmod(locked.c_str(), 0);
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> said;
    };
    const std::string why = "Permission denied";
    const Case cases[] = {
        {{"scan", "--json", card_.path().string()},
         {file.string() + ": cannot be read: " + why,
          locked.string() + ": the folder cannot be listed: " + why}},
        {{"track", "--format", "csv", card_.path().string()},
         {file.filename().string(), locked.string()}},
        {{"classify", file.string()}, {"exists but cannot be read (" + why + ")"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const RunResult r = Tool(c.args, true);
        for (const std::string& s : c.said) {
            EXPECT_NE((r.err + r.out).find(s), std::string::npos) << s << "\n" << r.err << r.out;
        }
    }
    ::chmod(locked.c_str(), 0755);
}

TEST_F(HostileInputs, NamesAndFileTextsStayOnTheirLinesAndValidUtf8) {
    // classify: a name ending in a newline is one escaped line and is not
    // taken for a recording with a wrong extension.
    RunResult r = Tool({"classify", "001_093000A_M.MP4\n", "002_093002A_M.MP4"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 4) << r.out; // two lines per name
    EXPECT_EQ(r.out.rfind("001_093000A_M.MP4\\n: ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(" main=no "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("control character"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("extension"), std::string::npos) << r.out;

    // probe: the sensor box rewritten with a 64-bit size gives the same
    // header and records; header characters that are raw bytes are printed
    // escaped.
    const std::string original = ReadFileBytes(files_[0]);
    const std::size_t at = original.rfind("gps0CSODAT") - 4;
    const std::string box = original.substr(at);
    std::string large("\0\0\0\x01gps0", 8);
    const uint64_t size = box.size() + 8;
    for (int i = 7; i >= 0; --i) {
        large += static_cast<char>((size >> (8 * i)) & 0xFF);
    }
    std::string bytes = original.substr(0, at) + large + box.substr(8);
    // The header block lies 14 bytes after the 8 of the usual box header, so
    // 22 after the start of this one.
    bytes.replace(at + 8 + 14, 2, "\xFF\x01");
    const fs::path changed = card_ / "changed" / fs::path(files_[0]).filename();
    fs::create_directories(changed.parent_path());
    WriteFileBytes(changed, bytes);
    const RunResult before = Tool({"probe", files_[0]});
    r = Tool({"probe", changed.string()});
    ASSERT_EQ(before.exitCode, 0) << before.err;
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string why;
    EXPECT_TRUE(outputsyntax::IsValidUtf8(r.out, &why)) << why;
    EXPECT_NE(r.out.find("text \"\\xFF\\x01"), std::string::npos) << r.out;
    const auto records = [](const std::string& out) {
        const std::size_t from = out.find("  sensor records:");
        return out.substr(from, out.find("\n", out.find("\n", from) + 1) - from);
    };
    EXPECT_EQ(records(r.out), records(before.out));
    const auto header = [](const std::string& out) {
        const std::size_t from = out.find("  sensor header:");
        return out.substr(from, out.find(", text", from) - from);
    };
    EXPECT_EQ(header(r.out), header(before.out));
    EXPECT_NE(records(r.out).find("20 decoded of 20"), std::string::npos) << records(r.out);
    // The rows of records are the same too.
    EXPECT_EQ(r.out.substr(r.out.find("    k ")), before.out.substr(before.out.find("    k ")));
}

// Records marked valid whose longitude text reads 1e308 (1e306 degrees):
// probe prints the number short, events calls such a record no fix.
TEST_F(HostileInputs, OutOfRangeSensorValuesPrintShortAndAreNoFix) {
    const fs::path original = card_ / "event" / "001_093000G_M.MP4";
    fs::create_directories(original.parent_path());
    const RunResult made = Tool({"synth", "--out", original.string(), "--size", "64x64",
                                 "--duration", "2", "--no-audio", "--event", "1:Z:1.5"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    std::string bytes = ReadFileBytes(original);
    const std::size_t box = bytes.rfind("gps0CSODAT") - 4;
    // The records lie from 42 bytes into the box, 79 bytes each; the status
    // letter is at 5, the longitude text the 10 bytes from 16.
    int changedRecords = 0;
    for (std::size_t record = box + 42;
         record + 79 <= bytes.size() && (bytes[record + 5] == 'A' || bytes[record + 5] == 'V');
         record += 79) {
        changedRecords += bytes[record + 5] == 'A' ? 1 : 0;
        bytes.replace(record + 16, 10, "1e308     ");
    }
    ASSERT_GT(changedRecords, 0);
    const fs::path changed = card_ / "far" / original.filename();
    fs::create_directories(changed.parent_path());
    WriteFileBytes(changed, bytes);

    RunResult r = Tool({"probe", changed.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::size_t longest = 0;
    for (std::size_t from = 0, to; from < r.out.size(); from = to + 1) {
        to = r.out.find('\n', from);
        to = to == std::string::npos ? r.out.size() : to;
        longest = std::max(longest, to - from);
    }
    EXPECT_LT(longest, 160u) << r.out;
    EXPECT_NE(r.out.find(" 1e+306 "), std::string::npos) << r.out;

    r = Tool({"events", changed.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_NE(r.out.find("  no fix "), std::string::npos) << r.out; // events are listed
    EXPECT_EQ(r.out.find("  fix "), std::string::npos) << r.out;
}

} // namespace
