// Changes to a parsed box tree that are applied while it is written, so the
// tree itself (and every pointer into it) stays as it was read. Internal to
// the clipping engine.
#pragma once

#include "playcore/AtomicOutputFile.h"
#include "playcore/TagNode.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace playcore {

class BoxEdits {
public:
    // The box is written with this payload (a container too: then the bytes
    // stand for all it holds).
    void Replace(const sTAGNODE* node, std::vector<uint8_t> payload);
    // The box is written under another type (four characters).
    void Retype(const sTAGNODE* node, const char (&type)[5]);
    // The box is left out.
    void Drop(const sTAGNODE* node);
    // Whole boxes (headers included) written right after the box.
    void InsertAfter(const sTAGNODE* node, std::vector<uint8_t> boxes);

    bool IsReplaced(const sTAGNODE* node) const { return replaced_.count(node) != 0; }
    // Size in the output, header included (0 for a dropped box), not
    // counting what is inserted after it.
    uint64_t SizeOf(const sTAGNODE& node) const;
    // Writes the box with the edits of everything inside it. False with
    // `error` set when a size passes 4 GiB or a write fails.
    bool Write(AtomicOutputFile& out, const sTAGNODE& node, std::string* error) const;

private:
    uint64_t SizeAfter(const sTAGNODE& node) const;

    std::map<const sTAGNODE*, std::vector<uint8_t>> replaced_;
    std::map<const sTAGNODE*, std::string> retyped_;
    std::set<const sTAGNODE*> dropped_;
    std::map<const sTAGNODE*, std::vector<uint8_t>> after_;
};

// A whole box: 32-bit size, type, payload.
std::vector<uint8_t> MakeBox(const char* type, const std::vector<uint8_t>& payload);

} // namespace playcore
