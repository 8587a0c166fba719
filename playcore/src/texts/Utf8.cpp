/*
 * Decodes one UTF-8 sequence starting at a byte index and reports whether it is valid, well formed
 * but disallowed, or malformed.
 */
#include "playcore/Utf8.h"

namespace playcore {

// Requires i < text.size(); a malformed lead, a truncated tail or a bad continuation byte returns
// seq untouched, and length is set here only for multi-byte sequences that are well formed.
Utf8Sequence DecodeUtf8(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    Utf8Sequence seq;
    if (lead < 0x80) {
        seq.status = Utf8Status::Valid;
        seq.codePoint = lead;
        return seq;
    }
    std::size_t n = 0;
    uint32_t cp = 0;
    if ((lead & 0xE0) == 0xC0) {
        n = 2;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        n = 3;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        n = 4;
        cp = lead & 0x07;
    } else {
        return seq; // a continuation byte or 0xF8..0xFF
    }
    if (i + n > text.size()) {
        return seq;
    }
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return seq;
        }
        // For example, E2 82 AC builds 0x2, then 0x82, then 0x20AC, which is at least the
        // three-byte minimum and so valid.
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    seq.length = n;
    // Rejects overlong forms (C0 80 gives 0, below the two-byte minimum 0x80), values past
    // U+10FFFF such as those from leads F5..F7, and encoded surrogates.
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        seq.status = Utf8Status::Disallowed;
        return seq;
    }
    seq.status = Utf8Status::Valid;
    seq.codePoint = cp;
    return seq;
}

} // namespace playcore
