// The settings file: profile-file lookup rules, atomic rewrites and the
// start-up defaults.
#include "playcore/IniFile.h"
#include "playcore/Settings.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace playcore;
namespace fs = std::filesystem;
using testsupport::FileNamesIn;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

// Each kind of absence reads as an empty string: no file at all, a known section with an unknown
// key, and an unknown section with a known key. The read before the first write must not create
// the file, which SettingsFileExists confirms.
TEST(Settings, MissingFileSectionOrKeyReadsEmpty) {
    TempDir dir;
    EXPECT_EQ(ReadSetting(dir.path(), "DISPLAY", "VOLUME"), "");
    EXPECT_FALSE(SettingsFileExists(dir.path()));
    // This first write creates the file, so the later empty reads come from a file that exists
    // rather than from a missing one.
    ASSERT_TRUE(WriteSetting(dir.path(), "DISPLAY", "VOLUME", "12"));
    EXPECT_EQ(ReadSetting(dir.path(), "DISPLAY", "ASPECT"), "");
    EXPECT_EQ(ReadSetting(dir.path(), "SOURCE", "VOLUME"), "");
    EXPECT_EQ(ReadSetting(dir.path(), "DISPLAY", "VOLUME"), "12");
}

// Section and key names match without regard to case. A second write to the same pair replaces the
// value in place.
TEST(Settings, RoundTripIgnoresCaseAndKeepsOtherKeys) {
    TempDir dir;
    ASSERT_TRUE(WriteSetting(dir.path(), "FOLDERPATH", "CSV_FOLDER", "/media/card/DCIM"));
    ASSERT_TRUE(WriteSetting(dir.path(), "SOURCE", "SELECT", "SD"));
    // Same section and key in lower case: the byte check below shows the old CSV_FOLDER line is
    // rewritten and not followed by a second entry.
    ASSERT_TRUE(WriteSetting(dir.path(), "folderpath", "csv_folder", "/home/u/Exports"));
    // WriteSettingNumber stores the number as decimal text, so -7 reads back as "-7". DISPLAY does
    // not exist yet, so the new section takes this call's spelling, "Display", as the exact file
    // bytes expect.
    ASSERT_TRUE(WriteSettingNumber(dir.path(), "Display", "Volume", -7));
    EXPECT_EQ(ReadSetting(dir.path(), "FOLDERPATH", "CSV_FOLDER"), "/home/u/Exports");
    EXPECT_EQ(ReadSetting(dir.path(), "FolderPath", "Csv_Folder"), "/home/u/Exports");
    EXPECT_EQ(ReadSetting(dir.path(), "SOURCE", "SELECT"), "SD");
    EXPECT_EQ(ReadSetting(dir.path(), "DISPLAY", "VOLUME"), "-7");
    // The existing spelling of section and key is kept, the key is not doubled.
    EXPECT_EQ(ReadFileBytes(SettingsFilePath(dir.path())),
              "[FOLDERPATH]\nCSV_FOLDER=/home/u/Exports\n[SOURCE]\nSELECT=SD\n"
              "[Display]\nVolume=-7\n");
    // No temporary file is left beside it.
    EXPECT_EQ(FileNamesIn(dir.path()), std::vector<std::string>{"Default_Folder.ini"});
}

