// Where the settings file lives: the start directory's own file, else the
// user's configuration folder, which is made when missing; a folder that
// cannot be used leaves the session to its defaults.
#include "playcore/Settings.h"
#include "playcore/SettingsLocation.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace playcore;
namespace fs = std::filesystem;
using testsupport::FileNamesIn;
using testsupport::TempDir;

// An environment of the test's own.
struct Env {
    std::map<std::string, std::string> vars;
    EnvironmentReader Reader() const {
        return [this](const char* name) -> const char* {
            const auto it = vars.find(name);
            return it == vars.end() ? nullptr : it->second.c_str();
        };
    }
};

class SettingsLocationTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(Start()); }
    fs::path Start() const { return dir_ / "start"; }
    TempDir dir_;
};

TEST_F(SettingsLocationTest, ConfigFolderChosenByTheEnvironment) {
    struct Case {
        const char* name;
        Env env;
        fs::path folder;
    };
    const std::string home = (dir_ / "home").string();
    const std::vector<Case> cases = {
        {"XDG_CONFIG_HOME", Env{{{"XDG_CONFIG_HOME", (dir_ / "xdg").string()}, {"HOME", home}}},
         dir_ / "xdg" / "BrivonaS"},
        {"unset: ~/.config", Env{{{"HOME", home}}}, dir_ / "home" / ".config" / "BrivonaS"},
        {"empty: ~/.config", Env{{{"XDG_CONFIG_HOME", ""}, {"HOME", home}}},
         dir_ / "home" / ".config" / "BrivonaS"},
        {"relative: ignored", Env{{{"XDG_CONFIG_HOME", "rel/cfg"}, {"HOME", home}}},
         dir_ / "home" / ".config" / "BrivonaS"},
    };
    for (const Case& c : cases) {
        const SettingsLocation where = LocateSettings(Start(), c.env.Reader());
        EXPECT_EQ(where.folder, c.folder) << c.name;
        EXPECT_FALSE(where.portable) << c.name;
        EXPECT_TRUE(where.writable) << c.name << ": " << where.problem;
        EXPECT_TRUE(fs::is_directory(c.folder)) << c.name;
        EXPECT_TRUE(SessionOnlyNotice(where).empty());
    }
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "home" / ".config").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);       // made private to the user
    EXPECT_TRUE(FileNamesIn(Start()).empty()); // nothing written where it started
}

TEST_F(SettingsLocationTest, StartDirectoryFileWins) {
    const Env env{{{"XDG_CONFIG_HOME", (dir_ / "xdg").string()}}};
    testsupport::WriteFileBytes(Start() / "Default_Folder.ini", "[DISPLAY]\nVOLUME=7\n");
    const SettingsLocation where = LocateSettings(Start(), env.Reader());
    EXPECT_EQ(where.folder, Start());
    EXPECT_TRUE(where.portable);
    EXPECT_FALSE(fs::exists(dir_ / "xdg")); // the configuration folder is left alone
    SettingsSession session(where.folder, where.writable);
    EXPECT_EQ(session.Read("DISPLAY", "VOLUME"), "7");

    // A link under the name also marks the start directory's file (the
    // writer refuses to write through it, but it is the user's file).
    fs::remove(Start() / "Default_Folder.ini");
    fs::create_symlink(dir_ / "nowhere.ini", Start() / "Default_Folder.ini");
    EXPECT_TRUE(LocateSettings(Start(), env.Reader()).portable);
}

TEST_F(SettingsLocationTest, UnusableFolderKeepsValuesForTheSession) {
    testsupport::WriteFileBytes(dir_ / "blocked", "a file where the folder should be");
    struct Case {
        const char* name;
        Env env;
    };
    std::vector<Case> cases = {
        {"a file in the way", Env{{{"XDG_CONFIG_HOME", (dir_ / "blocked").string()}}}},
        {"no home at all", Env{}},
    };
    if (::geteuid() != 0) {
        fs::create_directories(dir_ / "ro");
        fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
        cases.push_back({"a read-only home", Env{{{"HOME", (dir_ / "ro").string()}}}});
    }
    for (const Case& c : cases) {
        SettingsLocation where = LocateSettings(Start(), c.env.Reader());
        if (std::string(c.name) == "no home at all" && where.writable) {
            continue; // the password database knows this user's home
        }
        EXPECT_FALSE(where.writable) << c.name;
        EXPECT_FALSE(where.problem.empty()) << c.name;
        EXPECT_NE(SessionOnlyNotice(where).find("kept for this session only"), std::string::npos);
        SettingsSession session(where.folder, where.writable);
        testing::internal::CaptureStderr();
        const StartupSettings s = LoadStartupSettings(session);
        EXPECT_FALSE(session.Write("DISPLAY", "VOLUME", "100"));
        // Silent: the one line was the caller's to print.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
        EXPECT_FALSE(s.fileExisted) << c.name;
        EXPECT_EQ(s.volume, 65535) << c.name;
        EXPECT_EQ(session.Read("DISPLAY", "INFOCHECK"), "31") << c.name;
        EXPECT_EQ(session.Read("DISPLAY", "VOLUME"), "100") << c.name;
    }
    std::error_code ec; // only made for an ordinary user
    fs::permissions(dir_ / "ro", fs::perms::owner_all, ec);
    EXPECT_EQ(testsupport::ReadFileBytes(dir_ / "blocked"), "a file where the folder should be");
    EXPECT_TRUE(FileNamesIn(Start()).empty());
}

} // namespace
