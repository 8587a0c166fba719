/*
 * Builds JSON text into one string as calls arrive. Open and Close push and pop one Level per
 * object or array, and BeforeValue writes a comma before every value after a level's first, then
 * the newline and indent. Key writes that separator itself and sets afterKey_, so the value that
 * follows it adds no second comma or line break. Strings are quoted by playcore with surrogate
 * escapes for bad bytes; numbers go through to_chars.
 */
#include "Json.h"

#include "playcore/JsonText.h"

#include <charconv>
#include <cmath>

std::string JsonWriter::Quote(std::string_view text) {
    return playcore::JsonQuote(text, playcore::JsonInvalidBytes::SurrogateEscape);
}

void JsonWriter::NewLine() {
    if (indent_ > 0) {
        out_ += '\n';
        // The indent is depth times indent_: with indent 2, a member three levels deep gets 6
        // spaces.
        out_.append(stack_.size() * static_cast<std::size_t>(indent_), ' ');
    }
}

void JsonWriter::BeforeValue() {
    // Key has already written the comma and line break for this value.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!stack_.empty()) {
        if (!stack_.back().empty) {
            out_ += ',';
        }
        stack_.back().empty = false;
        NewLine();
    }
    // Marks that some value exists, so complete() is false for a writer that was never written to.
    wroteValue_ = true;
}

JsonWriter& JsonWriter::Open(bool object) {
    BeforeValue();
    out_ += object ? '{' : '[';
    stack_.push_back({object, true});
    return *this;
}

JsonWriter& JsonWriter::Close(char bracket) {
    // Needs an open level: stack_.back() on an empty stack is undefined.
    const bool empty = stack_.back().empty;
    stack_.pop_back();
    // An empty container closes on its own line as "{}" or "[]"; otherwise the bracket goes on a
    // new line at the parent's indent, because the level is popped before NewLine counts the
    // depth.
    if (!empty) {
        NewLine();
    }
    out_ += bracket;
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name) {
    if (!stack_.back().empty) {
        out_ += ',';
    }
    stack_.back().empty = false;
    NewLine();
    out_ += Quote(name);
    out_ += indent_ > 0 ? ": " : ":";
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view text) {
    BeforeValue();
    out_ += Quote(text);
    return *this;
}

JsonWriter& JsonWriter::Number(double value) {
    // JSON has no inf or nan, so these become null.
    if (!std::isfinite(value)) {
        return Null();
    }
    BeforeValue();
    char buf[32];
    // to_chars without a format gives the shortest text that reads back as the same value.
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, r.ptr);
    return *this;
}

JsonWriter& JsonWriter::Number(float value) {
    if (!std::isfinite(value)) {
        return Null();
    }
    BeforeValue();
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, r.ptr);
    return *this;
}

JsonWriter& JsonWriter::Int(int64_t value) {
    BeforeValue();
    out_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::UInt(uint64_t value) {
    BeforeValue();
    out_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
    BeforeValue();
    out_ += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null() {
    BeforeValue();
    out_ += "null";
    return *this;
}