// The file looks as if another tool wrote it: leading mark bytes, a semicolon comment, CR LF line
// ends, spaces around names and values, a quoted value and a second section named DISPLAY.
TEST(Settings, ReadsFilesWrittenElsewhere) {
    TempDir dir;
    WriteFileBytes(SettingsFilePath(dir.path()), "\xEF\xBB\xBF; written by hand\r\n"
                                                 "[DISPLAY]\r\n"
                                                 "  VOLUME =  300  \r\n"
                                                 "ASPECT=\"on\"\r\n"
                                                 "\r\n"
                                                 "[ source ]\r\n"
                                                 "FOLDER=/data/a=b\r\n"
                                                 "[DISPLAY]\r\n"
                                                 "INFOCHECK=99\r\n");
    // Spaces around both key and value are trimmed: "  VOLUME =  300  " reads as "300".
    EXPECT_EQ(ReadSetting(dir.path(), "DISPLAY", "VOLUME"), "300");
    // Enclosing double quotes are dropped from the value.
    EXPECT_EQ(ReadSetting(dir.path(), "DISPLAY", "ASPECT"), "on");
    // A line splits at its first '=' only, so "/data/a=b" survives whole. The header "[ source ]"
    // matches SOURCE after trimming and case folding.
    EXPECT_EQ(ReadSetting(dir.path(), "SOURCE", "FOLDER"), "/data/a=b");
    // Only the first section of a name counts.
    EXPECT_EQ(ReadSetting(dir.path(), "DISPLAY", "INFOCHECK"), "");

    // A write keeps comments, blank lines, the mark and the CR LF line ends,
    // and puts a new key at the end of its section.
    ASSERT_TRUE(WriteSetting(dir.path(), "display", "MODELSELECT", "2"));
    // MODELSELECT is placed after ASPECT, the last key of the first DISPLAY section, and before
    // the blank line. It does not go into the later DISPLAY section, and it takes CR LF like its
    // neighbours.
    EXPECT_EQ(ReadFileBytes(SettingsFilePath(dir.path())), "\xEF\xBB\xBF; written by hand\r\n"
                                                           "[DISPLAY]\r\n"
                                                           "  VOLUME =  300  \r\n"
                                                           "ASPECT=\"on\"\r\n"
                                                           "MODELSELECT=2\r\n"
                                                           "\r\n"
                                                           "[ source ]\r\n"
                                                           "FOLDER=/data/a=b\r\n"
                                                           "[DISPLAY]\r\n"
                                                           "INFOCHECK=99\r\n");
}

// Too long a value is cut, not refused: the write still returns true and only the first 259
// characters come back.
TEST(Settings, LongValuesAreCutTo259Characters) {
    TempDir dir;
    std::string ascii(300, 'x');
    ASSERT_TRUE(WriteSetting(dir.path(), "SOURCE", "FOLDER", ascii));
    EXPECT_EQ(ReadSetting(dir.path(), "SOURCE", "FOLDER"), std::string(259, 'x'));
    // Characters, not bytes: 300 three-byte characters give 259 whole ones.
    std::string wide;
    // Each "動" is three bytes in UTF-8, so 300 of them are 900 bytes. The cut falls on a character
    // boundary, at 259 × 3 = 777 bytes.
    for (int i = 0; i < 300; ++i) {
        wide += "動";
    }
    ASSERT_TRUE(WriteSetting(dir.path(), "SOURCE", "FILE", wide));
    EXPECT_EQ(ReadSetting(dir.path(), "SOURCE", "FILE"), wide.substr(0, 259 * 3));
}

// Each write below would let a value, section or key change the file's structure. All must return
// false and leave the bytes exactly as the first write left them.
TEST(Settings, RefusesTextsThatWouldBreakTheFile) {
    TempDir dir;
    ASSERT_TRUE(WriteSetting(dir.path(), "SOURCE", "FOLDER", "/ok"));
    const std::string before = ReadFileBytes(SettingsFilePath(dir.path()));
    // An embedded newline could start a new [DECODE] section holding HW=on. The final ReadSetting
    // confirms that no such key exists.
    EXPECT_FALSE(WriteSetting(dir.path(), "SOURCE", "FOLDER", "/a\n[DECODE]\nHW=on"));
    // The explicit length of 3 keeps the NUL byte inside the std::string instead of ending the
    // literal there.
    EXPECT_FALSE(WriteSetting(dir.path(), "SOURCE", "FOLDER", std::string("a\0b", 3)));
    // A ']' in a section name, an '=' in a key, an empty section and a whitespace-only key are all
    // refused in the same way.
    EXPECT_FALSE(WriteSetting(dir.path(), "SOU]RCE", "FOLDER", "x"));
    EXPECT_FALSE(WriteSetting(dir.path(), "SOURCE", "A=B", "x"));
    EXPECT_FALSE(WriteSetting(dir.path(), "", "FOLDER", "x"));
    EXPECT_FALSE(WriteSetting(dir.path(), "SOURCE", " ", "x"));
    EXPECT_EQ(ReadFileBytes(SettingsFilePath(dir.path())), before);
    EXPECT_EQ(ReadSetting(dir.path(), "DECODE", "HW"), "");
}

