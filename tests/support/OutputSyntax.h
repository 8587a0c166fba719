// Strict syntax checks of exported text, shared by the tests and the fuzz
// targets (header only, so the fuzzers need nothing but the core): UTF-8
// validity, XML 1.0 well-formedness (elements, attributes, entity and
// character references, one root) and RFC 8259 JSON. Each returns false with
// a short reason and the byte offset where the text went wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace outputsyntax {

// Builds the message as the check's words plus the offset, such as "invalid UTF-8 at byte 3", but
// only when the caller passed a string. Returning false lets each check end with return Fail(...).
inline bool Fail(std::string* why, const char* what, std::size_t at) {
    if (why != nullptr) {
        *why = std::string(what) + " at byte " + std::to_string(at);
    }
    return false;
}

// Decodes one UTF-8 sequence at `i`; 0 on an invalid one (overlong forms,
// surrogates and values beyond U+10FFFF included).
inline std::size_t Utf8Length(std::string_view s, std::size_t i, uint32_t* cp) {
    // Precondition: i < s.size(), which every caller keeps through its loop bound. The lead byte
    // fixes the length and its payload bits, and each continuation byte adds six more bits. For
    // example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9 with length 2.
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    uint32_t v = 0;
    if (b0 < 0x80) {
        *cp = b0;
        return 1;
    }
    // Starting at 0xC2 refuses the two-byte overlong leads C0 and C1 before any decoding. Leads
    // from F5 up, and stray continuation bytes 80 to BF, fall to the else branch.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        v = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        v = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        v = b0 & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid rather than reading past the
    // view.
    if (i + len > s.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            return 0;
        }
        v = (v << 6) | (b & 0x3F);
    }
    // Three- and four-byte forms are judged after decoding. E0 80 80 decodes to 0 (overlong), ED
    // A0 80 to the surrogate 0xD800, and F4 90 80 80 to 0x110000, which is out of range; all three
    // give 0.
    if ((len == 3 && v < 0x800) || (len == 4 && (v < 0x10000 || v > 0x10FFFF)) ||
        (v >= 0xD800 && v <= 0xDFFF)) {
        return 0;
    }
    *cp = v;
    return len;
}

// Walks the text one sequence at a time and reports the offset where the first undecodable
// sequence starts.
inline bool IsValidUtf8(std::string_view s, std::string* why = nullptr) {
    for (std::size_t i = 0; i < s.size();) {
        uint32_t cp = 0;
        const std::size_t n = Utf8Length(s, i, &cp);
        if (n == 0) {
            return Fail(why, "invalid UTF-8", i);
        }
        i += n;
    }
    return true;
}

// Recursive-descent check over a borrowed view. Check validates encoding and characters, skips an
// optional declaration, then hands the one root to Element, which recurses for children. p_ is the
// single cursor every helper advances, and depth_ bounds the recursion. The viewed text must
// outlive the checker.
class XmlChecker {
public:
    explicit XmlChecker(std::string_view s) : s_(s) {}

