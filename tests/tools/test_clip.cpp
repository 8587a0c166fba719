// brivona-tool clip on a generated card: the names, the pair listed by scan as
// one recording with the source's trigger, probe agreeing with what the clip
// says it kept, and the refusals that must leave the folder as it was.
#include "MediaProbe.h"
#include "TestSupport.h"
#include "synth/Synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

namespace fs = std::filesystem;

namespace {

class ClipCommand : public ::testing::Test {
protected:
    void SetUp() override {
        synth::CardOptions o;
        o.pairs = 2;
        o.durationSec = 4.0;
        o.rearMissingEvery = 0;
        o.incompleteLast = false;
        o.triggers = "G";
        std::string error;
        ASSERT_TRUE(synth::WriteCard((card_ / "card").string(), o, &files_, &error)) << error;
        std::sort(files_.begin(), files_.end());
        main_ = files_[0]; // .../001_093000G_M.MP4
        ASSERT_NE(main_.find("001_093000G_M.MP4"), std::string::npos) << main_;
        fs::create_directories(out_ / "clips");
        folder_ = (out_ / "clips").string();
    }

    static testsupport::RunResult Tool(std::vector<std::string> args) {
        args.insert(args.begin(), testsupport::BuiltProgram("brivona-tool"));
        return testsupport::Run(args);
    }

    testsupport::TempDir card_;
    testsupport::TempDir out_;
    std::vector<std::string> files_;
    std::string main_;
    std::string folder_;
};

} // namespace

TEST_F(ClipCommand, AroundAMomentGivesAPairListedWithItsTrigger) {
    const testsupport::RunResult r =
        Tool({"clip", "--around", "2.5", "--before", "1", "--after", "1", folder_, main_});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Kept from the key frame at 1.031 s: the names carry 09:30:01.
    EXPECT_EQ(r.out, folder_ + "/JB01_001_093001G_M.MP4\n" + folder_ + "/JB01_001_093001G_R.MP4\n");
    EXPECT_NE(r.err.find("100%"), std::string::npos);
    EXPECT_NE(r.err.find("the clip starts at the key frame 0.469 s before the asked start"),
              std::string::npos)
        << r.err;

    const testsupport::RunResult scan = Tool({"scan", "--json", folder_});
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    const std::string shown = scan.out.substr(
        scan.out.find("\"shown\""), scan.out.find("\"collected\"") - scan.out.find("\"shown\""));
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '{'), 3) << shown; // one record + 2 times
    EXPECT_NE(shown.find("\"rearName\": \"JB01_001_093001G_R.MP4\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("\"trigger\": 1"), std::string::npos) << shown;

    // probe reads the frames and sensor records the command said it kept,
    // and the time of day continues the source's.
    std::smatch m;
    const std::regex said("main: [0-9.]+-[0-9.]+ s of the source, ([0-9]+) frames, [0-9]+ sound "
                          "samples, ([0-9]+) sensor records from record ([0-9]+)");
    ASSERT_TRUE(std::regex_search(r.err, m, said)) << r.err;
    const testsupport::RunResult probe =
        Tool({"probe", "--json", folder_ + "/JB01_001_093001G_M.MP4"});
    ASSERT_EQ(probe.exitCode, 0) << probe.err;
    EXPECT_NE(probe.out.find("\"frame_count\":" + m[1].str()), std::string::npos) << probe.out;
    EXPECT_NE(probe.out.find("\"record_count\":" + m[2].str()), std::string::npos);
    EXPECT_EQ(m[3].str(), "10");
    EXPECT_NE(probe.out.find("\"complete\":true"), std::string::npos);
    EXPECT_NE(probe.out.find("\"start_time\":[2024,5,5,17,9,30,1,0]"), std::string::npos)
        << probe.out.substr(0, 600);

    // The impact the camera marked in record 13 is the clip's event at its
    // record 3, with the same fix.
    const testsupport::RunResult source = Tool({"events", "--json", main_});
    const testsupport::RunResult clip =
        Tool({"events", "--json", folder_ + "/JB01_001_093001G_M.MP4"});
    ASSERT_EQ(clip.exitCode, 0) << clip.err;
    const std::regex event("\"type\": ([0-9]+),[^}]*\"record\": ([0-9]+),[^}]*\"lat\": ([0-9.]+)");
    std::smatch a;
    std::smatch b;
    ASSERT_TRUE(std::regex_search(source.out, a, event)) << source.out;
    ASSERT_TRUE(std::regex_search(clip.out, b, event)) << clip.out;
    EXPECT_EQ(a[2].str(), "13");
    EXPECT_EQ(b[2].str(), "3");
    EXPECT_EQ(a[1].str(), b[1].str());
    EXPECT_EQ(a[3].str(), b[3].str());
}

