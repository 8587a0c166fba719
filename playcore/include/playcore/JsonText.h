// JSON string literals for everything the system writes as JSON (the
// command-line tool's output, the GeoJSON track export).
#pragma once

#include <string>
#include <string_view>

namespace playcore {

// What becomes of a byte that is not part of a valid UTF-8 sequence.
enum class JsonInvalidBytes {
    // U+FFFD: for output read by other programs as text.
    Replace,
    // \udc80..\udcff, one per byte (the "surrogate escape" form): a file name
    // that is not UTF-8 reads back as the same bytes, for example with
    // Python's os.fsencode(json.load(...)[...]).
    SurrogateEscape,
};

// `text` as a JSON string literal, quotes included: quotes, backslash and
// control characters (C0 and DEL) escaped, valid UTF-8 passed unchanged.
std::string JsonQuote(std::string_view text, JsonInvalidBytes invalid);

} // namespace playcore
