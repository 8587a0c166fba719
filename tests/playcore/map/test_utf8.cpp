// The one UTF-8 decoder and the policies its callers keep for bytes that are
// not UTF-8: the text escape shows each byte, JSON replaces or surrogate-
// escapes each byte, and the map's script literals replace a whole
// disallowed form but a malformed one byte by byte.
#include "playcore/JsonText.h"
#include "playcore/MapFeed.h"
#include "playcore/TextEscape.h"
#include "playcore/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace playcore;

TEST(Utf8, DecodesAndNamesWhatIsNotUtf8) {
    struct Case {
        const char* what;
        std::string bytes;
        Utf8Status status;
        uint32_t cp;
        std::size_t length;
    } const cases[] = {
        {"ASCII", "A", Utf8Status::Valid, 0x41, 1},
        {"two bytes", "\xC3\xA9", Utf8Status::Valid, 0xE9, 2},
        {"three bytes", "\xE3\x81\x82", Utf8Status::Valid, 0x3042, 3},
        {"four bytes", "\xF0\x9F\x98\x80", Utf8Status::Valid, 0x1F600, 4},
        {"highest", "\xF4\x8F\xBF\xBF", Utf8Status::Valid, 0x10FFFF, 4},
        {"overlong two", std::string("\xC0\x80", 2), Utf8Status::Disallowed, 0, 2},
        {"overlong three", "\xE0\x80\x80", Utf8Status::Disallowed, 0, 3},
        {"overlong four", "\xF0\x80\x80\x80", Utf8Status::Disallowed, 0, 4},
        {"surrogate", "\xED\xA0\x80", Utf8Status::Disallowed, 0, 3},
        {"past U+10FFFF", "\xF4\x90\x80\x80", Utf8Status::Disallowed, 0, 4},
        {"lead F5", "\xF5\x80\x80\x80", Utf8Status::Disallowed, 0, 4},
        {"lone continuation", "\x80", Utf8Status::Malformed, 0, 1},
        {"lead F8", "\xF8\x80\x80\x80\x80", Utf8Status::Malformed, 0, 1},
        {"cut short", "\xE3\x81", Utf8Status::Malformed, 0, 1},
        {"wrong continuation", "\xE3\x41\x82", Utf8Status::Malformed, 0, 1},
    };
    for (const Case& c : cases) {
        const Utf8Sequence s = DecodeUtf8(c.bytes, 0);
        EXPECT_EQ(s.status, c.status) << c.what;
        EXPECT_EQ(s.length, c.length) << c.what;
        if (c.status == Utf8Status::Valid) {
            EXPECT_EQ(s.codePoint, c.cp) << c.what;
        }
    }
}

TEST(Utf8, EachCallerKeepsItsPolicy) {
    const std::string overlong("\xC0\x80", 2);
    EXPECT_EQ(EscapeForText(overlong + "a\xE3\x81"), "\\xC0\\x80a\\xE3\\x81");
    EXPECT_EQ(JsonQuote(overlong, JsonInvalidBytes::Replace), "\"\xEF\xBF\xBD\xEF\xBF\xBD\"");
    EXPECT_EQ(JsonQuote(overlong, JsonInvalidBytes::SurrogateEscape), "\"\\udcc0\\udc80\"");
    // The map's literal: one replacement for the whole disallowed form, one
    // per byte of a malformed sequence.
    EXPECT_EQ(map::StringLiteral(overlong), "\"\\ufffd\"");
    EXPECT_EQ(map::StringLiteral("\xE3\x81"), "\"\\ufffd\\ufffd\"");
    EXPECT_EQ(map::StringLiteral("\xE3\x81\x82"), "\"\\u3042\"");
}

} // namespace