TEST_F(ClipCommand, ModesNamesAndAnExistingOutputNeedsYes) {
    std::string rear = main_;
    rear[rear.size() - 5] = 'R';
    // Named by its rear file, one camera only.
    testsupport::RunResult r = Tool({"clip", "--mode", "rear", "--to", "1", folder_, rear});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, folder_ + "/JR01_001_093000G_R.MP4\n");
    EXPECT_NE(r.err.find("too short for the viewer to play"), std::string::npos) << r.err;

    r = Tool({"clip", "--mode", "main", "--from", "3.2", folder_, main_});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string mainOut = folder_ + "/JM01_001_093003G_M.MP4";
    EXPECT_EQ(r.out, mainOut + "\n");
    const auto before = fs::last_write_time(mainOut);
    r = Tool({"clip", "--mode", "main", "--from", "3.2", folder_, main_});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("同名のファイルが存在します。続行しますか？"), std::string::npos) << r.err;
    EXPECT_EQ(fs::last_write_time(mainOut), before);
    r = Tool({"clip", "--mode", "main", "--from", "3.2", "--yes", folder_, main_});
    EXPECT_EQ(r.exitCode, 0) << r.err;

    // A range past the end is cut there, and the command says so.
    r = Tool({"clip", "--mode", "main", "--from", "3.5", "--to", "9", folder_, main_});
    EXPECT_EQ(r.exitCode, 2); // the same name again
    EXPECT_NE(r.err.find("runs past the end of the recording"), std::string::npos) << r.err;
}

TEST_F(ClipCommand, RefusalsLeaveTheFolderAsItWas) {
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* why;
    } cases[] = {
        {{"--from", "9", folder_, main_}, 1, "after the end of the recording"},
        {{"--from", "2", "--to", "1", folder_, main_}, 1, "empty"},
        {{"--around", "2", "--from", "1", folder_, main_}, 2, "--around cannot"},
        {{"--before", "2", folder_, main_}, 2, "go with --around"},
        {{"--from", "-1", folder_, main_}, 2, "number of seconds"},
        {{folder_, (card_ / "card" / "009_093000G_M.MP4").string()}, 1, "no such file"},
        {{folder_ + "/missing", main_}, 1, "no such folder"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "clip");
        const testsupport::RunResult r = Tool(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.why << "\n" << r.err;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_empty(folder_)) << c.why;
    }
    // A file that is not named as a recording.
    const std::string odd = (card_ / "card" / "clip.MP4").string();
    fs::copy_file(main_, odd);
    const testsupport::RunResult r = Tool({"clip", folder_, odd});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("not a recording file name"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(ClipCommand, BothFilesAreNamedOrNeither) {
    // The rear clip's name is taken by a folder: its rename fails after the
    // main clip was named, which must be taken back, and an earlier main
    // clip that it replaced (--yes) put back.
    const std::string mainName = "JB01_001_093001G_M.MP4";
    const std::string rearName = "JB01_001_093001G_R.MP4";
    fs::create_directories(fs::path(folder_) / rearName / "inside");
    testsupport::RunResult r = Tool({"clip", "--from", "1.5", "--to", "3", folder_, main_});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(testsupport::FileNamesIn(folder_), std::vector<std::string>{rearName});
    testsupport::WriteFileBytes(fs::path(folder_) / mainName, "an earlier clip");
    r = Tool({"clip", "--yes", "--from", "1.5", "--to", "3", folder_, main_});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(testsupport::ReadFileBytes(fs::path(folder_) / mainName), "an earlier clip");
    EXPECT_EQ(testsupport::FileNamesIn(folder_), (std::vector<std::string>{mainName, rearName}));
}

TEST_F(ClipCommand, ARangeIntoTheNextRecordingJoinsTheTwoParts) {
    const std::string second = files_[2]; // 002_093004G_M.MP4
    ASSERT_NE(second.find("002_093004G_M.MP4"), std::string::npos) << second;
    const testsupport::RunResult r =
        Tool({"clip", "--from", "3", "--to", "5.5", folder_, main_, second});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Kept from the key frame at 2.06 s of the first recording.
    const std::string mainOut = folder_ + "/JB02_001_093002G_M.MP4";
    EXPECT_EQ(r.out, mainOut + "\n" + folder_ + "/JB02_001_093002G_R.MP4\n");
    // Only the outputs are left: the two parts were removed.
    EXPECT_EQ(testsupport::FileNamesIn(folder_),
              (std::vector<std::string>{"JB02_001_093002G_M.MP4", "JB02_001_093002G_R.MP4"}));

    // The joined file holds both parts' frames and sensor records.
    std::smatch first;
    std::smatch next;
    const std::regex part(": [0-9.]+-[0-9.]+ s of the source, ([0-9]+) frames, [0-9]+ sound "
                          "samples, ([0-9]+) sensor records");
    const std::string err = r.err;
    const size_t nextAt = err.find("main, next recording");
    ASSERT_NE(nextAt, std::string::npos) << err;
    const std::string firstText = err.substr(0, nextAt);
    const std::string nextText = err.substr(nextAt);
    ASSERT_TRUE(std::regex_search(firstText, first, part)) << err;
    ASSERT_TRUE(std::regex_search(nextText, next, part)) << err;
    const int frames = std::stoi(first[1]) + std::stoi(next[1]);
    const int records = std::stoi(first[2]) + std::stoi(next[2]);
    const testsupport::RunResult probe = Tool({"probe", "--json", mainOut});
    ASSERT_EQ(probe.exitCode, 0) << probe.err;
    EXPECT_NE(probe.out.find("\"frame_count\":" + std::to_string(frames)), std::string::npos)
        << frames;
    EXPECT_NE(probe.out.find("\"record_count\":" + std::to_string(records)), std::string::npos)
        << records;
    const testsupport::DecodeResult decoded = testsupport::DecodeMedia(mainOut);
    EXPECT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.videoFrames, frames);
}