    bool Check(std::string* why) {
        if (!IsValidUtf8(s_, why)) {
            return false;
        }
        // The whole text is valid UTF-8 by now, so Utf8Length never returns 0 here and the loop
        // always advances.
        for (std::size_t i = 0; i < s_.size();) {
            uint32_t cp = 0;
            const std::size_t n = Utf8Length(s_, i, &cp);
            // C0 controls other than tab, LF and CR, and the noncharacters U+FFFE and U+FFFF, are
            // refused wherever they stand, including inside tags.
            if ((cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') || cp == 0xFFFE ||
                cp == 0xFFFF) {
                return Fail(why, "character not allowed in XML", i);
            }
            i += n;
        }
        // Only recognised at byte 0, and skipped to the first "?>" without parsing its contents.
        // If space comes before it, Element meets '?' and fails with name expected.
        if (s_.substr(0, 5) == "<?xml") {
            const std::size_t end = s_.find("?>");
            if (end == std::string_view::npos) {
                return Fail(why, "unterminated declaration", 0);
            }
            p_ = end + 2;
        }
        SkipSpace();
        if (!Element(why)) {
            return false;
        }
        SkipSpace();
        // Only whitespace may follow the root, so a second root or trailing text fails here.
        return p_ == s_.size() ? true : Fail(why, "content after the root element", p_);
    }

private:
    // Any byte from 0x80 up counts as a name byte, so multi-byte letters pass byte by byte without
    // their code points being examined.
    static bool NameStart(char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' ||
               static_cast<unsigned char>(c) >= 0x80;
    }
    static bool NameChar(char c) {
        return NameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }
    void SkipSpace() {
        while (p_ < s_.size() &&
               (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\n' || s_[p_] == '\r')) {
            ++p_;
        }
    }
    // Consumes the longest run of name characters. Callers rely on p_ then standing on the first
    // byte after the name.
    bool Name(std::string* out, std::string* why) {
        if (p_ >= s_.size() || !NameStart(s_[p_])) {
            return Fail(why, "name expected", p_);
        }
        const std::size_t start = p_;
        while (p_ < s_.size() && NameChar(s_[p_])) {
            ++p_;
        }
        *out = std::string(s_.substr(start, p_ - start));
        return true;
    }
    bool Reference(std::string* why) {
        // Called with p_ on the '&'. The ';' must lie at most 12 bytes on, so "&#x10FFFF;" (9
        // bytes) passes, while a lone '&' in long text fails instead of pairing with a distant
        // ';'.
        const std::size_t end = s_.find(';', p_);
        if (end == std::string_view::npos || end - p_ > 12) {
            return Fail(why, "unterminated reference", p_);
        }
        const std::string_view ref = s_.substr(p_ + 1, end - p_ - 1);
        bool ok = ref == "amp" || ref == "lt" || ref == "gt" || ref == "quot" || ref == "apos";
        // Numeric forms are "#" plus decimal digits or "#x" plus hex digits. "&#;" is too short to
        // enter this branch and "&#x;" leaves no digits, so both fail; an uppercase 'X' fails as a
        // non-decimal digit.
        if (!ok && ref.size() > 1 && ref[0] == '#') {
            const bool hex = ref[1] == 'x';
            const std::string_view digits = ref.substr(hex ? 2 : 1);
            ok = !digits.empty();
            for (char c : digits) {
                ok = ok && ((c >= '0' && c <= '9') ||
                            (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))));
            }
        }
        if (!ok) {
            return Fail(why, "unknown reference", p_);
        }
        p_ = end + 1;
        return true;
    }
    // Called with p_ on '<'; on success p_ ends past the matching end tag or the "/>". Both
    // successful exits decrement depth_, so siblings do not add up; a failure leaves it, since the
    // whole check stops.
    bool Element(std::string* why) {
        if (++depth_ > 256) {
            return Fail(why, "nesting too deep", p_);
        }
        if (p_ >= s_.size() || s_[p_] != '<') {
            return Fail(why, "element expected", p_);
        }
        ++p_;
        std::string name;
        if (!Name(&name, why)) {
            return false;
        }
        std::vector<std::string> attributes;
        for (;;) {
            // before marks where the whitespace began. If SkipSpace moved nothing and the tag goes
            // on, an attribute follows the name or the previous value directly, as in <a
            // x="1"y="2">, and fails.
            const std::size_t before = p_;
            SkipSpace();
            if (p_ >= s_.size()) {
                return Fail(why, "unterminated start tag", p_);
            }
            if (s_.compare(p_, 2, "/>") == 0) {
                p_ += 2;
                --depth_;
                return true;
            }
            if (s_[p_] == '>') {
                ++p_;
                break;
            }
            if (p_ == before) {
                return Fail(why, "space expected before an attribute", p_);
            }
            std::string attr;
            if (!Name(&attr, why)) {
                return false;
            }
            // Repeats are found by a linear scan of the names already seen in this tag.
            for (const std::string& a : attributes) {
                if (a == attr) {
                    return Fail(why, "repeated attribute", p_);
                }
            }
            attributes.push_back(attr);
            SkipSpace();
            if (p_ >= s_.size() || s_[p_] != '=') {
                return Fail(why, "'=' expected", p_);
            }
            ++p_;
            SkipSpace();
            if (p_ >= s_.size() || (s_[p_] != '"' && s_[p_] != '\'')) {
                return Fail(why, "quoted value expected", p_);
            }
            // The value ends at the same kind of quote it opened with, so the other kind may
            // appear inside it.
            const char quote = s_[p_++];
            while (p_ < s_.size() && s_[p_] != quote) {
                if (s_[p_] == '<') {
                    return Fail(why, "'<' in an attribute value", p_);
                }
                if (s_[p_] == '&') {
                    if (!Reference(why)) {
                        return false;
                    }
                } else {
                    ++p_;
                }
            }
            if (p_ >= s_.size()) {
                return Fail(why, "unterminated attribute value", p_);
            }
            ++p_;
        }
        // Content up to the matching end tag.
        for (;;) {
            if (p_ >= s_.size()) {
                return Fail(why, "unterminated element", p_);
            }
            // Text advances one byte at a time; only '&', '<' and "]]>" are examined, so a lone
            // '>' is allowed in text.
            if (s_[p_] == '&') {
                if (!Reference(why)) {
                    return false;
                }
            } else if (s_.compare(p_, 2, "</") == 0) {
                // The end tag's name must equal the start tag's, and only whitespace may stand
                // between it and '>'.
                p_ += 2;
                std::string closing;
                if (!Name(&closing, why)) {
                    return false;
                }
                SkipSpace();
                if (closing != name || p_ >= s_.size() || s_[p_] != '>') {
                    return Fail(why, "mismatched end tag", p_);
                }
                ++p_;
                --depth_;
                return true;
            } else if (s_.compare(p_, 4, "<!--") == 0) {
                // The search starts after "<!--", so "<!-->" does not close itself.
                const std::size_t end = s_.find("-->", p_ + 4);
                if (end == std::string_view::npos) {
                    return Fail(why, "unterminated comment", p_);
                }
                p_ = end + 3;
            } else if (s_[p_] == '<') {
                // Any other '<' opens a child, so a CDATA section or processing instruction in
                // content fails in Name with name expected.
                if (!Element(why)) {
                    return false;
                }
            } else if (s_.compare(p_, 3, "]]>") == 0) {
                return Fail(why, "']]>' in text", p_);
            } else {
                ++p_;
            }
        }
    }