TEST(Settings, FailedWritesLeaveTheFileAlone) {
    TempDir dir;
    ASSERT_TRUE(WriteSetting(dir.path(), "DISPLAY", "VOLUME", "5"));
    // A folder that cannot be written to: the old file stays as it was.
    ::chmod(dir.path().c_str(), 0555);
    // With the folder at 0555 nothing new can be created in it. Permissions are restored before
    // any check, so the folder stays readable and removable whatever the outcome.
    const bool wrote = WriteSetting(dir.path(), "DISPLAY", "VOLUME", "6");
    ::chmod(dir.path().c_str(), 0755);
    // Root ignores directory permission bits, so the refusal is only checked for ordinary users.
    if (::geteuid() != 0) { // root writes anyway
        EXPECT_FALSE(wrote);
        EXPECT_EQ(ReadSetting(dir.path(), "DISPLAY", "VOLUME"), "5");
    }
    // A start directory that does not exist.
    EXPECT_FALSE(WriteSetting(dir / "gone", "DISPLAY", "VOLUME", "1"));
    // A failed write must not create the missing start directory on its way.
    EXPECT_FALSE(fs::exists(dir / "gone"));
    // A settings "file" that is a folder is neither read nor replaced.
    TempDir other;
    // A directory takes the settings file's name. Writes must fail, reads must give "", and the
    // directory must remain.
    fs::create_directory(SettingsFilePath(other.path()));
    EXPECT_FALSE(WriteSetting(other.path(), "DISPLAY", "VOLUME", "1"));
    EXPECT_TRUE(fs::is_directory(SettingsFilePath(other.path())));
    EXPECT_EQ(ReadSetting(other.path(), "DISPLAY", "VOLUME"), "");
}

