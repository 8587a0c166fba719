// `brivona-tool classify` and `brivona-tool scan` run as a user runs them.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using testsupport::BuiltProgram;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::WriteFileBytes;
namespace fs = std::filesystem;

// A stand-in that passes the complete recording check (no video inside).
void Fake(const fs::path& path, bool complete = true) {
    // Makes the parent folders, so a path several levels deep can be faked in one call.
    fs::create_directories(path.parent_path());
    // An MP4 ftyp box header comes first; the length 12 is passed because the literal begins with
    // NUL bytes, which would otherwise end the string at once.
    std::string bytes("\0\0\0\x18"
                      "ftypisom",
                      12);
    // With this padding a complete fake is 12 + 400 + 6 = 418 bytes, the mainSize the scan
    // reports, and one without the trailer is 412.
    bytes.append(400, '\0');
    if (complete) {
        bytes += "CSOEND";
    }
    WriteFileBytes(path, bytes);
}

// Checks that `json` parses and prints what the Python expression makes of
// it (`d` is the parsed document).
std::string JsonQuery(const TempDir& dir, const std::string& json, const std::string& expr) {
    // Every call overwrites the same out.json in dir, so one dir serves many queries.
    WriteFileBytes(dir / "out.json", json);
    // The expression lands inside print(...), so Python prints its repr: expected strings read
    // True, False and single-quoted names, end with a newline, and a top-level comma gives
    // space-separated arguments.
    const RunResult r = testsupport::Run(
        {"/usr/bin/python3", "-c",
         "import json,sys; d=json.load(open(sys.argv[1], encoding='utf-8')); print(" + expr + ")",
         (dir / "out.json").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

TEST(ToolClassify, TextAndJson) {
    const std::string tool = BuiltProgram("brivona-tool");
    // These names need not exist; the run mixes extension cases, a joined name and different
    // trigger letters.
    RunResult r =
        testsupport::Run({tool, "classify", "001_123456A_M.MP4", "/card/001_123456A_R.Mp4",
                          "JB03_001_123456G_M.mp4", "001_123456T_M.MP4"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("001_123456A_M.MP4: camera=yes joined=no main=yes rear=no "
                         "mainOrRear=yes recordingFile=yes folder=no trigger=0 label=常時 "
                         "joinCount=1 stripped=001_123456A_M.MP4 base=001_123456A\n"),
              std::string::npos)
        << r.out;
    // Of the four names, /card/001_123456A_R.Mp4 fails on its extension and 001_123456T_M.MP4 on
    // its trigger letter, yet the run still exits 0.
    EXPECT_NE(r.out.find("extension must be MP4 or mp4"), std::string::npos);
    EXPECT_NE(r.out.find("trigger letter T is known but not accepted"), std::string::npos);

    TempDir dir;
    // The third name holds a quote and a backslash to test JSON escaping; Python's repr shows that
    // backslash doubled.
    r = testsupport::Run(
        {tool, "classify", "--json", "JB03_001_123456G_M.mp4", "20240101_001", "a\"b\\c"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The JB03_ name gives joinCount 3 and loses that prefix in stripped while base keeps it; a
    // dated folder name gives folder True and trigger -1.
    EXPECT_EQ(JsonQuery(dir, r.out,
                        "[(x['name'], x['joined'], x['main'], x['trigger'], x['label'], "
                        "x['joinCount'], x['stripped'], x['base'], x['folder']) for x in d]"),
              "[('JB03_001_123456G_M.mp4', True, True, 1, '衝撃', 3, '001_123456G_M.mp4', "
              "'JB03_001_123456G', False), ('20240101_001', False, False, -1, '', 1, "
              "'20240101_001', '20240101_001', True), ('a\"b\\\\c', False, False, -1, '', 1, "
              "'a\"b\\\\c', 'a\"b\\\\c', False)]\n");

    // No names at all is a usage error, exit 2.
    r = testsupport::Run({tool, "classify"});
    EXPECT_EQ(r.exitCode, 2);
}

// For a file that exists, the verdict is the scan's: a recording cut short
// (no trailer) is listed only with a complete partner of the other camera.
TEST(ToolClassify, VerdictOfAnExistingFileFollowsTheScan) {
    TempDir dir;
    const fs::path folder = dir / "20240101_001";
    Fake(folder / "001_100000A_M.MP4");
    Fake(folder / "001_100000A_R.MP4");
    Fake(folder / "002_100100A_M.MP4", false);
    Fake(folder / "002_100100A_R.MP4");
    Fake(folder / "003_100200A_M.MP4", false);
    // Eight bytes, the length passed because of the leading NULs, so this file fails on its size
    // rather than on a trailer.
    WriteFileBytes(folder / "004_100300A_M.MP4", std::string("\0\0\0\x18moov", 8));
    const std::string tool = BuiltProgram("brivona-tool");
    const std::string cut = "incomplete: it has no \"CSOEND\" trailer at its end";
    struct Case {
        const char* name;
        std::string verdict;
        const char* complete;
    };
    // 002 M lacks its trailer but has a complete rear partner, so it is listed; 003 M lacks it
    // with no partner; 004 is too short.
    const Case cases[] = {
        {"001_100000A_M.MP4", "listed: main-camera recording file", "True"},
        {"002_100100A_M.MP4",
         "listed with its partner 002_100100A_R.MP4, which is complete; this file itself is " + cut,
         "False"},
        {"003_100200A_M.MP4", "not listed: the file is " + cut, "False"},
        {"004_100300A_M.MP4",
         "not listed: the file is incomplete: it is shorter than the 260 bytes", "False"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder / c.name).string();
        RunResult r = testsupport::Run({tool, "classify", path});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Each verdict is indented two spaces on its own line below the name.
        EXPECT_NE(r.out.find("\n  " + c.verdict), std::string::npos) << r.out;
        r = testsupport::Run({tool, "classify", "--json", path});
        // complete describes the file alone, so 002 M is False even though it is listed.
        EXPECT_EQ(JsonQuery(dir, r.out, "d[0]['complete']"), std::string(c.complete) + "\n");
    }
    // What the scan lists agrees.
    const RunResult r = testsupport::Run({tool, "scan", "--json", folder.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Only the complete 001 file and 002, carried by its complete rear partner, are shown.
    EXPECT_EQ(JsonQuery(dir, r.out, "[x['mainName'] for x in d['shown']]"),
              "['001_100000A_M.MP4', '002_100100A_M.MP4']\n");
}

TEST(ToolScan, MediumTreeShownAndCollected) {
    TempDir dir;
    const fs::path card = dir / "CARD";
    Fake(card / "20240101_001" / "001_100000G_M.MP4");
    Fake(card / "20240101_001" / "001_100000G_R.MP4");
    Fake(card / "20240101_001" / "002_100100A_M.MP4");
    Fake(card / "20240102_002" / "003_110000P_R.MP4");
    Fake(card / "20240102_002" / "004_110100A_M.MP4", false);
    Fake(card / "DCIM" / "005_120000M_M.MP4");
    Fake(card / "006_130000A_M.MP4");
    const std::string tool = BuiltProgram("brivona-tool");

    RunResult r = testsupport::Run({tool, "scan", "--json", "--kind", "sd", card.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(JsonQuery(dir, r.out, "d['kind'], d['path']"), "sd " + card.string() + "\n");
    // Only the two dated folders make up the tree, both at depth 0; DCIM is not in it.
    EXPECT_EQ(JsonQuery(dir, r.out,
                        "[(t['name'], t['depth'], t['bits'], t['path']) for t in "
                        "d['tree']]"),
              "[('20240101_001', 0, 5, '" + (card / "20240101_001").string() +
                  "'), ('20240102_002', 0, 8, '" + (card / "20240102_002").string() + "')]\n");
    // shown holds the items of 20240101_001: the G pair merged into one item, and 002 with no rear
    // name.
    EXPECT_EQ(JsonQuery(dir, r.out,
                        "[(x['mainName'], x['rearName'], x['listIndex'], x['trigger'], "
                        "x['label'], x['mainSize']) for x in d['shown']]"),
              "[('001_100000G_M.MP4', '001_100000G_R.MP4', 0, 1, '衝撃', 418), "
              "('002_100100A_M.MP4', '', 1, 0, '常時', 418)]\n");
    // The or picks the rear name for the rear-only 003 item; the incomplete 004 is left out, while
    // the DCIM and root-level files are collected.
    EXPECT_EQ(JsonQuery(dir, r.out, "[x['mainName'] or x['rearName'] for x in d['collected']]"),
              "['001_100000G_M.MP4', '002_100100A_M.MP4', '003_110000P_R.MP4', "
              "'005_120000M_M.MP4', '006_130000A_M.MP4']\n");
    // Every descriptor field is there, in order, plus trigger and label.
    EXPECT_EQ(JsonQuery(dir, r.out, "list(d['shown'][0].keys())"),
              "['mainPath', 'mainName', 'rearPath', 'rearName', 'listIndex', 'serial', 'group', "
              "'nameInitial', 'marked', 'parking', 'resolutionCode', 'frameRate', 'startTime', "
              "'endTime', 'mainSize', 'rearSize', 'trigger', 'label']\n");

    // A folder that is not a removable root opens as a folder: one item for
    // the folder, its subfolders below it, and nothing shown at its top.
    r = testsupport::Run({tool, "scan", card.string() + "/"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The trailing slash given on the command line is gone from the printed source path.
    EXPECT_NE(r.out.find("source: folder " + card.string() + "\n"), std::string::npos) << r.out;
    // Four tree items: CARD itself at depth 0, then its three subfolders one level deeper.
    EXPECT_NE(r.out.find("tree (4):\n  CARD  depth=0 bits=0x00\n    20240101_001  depth=1"),
              std::string::npos)
        << r.out;
    // Only the file lying directly in CARD is shown at its top.
    EXPECT_NE(r.out.find("shown (1):\n  006_130000A_M.MP4"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("collected (5):"), std::string::npos) << r.out;
}

TEST(ToolScan, FileAndErrors) {
    TempDir dir;
    Fake(dir / "001_100000G_M.MP4");
    Fake(dir / "001_100001G_R.MP4");
    Fake(dir / "002_100000A_M.MP4", false);
    const std::string tool = BuiltProgram("brivona-tool");
    // The rear file given alone is paired with the main file 001_100000G_M.MP4 in the same folder,
    // whose time part differs by one second.
    RunResult r = testsupport::Run({tool, "scan", "--json", (dir / "001_100001G_R.MP4").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(JsonQuery(dir, r.out,
                        "d['kind'], len(d['tree']), [(x['mainName'], x['rearName']) for x in "
                        "d['shown']], len(d['collected'])"),
              "file 0 [('001_100000G_M.MP4', '001_100001G_R.MP4')] 1\n");

    // An incomplete file lists nothing.
    r = testsupport::Run({tool, "scan", (dir / "002_100000A_M.MP4").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("shown (0):"), std::string::npos) << r.out;

    r = testsupport::Run({tool, "scan", (dir / "missing").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no such file or folder"), std::string::npos);
    // An unknown kind, or kind file given a folder, is a usage error, exit 2.
    r = testsupport::Run({tool, "scan", "--kind", "disk", dir.path().string()});
    EXPECT_EQ(r.exitCode, 2);
    r = testsupport::Run({tool, "scan", "--kind", "file", dir.path().string()});
    EXPECT_EQ(r.exitCode, 2);
    r = testsupport::Run({tool, "scan"});
    EXPECT_EQ(r.exitCode, 2);
}

// A folder name may hold any byte but '/' and NUL: the text output shows it
// escaped on one line, and the JSON carries it so that it opens again.
TEST(ToolScan, StrangeFolderNamesEscapedInTextAndKeptInJson) {
    TempDir dir;
    // The name holds an ESC colour sequence, a newline and the byte 0xFF, which is not valid
    // UTF-8.
    const std::string strange = "a\x1B[31mred\nline\xFF";
    const fs::path folder = dir / strange;
    Fake(folder / "001_100000G_M.MP4");
    const std::string tool = BuiltProgram("brivona-tool");

    RunResult r = testsupport::Run({tool, "scan", folder.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Neither the raw control byte nor the invalid byte may reach the terminal.
    EXPECT_EQ(r.out.find('\x1B'), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\xFF'), std::string::npos) << r.out;
    // The raw string keeps the backslash escapes literally, as the text output writes them.
    const std::string escaped = R"(a\x1B[31mred\nline\xFF)";
    EXPECT_NE(r.out.find("source: folder " + (dir / escaped).string() + "\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\n  " + escaped + "  depth=0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("main: " + (dir / escaped / "001_100000G_M.MP4").string()),
              std::string::npos)
        << r.out;

    r = testsupport::Run({tool, "scan", "--json", folder.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Encodes each byte as two lowercase hex digits, so 0xFF becomes ff, as Python's bytes.hex
    // does.
    const auto hex = [](const std::string& bytes) {
        std::string out;
        for (const unsigned char c : bytes) {
            out += "0123456789abcdef"[c >> 4];
            out += "0123456789abcdef"[c & 15];
        }
        return out;
    };
    // os.fsencode turns the strings Python decoded back into bytes, so each JSON path and name is
    // compared byte for byte with the names on disk.
    EXPECT_EQ(
        JsonQuery(dir, r.out,
                  "[__import__('os').fsencode(p).hex() for p in (d['path'], "
                  "d['tree'][0]['path'], d['tree'][0]['name'], d['collected'][0]['mainPath'])]"),
        "['" + hex(folder.string()) + "', '" + hex(folder.string()) + "', '" + hex(strange) +
            "', '" + hex((folder / "001_100000G_M.MP4").string()) + "']\n");
}

} // namespace
