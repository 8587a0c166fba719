// One UTF-8 sequence at a time, for the text escapers and quoters. What to
// do with bytes that are not UTF-8 is each caller's own policy (escape the
// byte, replace it, pass a whole disallowed form over); the decoder only says
// which case it met.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace playcore {

enum class Utf8Status {
    Valid,
    // A complete sequence of a form UTF-8 does not allow: overlong, a
    // surrogate or a value past U+10FFFF. `length` covers it.
    Disallowed,
    // No lead byte, or a continuation byte missing or wrong. `length` is 1.
    Malformed,
};

struct Utf8Sequence {
    Utf8Status status = Utf8Status::Malformed;
    uint32_t codePoint = 0; // of a valid sequence
    std::size_t length = 1; // bytes
};

// The sequence starting at text[i]; `i` < text.size().
Utf8Sequence DecodeUtf8(std::string_view text, std::size_t i);

inline constexpr uint32_t kReplacementCodePoint = 0xFFFD;
inline constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

} // namespace playcore
