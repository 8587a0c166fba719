/*
 * Makes arbitrary bytes printable as one line of text: backslash, newline, CR and tab get
 * backslash escapes, while other C0 controls, DEL, both bytes of each C1 control and every invalid
 * UTF-8 byte become \xNN, and other valid characters are copied.
 */
#include "playcore/TextEscape.h"

#include "playcore/Utf8.h"

#include <cstdint>
#include <cstdio>

namespace playcore {

namespace {

void Hex(std::string& out, unsigned char b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02X", b);
    out += buf;
}

} // namespace

std::string EscapeForText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Sequence seq = DecodeUtf8(text, i);
        const uint32_t cp = seq.codePoint;
        const std::size_t n = seq.status == Utf8Status::Valid ? seq.length : 0;
        // Invalid and disallowed bytes are escaped singly and decoding restarts at the next byte,
        // and because backslash is doubled, a literal \x in the input cannot be mistaken for one
        // of these escapes.
        if (n == 0) {
            Hex(out, static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        if (cp == '\\') {
            out += "\\\\";
        } else if (cp == '\n') {
            out += "\\n";
        } else if (cp == '\r') {
            out += "\\r";
        } else if (cp == '\t') {
            out += "\\t";
        } else if (cp < 0x20 || cp == 0x7F) {
            Hex(out, static_cast<unsigned char>(cp));
        } else if (cp >= 0x80 && cp < 0xA0) {
            // C1 controls: escape their two bytes.
            for (std::size_t k = 0; k < n; ++k) {
                // U+0085, for instance, is the bytes C2 85 and comes out as \xC2\x85.
                Hex(out, static_cast<unsigned char>(text[i + k]));
            }
        } else {
            out.append(text.substr(i, n));
        }
        i += n;
    }
    return out;
}

} // namespace playcore
