// brivona-tool runs the file commands itself and hands the ones that need
// FFmpeg or the player over to the programs beside it.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using testsupport::BuiltProgram;
using testsupport::RunResult;
using testsupport::TempDir;
namespace fs = std::filesystem;

TEST(ToolCommandTable, HelpListsTheCommandsOfEveryProgram) {
    const RunResult r = testsupport::Run({BuiltProgram("brivona-tool"), "--help"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* line : {"\n  join [", "\n  version ", "\n  synth (", "\n  render --mode M",
                             "\n  snapshot [", "\n  playbench FILE", "\n  seekbench FILE"}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line << " missing from\n" << r.out;
    }
}

TEST(ToolCommandTable, HandedOverCommandsRunInTheirProgram) {
    // The usage line comes from the program the command was handed to, with
    // the arguments unchanged.
    const RunResult r = testsupport::Run({BuiltProgram("brivona-tool"), "synth", "--help"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("synth"), std::string::npos) << r.out;
}

TEST(ToolCommandTable, AMissingProgramIsNamedAndTheFileCommandsStillRun) {
    TempDir dir;
    const fs::path lone = dir / "brivona-tool";
    fs::copy_file(BuiltProgram("brivona-tool"), lone);
    fs::permissions(lone, fs::perms::owner_all);

    RunResult r = testsupport::Run({lone.string(), "version"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("brivona-tool ", 0), 0u) << r.out;

    r = testsupport::Run({lone.string(), "render", "--mode", "1", (dir / "in.png").string(),
                          (dir / "out.png").string()});
    EXPECT_EQ(r.exitCode, 127);
    EXPECT_NE(r.err.find("brivona-view"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "out.png"));

    r = testsupport::Run({lone.string(), "--help"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\n  join ["), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("brivona-media"), std::string::npos) << r.out;
}

} // namespace
