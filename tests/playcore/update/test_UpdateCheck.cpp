/*
 * Tests the update check's pure steps: reading the server's version file, normalising the firmware
 * version reported in use, building request URLs from the server setting, and composing the notice
 * that compares them. A helper builds the findings and another takes the texts from UiTexts(0);
 * both feed ComposeUpdateNotice, whose optional result decides whether a notice is shown and whose
 * markup and segments are checked.
 */
#include "playcore/UpdateCheck.h"

#include <gtest/gtest.h>

namespace playcore {
namespace {

TEST(UpdateCheck, VersionFileRules) {
    std::string wide259;
    for (int i = 0; i < 259; ++i) {
        wide259 += "\xE7\x89\x88";
    }
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> version;
    };
    // The expected values show the version is everything after the first "VER:", kept verbatim
    // with no trimming. The marker is case-sensitive. Up to 259 characters is accepted, while 260
    // rejects the whole file, so "VER:1VER:2" gives "1VER:2".
    const std::vector<Case> cases = {
        {"plain", "VER:2.0.2", "2.0.2"},
        {"trailing line break kept", "VER:2.0.2\r\n", "2.0.2\r\n"},
        {"text before the marker", "latest\nVER:3.1", "3.1"},
        {"first marker wins", "VER:1VER:2", "1VER:2"},
        {"no marker", "2.0.2", std::nullopt},
        {"lower case marker", "ver:2.0.2", std::nullopt},
        {"empty version", "VER:", ""},
        {"259 characters", "VER:" + std::string(259, '9'), std::string(259, '9')},
        {"260 characters", "VER:" + std::string(260, '9'), std::nullopt},
        // Characters, not bytes: 259 Japanese characters are 777 bytes.
        {"wide characters", "VER:" + wide259, wide259},
        {"260 wide characters", "VER:" + wide259 + "\xE7\x89\x88", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseVersionFile(c.text), c.version) << c.name;
    }
}

TEST(UpdateCheck, FirmwareNormalisation) {
    // From the cases, leading non-digits and non-digits inside a group are dropped, at most three
    // dot-separated groups are kept, and a trailing dot goes, so "AB1.x2.3y.4" becomes "1.2.3".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"V1.02.03.0004", "1.02.03"},
        {"1.02.03", "1.02.03"},
        {"v1.2", "1.2"},
        {"1.02.03.", "1.02.03"},
        {"", ""},
        {"AB1.x2.3y.4", "1.2.3"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(NormaliseFirmwareVersion(in), out) << in;
    }
}

TEST(UpdateCheck, UrlFromServerSetting) {
    // An empty server setting gives an empty URL, not a bare path. One slash joins server and path
    // whether or not the server ends in one.
    EXPECT_EQ(UpdateUrl("", update::kViewerVersionPath), "");
    EXPECT_EQ(UpdateUrl("http://127.0.0.1:8080/", update::kViewerPagePath),
              "http://127.0.0.1:8080/0_recorder/viewer/Brivona/viewer.html");
    EXPECT_EQ(UpdateUrl("http://h", update::kFirmwareVersionPath),
              "http://h/taiou/dr_updata/tr80a/tr80a_sw_version.txt");
}

UpdateTexts Texts() {
    return UpdateTexts::From(UiTexts(0));
}

// The parameter order differs from the aggregate's: the braces fill firmware in use, firmware
// offered, viewer version, firmware page, then viewer page.
UpdateFindings Findings(std::optional<std::string> viewer, std::string inUse,
                        std::optional<std::string> firmware) {
    return {std::move(inUse), std::move(firmware), std::move(viewer), "http://s/fw.html",
            "http://s/viewer.html"};
}

TEST(UpdateCheck, NoticeLayoutForEachCombination) {
    const UpdateTexts t = Texts();
    const std::string arrow = "   \xE2\x86\x92   ";
    // Both firmware versions are shown normalised, so the offered "V1.02.04" in the firmware-only
    // case still prints as "1.02.04".
    const std::string firmwareSection =
        t.firmware + ":\r\n" + t.currentVersion + "1.02.03" + arrow + t.updateVersion + "1.02.04" +
        "\r\n\r\nURL : <a href=\"http://s/fw.html\">http://s/fw.html</a>";
    const std::string viewerSection =
        t.viewer + ":\r\n" + t.currentVersion + kProgramVersion + arrow + t.updateVersion +
        "2.1.0" + "\r\n\r\nURL : <a href=\"http://s/viewer.html\">http://s/viewer.html</a>";

    // Firmware comes first; two sections are joined by three line breaks and end with one more,
    // while a single section has no trailing break.
    auto both = ComposeUpdateNotice(Findings("2.1.0", "V1.02.03.0004", "1.02.04"), t);
    ASSERT_TRUE(both);
    EXPECT_EQ(both->Markup(),
              t.intro + "\r\n\r\n" + firmwareSection + "\r\n\r\n\r\n" + viewerSection + "\r\n");

    // The offered "1.02.03" equals the in-use "V1.02.03.0004" once normalised, so only the viewer
    // section remains.
    auto viewerOnly = ComposeUpdateNotice(Findings("2.1.0", "V1.02.03.0004", "1.02.03"), t);
    ASSERT_TRUE(viewerOnly);
    EXPECT_EQ(viewerOnly->Markup(), t.intro + "\r\n\r\n" + viewerSection);

    auto firmwareOnly =
        ComposeUpdateNotice(Findings(kProgramVersion, "V1.02.03.0004", "V1.02.04"), t);
    ASSERT_TRUE(firmwareOnly);
    EXPECT_EQ(firmwareOnly->Markup(), t.intro + "\r\n\r\n" + firmwareSection);
}

TEST(UpdateCheck, WhenNoNoticeIsShown) {
    const UpdateTexts t = Texts();
    struct Case {
        const char* name;
        UpdateFindings findings;
        bool shown;
    };
    // No notice appears without a fetched viewer version, and an empty in-use firmware skips the
    // firmware comparison. The viewer comparison is exact text, so a trailing CRLF counts as
    // different.
    const std::vector<Case> cases = {
        {"both equal", Findings(kProgramVersion, "V1.02.03.0004", "1.02.03"), false},
        {"exact comparison: line break differs",
         Findings(std::string(kProgramVersion) + "\r\n", "", std::nullopt), true},
        {"viewer fetch failed hides a firmware update",
         Findings(std::nullopt, "V1.02.03", "1.02.04"), false},
        {"no firmware in use: only the viewer check", Findings(kProgramVersion, "", "9.9.9"),
         false},
        {"firmware fetch failed", Findings(kProgramVersion, "V1.02.03", std::nullopt), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ComposeUpdateNotice(c.findings, t).has_value(), c.shown) << c.name;
    }
}

TEST(UpdateCheck, OverlongNoticeIsNotShown) {
    const UpdateTexts t = Texts();
    // A version near the 259-character limit in both sections still fits...
    const std::string longVersion(250, '1');
    EXPECT_TRUE(ComposeUpdateNotice(Findings(longVersion, "V1", longVersion), t));
    // ...but long page addresses push the markup past 1299 units.
    UpdateFindings f = Findings("2.1", "V1", "V2");
    // Each page address appears twice in its link, as href and as text, so two 300-character pages
    // alone exceed the limit.
    f.viewerPage = "http://s/" + std::string(300, 'p');
    f.firmwarePage = "http://s/" + std::string(300, 'f');
    EXPECT_FALSE(ComposeUpdateNotice(f, t));
}

TEST(UpdateCheck, VersionTextStaysASegmentOfText) {
    // Whatever the server sends stays text: it never becomes a link segment.
    auto notice =
        ComposeUpdateNotice(Findings("<a href=\"http://evil\">x</a>", "", std::nullopt), Texts());
    ASSERT_TRUE(notice);
    // Exactly one link is expected, the viewer page's; with no offered firmware there is no
    // firmware section.
    int links = 0;
    for (const NoticeSegment& s : notice->segments) {
        links += s.link ? 1 : 0;
        if (s.text.find("evil") != std::string::npos) {
            EXPECT_FALSE(s.link);
        }
    }
    EXPECT_EQ(links, 1);
}

} // namespace
} // namespace playcore
