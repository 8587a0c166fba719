/*
 * Edits are keyed by node address and applied only at write time. Replace, Retype, Drop and
 * InsertAfter record into three maps and a set. SizeOf recomputes a box's output size from those
 * records, and Write emits each box with that size in its header, recursing into its children.
 * Because the keys are pointers, the tree must stay alive and unmoved between recording edits and
 * writing. MakeBox builds a standalone box whose bytes can be passed to InsertAfter.
 */
#include "BoxEdits.h"

#include "playcore/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace playcore {

namespace {

// Largest size a 32-bit box header can hold; Write refuses any box whose computed size is above
// it.
constexpr uint64_t kMaxBox32 = 0xFFFFFFFFull;
constexpr uint64_t kBoxHeader = 8;

} // namespace

// GCC 12 at -O1 (the sanitizer builds) cannot see that a vector sized
// above zero has data, and warns of a null write through it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
std::vector<uint8_t> MakeBox(const char* type, const std::vector<uint8_t>& payload) {
    // The size field counts the header, so a 3-byte payload gives an 11-byte box. `type` must
    // point at four readable characters, and no terminator is copied.
    std::vector<uint8_t> box(kBoxHeader + payload.size());
    WriteBE32(box.data(), static_cast<uint32_t>(box.size()));
    std::memcpy(box.data() + 4, type, 4);
    std::copy(payload.begin(), payload.end(), box.begin() + kBoxHeader);
    return box;
}
#pragma GCC diagnostic pop

void BoxEdits::Replace(const sTAGNODE* node, std::vector<uint8_t> payload) {
    // A later call for the same node overwrites the earlier payload. A replacement wins over the
    // node's children in both SizeOf and Write.
    replaced_[node] = std::move(payload);
}

void BoxEdits::Retype(const sTAGNODE* node, const char (&type)[5]) {
    retyped_[node] = std::string(type, 4);
}

void BoxEdits::Drop(const sTAGNODE* node) {
    dropped_.insert(node);
}

void BoxEdits::InsertAfter(const sTAGNODE* node, std::vector<uint8_t> boxes) {
    // Repeated calls append, so boxes inserted after the same node come out in call order.
    std::vector<uint8_t>& to = after_[node];
    to.insert(to.end(), boxes.begin(), boxes.end());
}

uint64_t BoxEdits::SizeAfter(const sTAGNODE& node) const {
    const auto it = after_.find(&node);
    return it == after_.end() ? 0 : it->second.size();
}

uint64_t BoxEdits::SizeOf(const sTAGNODE& node) const {
    // A dropped box counts as zero even if it was also replaced. Its inserted boxes are still
    // counted by the parent through SizeAfter.
    if (dropped_.count(&node) != 0) {
        return 0;
    }
    const auto it = replaced_.find(&node);
    if (it != replaced_.end()) {
        return kBoxHeader + it->second.size();
    }
    if (node.children.empty()) {
        return kBoxHeader + node.payloadLength;
    }
    // Container size is recomputed from its children, so edits deep inside reach every enclosing
    // header. For example, leaves of 10 and 20 payload bytes, with the second dropped and 5 bytes
    // inserted after it, give 8 + 18 + 0 + 5 = 31.
    uint64_t size = kBoxHeader;
    for (const sTAGNODE& child : node.children) {
        size += SizeOf(child) + SizeAfter(child);
    }
    return size;
}

bool BoxEdits::Write(AtomicOutputFile& out, const sTAGNODE& node, std::string* error) const {
    auto put = [&](const void* data, size_t length) {
        if (length > 0 && !out.Write(data, length)) {
            *error = out.error();
            return false;
        }
        return true;
    };
    // A dropped box writes nothing of itself but still falls through to its inserted boxes below,
    // which matches how SizeOf and SizeAfter count it.
    if (dropped_.count(&node) == 0) {
        const uint64_t size = SizeOf(node);
        if (size > kMaxBox32) {
            *error = std::string("box \"") + node.type + "\" would pass 4 GiB";
            return false;
        }
        uint8_t header[kBoxHeader];
        WriteBE32(header, static_cast<uint32_t>(size));
        const auto type = retyped_.find(&node);
        // Retyping changes only the four type bytes; size and payload come from the other edits.
        std::memcpy(header + 4, type != retyped_.end() ? type->second.data() : node.type, 4);
        if (!put(header, sizeof header)) {
            return false;
        }
        const auto it = replaced_.find(&node);
        if (it != replaced_.end()) {
            if (!put(it->second.data(), it->second.size())) {
                return false;
            }
        } else if (node.children.empty()) {
            // Only boxes whose payload is in memory reach here (the caller
            // checked the tree it writes).
            if (node.payload.size() != node.payloadLength) {
                *error = std::string("box \"") + node.type + "\" could not be read whole";
                return false;
            }
            if (!put(node.payload.data(), node.payload.size())) {
                return false;
            }
        } else {
            for (const sTAGNODE& child : node.children) {
                if (!Write(out, child, error)) {
                    return false;
                }
            }
        }
    }
    const auto after = after_.find(&node);
    return after == after_.end() || put(after->second.data(), after->second.size());
}

} // namespace playcore
