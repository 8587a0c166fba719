#include "playcore/TextEscape.h"

#include <cstdint>
#include <cstdio>

namespace playcore {

namespace {

// Length of the valid UTF-8 sequence at `i` and its code point; 0 when the
// bytes there are not one (overlong forms and surrogates included).
std::size_t SequenceAt(std::string_view s, std::size_t i, uint32_t* cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    uint32_t v = 0;
    if (b0 < 0x80) {
        *cp = b0;
        return 1;
    }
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
    if ((len == 3 && v < 0x800) || (len == 4 && (v < 0x10000 || v > 0x10FFFF)) ||
        (v >= 0xD800 && v <= 0xDFFF)) {
        return 0;
    }
    *cp = v;
    return len;
}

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
        uint32_t cp = 0;
        const std::size_t n = SequenceAt(text, i, &cp);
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