    std::string_view s_;
    std::size_t p_ = 0;
    // Counts open elements; the cap of 256 keeps the recursion bounded on deeply nested input.
    int depth_ = 0;
};

inline bool IsWellFormedXml(std::string_view s, std::string* why = nullptr) {
    // The checker is a temporary that lives for the whole call, so its view of s stays valid.
    return XmlChecker(s).Check(why);
}

// Same scheme as XmlChecker: one cursor p_ over a borrowed view. Value dispatches on the first
// byte and recurses into containers, passing depth as an argument rather than keeping a member.
class JsonChecker {
public:
    explicit JsonChecker(std::string_view s) : s_(s) {}

    bool Check(std::string* why) {
        // Encoding is validated first, so String only inspects ASCII bytes and lets multi-byte
        // characters pass.
        if (!IsValidUtf8(s_, why)) {
            return false;
        }
        Space();
        if (!Value(why, 0)) {
            return false;
        }
        Space();
        return p_ == s_.size() ? true : Fail(why, "content after the value", p_);
    }

private:
    void Space() {
        while (p_ < s_.size() &&
               (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\n' || s_[p_] == '\r')) {
            ++p_;
        }
    }
    bool Digits() {
        const std::size_t start = p_;
        while (p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '9') {
            ++p_;
        }
        // Reports whether at least one digit was consumed; each caller turns false into its own
        // message.
        return p_ > start;
    }
    bool Number(std::string* why) {
        // Grammar: an optional '-', then a lone 0 or a run of digits, an optional fraction and an
        // optional signed exponent. In "01" the 0 is taken and the caller then reports the 1;
        // "+1", "1." and "1e" fail here.
        const std::size_t start = p_;
        if (p_ < s_.size() && s_[p_] == '-') {
            ++p_;
        }
        if (p_ < s_.size() && s_[p_] == '0') {
            ++p_;
        } else if (!Digits()) {
            return Fail(why, "digits expected", start);
        }
        if (p_ < s_.size() && s_[p_] == '.') {
            ++p_;
            if (!Digits()) {
                return Fail(why, "fraction digits expected", p_);
            }
        }
        if (p_ < s_.size() && (s_[p_] == 'e' || s_[p_] == 'E')) {
            ++p_;
            if (p_ < s_.size() && (s_[p_] == '+' || s_[p_] == '-')) {
                ++p_;
            }
            if (!Digits()) {
                return Fail(why, "exponent digits expected", p_);
            }
        }
        return true;
    }
    bool String(std::string* why) {
        ++p_; // the opening quote
        while (p_ < s_.size() && s_[p_] != '"') {
            const auto c = static_cast<unsigned char>(s_[p_]);
            if (c < 0x20) {
                return Fail(why, "control character in a string", p_);
            }
            if (c == '\\') {
                ++p_;
                if (p_ >= s_.size()) {
                    // A backslash as the last byte leaves the loop, so the check below reports an
                    // unterminated string.
                    break;
                }
                const char e = s_[p_];
                if (e == 'u') {
                    for (int k = 1; k <= 4; ++k) {
                        // The four hex digits are checked by look-ahead; a position past the end
                        // counts as non-hex, so a truncated escape fails without reading out of
                        // range.
                        const char h = p_ + k < s_.size() ? s_[p_ + k] : ' ';
                        if (!((h >= '0' && h <= '9') || (h >= 'a' && h <= 'f') ||
                              (h >= 'A' && h <= 'F'))) {
                            return Fail(why, "bad \\u escape", p_);
                        }
                    }
                    // Leaves p_ on the last hex digit; the shared ++p_ below steps past it, just
                    // as it steps past a one-character escape.
                    p_ += 4;
                } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                    return Fail(why, "bad escape", p_);
                }
            }
            ++p_;
        }
        if (p_ >= s_.size()) {
            return Fail(why, "unterminated string", p_);
        }
        ++p_;
        return true;
    }
    bool Literal(std::string_view word, std::string* why) {
        // compare clamps to the bytes that remain, so "tru" at the end differs from "true" and
        // fails.
        if (s_.compare(p_, word.size(), word) != 0) {
            return Fail(why, "unexpected character", p_);
        }
        p_ += word.size();
        return true;
    }
    bool Value(std::string* why, int depth) {
        // The top value has depth 0, and each container adds one for its members, so values nested
        // more than 256 levels below the top fail.
        if (depth > 256) {
            return Fail(why, "nesting too deep", p_);
        }
        if (p_ >= s_.size()) {
            return Fail(why, "value expected", p_);
        }
        const char c = s_[p_];
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++p_;
            Space();
            // Empty containers are handled before the loop, because the loop demands a value after
            // every separator.
            if (p_ < s_.size() && s_[p_] == close) {
                ++p_;
                return true;
            }
            for (;;) {
                if (c == '{') {
                    if (p_ >= s_.size() || s_[p_] != '"') {
                        return Fail(why, "member name expected", p_);
                    }
                    if (!String(why)) {
                        return false;
                    }
                    Space();
                    if (p_ >= s_.size() || s_[p_] != ':') {
                        return Fail(why, "':' expected", p_);
                    }
                    ++p_;
                    Space();
                }
                if (!Value(why, depth + 1)) {
                    return false;
                }
                Space();
                if (p_ < s_.size() && s_[p_] == ',') {
                    // After ',' another member or value is required, so a trailing comma fails: in
                    // an object with member name expected, and in an array through Number with
                    // digits expected.
                    ++p_;
                    Space();
                    continue;
                }
                if (p_ < s_.size() && s_[p_] == close) {
                    ++p_;
                    return true;
                }
                return Fail(why, "',' or end expected", p_);
            }
        }
        if (c == '"') {
            return String(why);
        }
        if (c == 't') {
            return Literal("true", why);
        }
        if (c == 'f') {
            return Literal("false", why);
        }
        if (c == 'n') {
            return Literal("null", why);
        }
        // Every other first byte goes to Number, so an unexpected byte such as '+' or 'x' is
        // reported as digits expected.
        return Number(why);
    }

    std::string_view s_;
    std::size_t p_ = 0;
};

inline bool IsValidJson(std::string_view s, std::string* why = nullptr) {
    return JsonChecker(s).Check(why);
}

} // namespace outputsyntax
