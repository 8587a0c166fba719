// brivona-tool events on recordings made by `brivona-tool synth --event`:
// every type a file can carry, the switched-off channels, the parking
// recordings' marker switch, the walk per record, and the errors.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using testsupport::BuiltProgram;
using testsupport::RunResult;
using testsupport::TempDir;

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

std::string Synth(const TempDir& dir, const std::string& name) {
    const std::string path = (dir / name).string();
    const RunResult r = testsupport::Run({BuiltProgram("brivona-tool"),
                                          "synth",
                                          "--out",
                                          path,
                                          "--size",
                                          "64x64",
                                          "--duration",
                                          "6",
                                          "--no-audio",
                                          "--event",
                                          "1:Z:1.5",
                                          "--event",
                                          "2:X:-0.8",
                                          "--event",
                                          "3:Y:0.5:5",
                                          "--event",
                                          "3.5:-:0:5",
                                          "--event",
                                          "4:-:0:7",
                                          "--event",
                                          "4.5:-:0:0xA9",
                                          "--event",
                                          "5:-:0:0x88"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return path;
}

} // namespace

TEST(EventsCommand, ListsEveryTypeAFileCarries) {
    TempDir dir;
    const std::string path = Synth(dir, "001_093000G_M.MP4");
    RunResult r = testsupport::Run({BuiltProgram("brivona-tool"), "events", "--json", path});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string& j = r.out;
    EXPECT_EQ(Count(j, "\"type\":"), 7u) << j;
    for (const char* type : {"\"type\": 0,", "\"type\": 2,", "\"type\": 3,", "\"type\": 5,",
                             "\"type\": 7,", "\"type\": 9,", "\"type\": 10,"}) {
        EXPECT_EQ(Count(j, type), 1u) << type << "\n" << j;
    }
    EXPECT_NE(j.find("\"record\": 10,"), std::string::npos); // the Z event at 1 s
    EXPECT_NE(j.find("\"walk\": \"frame\""), std::string::npos);
    EXPECT_NE(j.find("\"marker_switch\": true"), std::string::npos);

    // The front-back curve and the parking impacts switched off: the Y
    // event is no longer taken by its axis, so its own flag 5 shows instead.
    r = testsupport::Run(
        {BuiltProgram("brivona-tool"), "events", "--off", "0", "--off", "5", path});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("6 events"), std::string::npos) << r.out;
    EXPECT_EQ(Count(r.out, "type  0"), 0u);
    EXPECT_EQ(Count(r.out, "type  5"), 2u);
    EXPECT_EQ(Count(r.out, "type  7"), 0u);

    // Fewer frames than records: walked per record.
    r = testsupport::Run({BuiltProgram("brivona-tool"), "events", "--frames", "20", path});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("walked by record"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("position     10  record     10"), std::string::npos) << r.out;
}

TEST(EventsCommand, ParkingRecordingsAndErrors) {
    TempDir dir;
    const std::string parked = Synth(dir, "001_093000P_M.MP4");
    RunResult r = testsupport::Run({BuiltProgram("brivona-tool"), "events", parked});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Only the flag-5 events stay (the Y axis one keeps its flag now).
    EXPECT_NE(r.out.find("marker switch off, 2 events"), std::string::npos) << r.out;

    r = testsupport::Run(
        {BuiltProgram("brivona-tool"), "events", (dir / "missing.MP4").string(), parked});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("missing.MP4"), std::string::npos);
    EXPECT_NE(r.out.find("2 events"), std::string::npos); // the readable file still listed
    EXPECT_EQ(testsupport::Run({BuiltProgram("brivona-tool"), "events"}).exitCode, 2);
    EXPECT_EQ(
        testsupport::Run({BuiltProgram("brivona-tool"), "events", "--off", "10", parked}).exitCode,
        2);
}

// A file name is printed escaped: a terminal escape or a newline in a folder
// name neither colours the terminal nor splits the file's line.
TEST(EventsCommand, FileNamesPrintedEscaped) {
    TempDir dir;
    std::filesystem::create_directories(dir / "x\x1B[31m\ny");
    const std::string path = Synth(dir, "x\x1B[31m\ny/001_093000G_M.MP4");
    const RunResult r = testsupport::Run({BuiltProgram("brivona-tool"), "events", path});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find('\x1B'), std::string::npos) << r.out;
    EXPECT_EQ(r.out.rfind((dir / R"(x\x1B[31m\ny)" / "001_093000G_M.MP4").string() + "\n  ", 0), 0u)
        << r.out;
}
