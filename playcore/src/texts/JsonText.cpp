#include "playcore/JsonText.h"

#include "playcore/Utf8.h"

#include <cstdint>
#include <cstdio>

namespace playcore {

namespace {

void Unicode(std::string& out, unsigned value) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\u%04x", value);
    out += buf;
}

// First of the low surrogates that carry one raw byte 0x80..0xFF; a byte
// below 0x80 is never invalid on its own.
constexpr unsigned kSurrogateEscapeBase = 0xDC00;

} // namespace

std::string JsonQuote(std::string_view text, JsonInvalidBytes invalid) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                Unicode(out, c);
            }
            ++i;
        } else {
            const Utf8Sequence seq = DecodeUtf8(text, i);
            const std::size_t n = seq.status == Utf8Status::Valid ? seq.length : 0;
            if (n == 0) {
                if (invalid == JsonInvalidBytes::Replace) {
                    out += kReplacementUtf8;
                } else {
                    Unicode(out, kSurrogateEscapeBase + c);
                }
                ++i;
            } else {
                out.append(text.substr(i, n));
                i += n;
            }
        }
    }
    out += '"';
    return out;
}

} // namespace playcore