// The rewrite keeps the file's mode: 0600 before the write is still 0600 after it.
TEST(Settings, KeepsPermissions) {
    TempDir dir;
    const fs::path file = SettingsFilePath(dir.path());
    WriteFileBytes(file, "[DISPLAY]\nVOLUME=1\n");
    ::chmod(file.c_str(), 0600);
    ASSERT_TRUE(WriteSetting(dir.path(), "DISPLAY", "VOLUME", "2"));
    EXPECT_EQ(ReadFileBytes(file), "[DISPLAY]\nVOLUME=2\n");
    // The stat struct is zero-initialised, so a failed call cannot leave stray bits behind for the
    // mode check.
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Each row gives one text and the expected result of three parsers: the plain decimal, the volume
// and the model selection.
TEST(Settings, DecimalParses) {
    struct Case {
        const char* text;
        int decimal, volume, model;
    };
    // Examples: "" parses as 0, but as a volume it means 65535. "70000" clamps to 65535 and "-4"
    // to 0. Leading spaces are skipped and parsing stops at the first non-digit, so "  42abc"
    // gives 42. Out-of-range numbers saturate at the int limits. The model keeps only 0, 1 or 2;
    // anything else gives 0.
    const Case cases[] = {
        {"", 0, 65535, 0},
        {"0", 0, 0, 0},
        {"1", 1, 1, 1},
        {"2", 2, 2, 2},
        {"3", 3, 3, 0},
        {"65535", 65535, 65535, 0},
        {"70000", 70000, 65535, 0},
        {"-4", -4, 0, 0},
        {"loud", 0, 0, 0},
        {"  42abc", 42, 42, 0},
        {"+17", 17, 17, 0},
        {"99999999999999", 2147483647, 65535, 0},
        {"-99999999999999", -2147483647 - 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseSettingDecimal(c.text), c.decimal);
        EXPECT_EQ(VolumeFromSetting(c.text), c.volume);
        EXPECT_EQ(ModelSelectFromSetting(c.text), c.model);
    }
    // Hardware decoding is on only for exactly "on". A different case, a trailing space or an
    // empty text all mean off.
    EXPECT_TRUE(HardwareDecodeFromSetting("on"));
    EXPECT_FALSE(HardwareDecodeFromSetting("ON"));
    EXPECT_FALSE(HardwareDecodeFromSetting("on "));
    EXPECT_FALSE(HardwareDecodeFromSetting(""));
}

TEST(Settings, FirstRunWritesDefaultsOnceAndPerStartDirectory) {
    // The lambda hides the library function of the same name. Each call builds a fresh
    // SettingsSession, so loads share nothing but the file on disk.
    const auto LoadStartupSettings = [](const std::filesystem::path& startDir) {
        SettingsSession session(startDir);
        return playcore::LoadStartupSettings(session);
    };
    TempDir dir;
    StartupSettings first = LoadStartupSettings(dir.path());
    EXPECT_FALSE(first.fileExisted);
    EXPECT_EQ(first.volume, 65535);
    EXPECT_FALSE(first.hardwareDecode);
    EXPECT_EQ(first.modelSelect, 0);
    // A first run writes exactly these three DISPLAY keys in this order. MODELSELECT is left out
    // and reads as 0.
    EXPECT_EQ(ReadFileBytes(SettingsFilePath(dir.path())),
              "[DISPLAY]\nINFOCHECK=31\nASPECT=on\nVOLUME=65535\n");

    // The product chosen on first run, a volume and the decode option.
    ASSERT_TRUE(WriteSettingNumber(dir.path(), "DISPLAY", "MODELSELECT", 2));
    ASSERT_TRUE(WriteSettingNumber(dir.path(), "DISPLAY", "VOLUME", 1234));
    // The DECODE section is appended as raw bytes rather than written through WriteSetting.
    WriteFileBytes(SettingsFilePath(dir.path()),
                   ReadFileBytes(SettingsFilePath(dir.path())) + "[DECODE]\nHW=on\n");
    StartupSettings second = LoadStartupSettings(dir.path());
    EXPECT_TRUE(second.fileExisted);
    EXPECT_EQ(second.volume, 1234);
    EXPECT_TRUE(second.hardwareDecode);
    EXPECT_EQ(second.modelSelect, 2);
    EXPECT_EQ(ReadSetting(dir.path(), "DISPLAY", "INFOCHECK"), "31");

    // An empty VOLUME reads as the full volume.
    ASSERT_TRUE(WriteSetting(dir.path(), "DISPLAY", "VOLUME", ""));
    // An empty VOLUME falls back to 65535, as in the "" row of DecimalParses.
    EXPECT_EQ(LoadStartupSettings(dir.path()).volume, 65535);

    // Another start directory is another first run.
    TempDir other;
    EXPECT_FALSE(LoadStartupSettings(other.path()).fileExisted);
    // That load created the file, so it now exists even though fileExisted reported false.
    EXPECT_TRUE(SettingsFileExists(other.path()));
}

// Get returns an optional. A missing key gives no value, while a key present with an empty value
// gives "".
TEST(IniFile, ParseAndSerializeInMemory) {
    IniFile ini = IniFile::Parse("[A]\nx=1\n\n[B]\ny=2");
    EXPECT_EQ(ini.Get("a", "X"), "1");
    EXPECT_EQ(ini.Get("B", "y"), "2");
    EXPECT_FALSE(ini.Get("A", "y").has_value());
    ini.Set("A", "z", "3");
    ini.Set("C", "w", "");
    // z goes to the end of A, before the blank line, and the new section C is appended last.
    // Serialize also ends the final line "y=2" with '\n', which the input lacked.
    EXPECT_EQ(ini.Serialize(), "[A]\nx=1\nz=3\n\n[B]\ny=2\n[C]\nw=\n");
    EXPECT_EQ(IniFile::Parse(ini.Serialize()).Get("C", "W"), "");
}

} // namespace
