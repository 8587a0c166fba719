/*
 * Streams a parsed box tree, along with any segments joined onto its mdat and gps0 boxes, into an
 * AtomicOutputFile. CheckWritable and CheckBoxWritable first walk the tree to confirm that the
 * children exactly cover each container and that in-memory leaves were read whole, so the write
 * that follows cannot silently lose bytes. WriteBox, WriteHeader and OutputMdatPayloadOffset all
 * size boxes through OutputBoxSize, so headers and computed offsets agree. Bulk payloads are
 * copied from the source files by range, polling a cancel flag between windows. ShiftChunkOffsets
 * moves every stco and co64 entry by a signed delta, checking all tables before changing any.
 */
#include "BoxTreeWriter.h"

#include "playcore/ByteOrder.h"
#include "playcore/OpenRegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace playcore {

namespace {

constexpr uint64_t kMaxBox32 = 0xFFFFFFFFull;
constexpr uint64_t kRecordBytes = 79;
// Records follow 6 leading bytes, the 26-byte header block and a 2-byte count, giving 6 + 26 + 2 =
// 34.
constexpr uint64_t kSensorRecordsOffset = 34; // payload offset of the first record
constexpr uint64_t kSensorHeaderOffset = 6;   // payload offset of the 26-byte header block
constexpr uint64_t kSensorHeaderBytes = 26;
// Copies go in windows of this size so the cancel flag is polled between them.
constexpr uint64_t kCopyWindow = 32ull * 1024 * 1024;

bool Cancelled(const std::atomic<bool>* cancel) {
    return cancel != nullptr && cancel->load();
}

// A source file opened for one copy; closed when it goes away.
class SourceFd {
public:
    explicit SourceFd(const std::string& path) : fd_(OpenRegularFile(path)) {}
    ~SourceFd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    SourceFd(const SourceFd&) = delete;
    SourceFd& operator=(const SourceFd&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

} // namespace

bool CopyRange(AtomicOutputFile& out, const std::string& path, uint64_t offset, uint64_t length,
               const std::atomic<bool>* cancel, std::string* error) {
    SourceFd src(path);
    if (src.fd() < 0) {
        *error = "cannot open " + path + ": " + OpenRegularFileError(errno);
        return false;
    }
    // The box tree was read when the job started; a file cut or rewritten
    // since then no longer holds the range its header points at.
    struct stat st {};
    // The subtraction form avoids overflowing offset + length. With a 1000-byte file, offset 900
    // and length 200 fail because 200 > 100. If fstat itself fails, the check is skipped.
    if (::fstat(src.fd(), &st) == 0 && (offset > static_cast<uint64_t>(st.st_size) ||
                                        length > static_cast<uint64_t>(st.st_size) - offset)) {
        *error = path + " changed or is shorter than its header claims (" +
                 std::to_string(offset + length) + " bytes needed, " + std::to_string(st.st_size) +
                 " present)";
        return false;
    }
    while (length > 0) {
        if (Cancelled(cancel)) {
            *error = "cancelled";
            return false;
        }
        // A 70 MiB range goes out as 32, 32 and 6 MiB.
        const uint64_t chunk = length < kCopyWindow ? length : kCopyWindow;
        if (!out.CopyFrom(src.fd(), offset, chunk)) {
            *error = path + ": " + out.error();
            return false;
        }
        offset += chunk;
        length -= chunk;
    }
    return true;
}

namespace {

bool WriteHeader(AtomicOutputFile& out, uint64_t size, const char* type, std::string* error) {
    if (size > kMaxBox32) {
        *error = std::string("box \"") + type + "\" would pass 4 GiB";
        return false;
    }
    uint8_t header[8];
    WriteBE32(header, static_cast<uint32_t>(size));
    std::memcpy(header + 4, type, 4);
    if (!out.Write(header, sizeof header)) {
        *error = out.error();
        return false;
    }
    return true;
}

// A joined count already set on the node wins; otherwise the count is what the box and file can
// actually supply.
uint64_t SensorCountToWrite(const sTAGNODE& gps0, uint64_t fileSize) {
    return gps0.sensorJoinedCount != 0 ? gps0.sensorJoinedCount
                                       : AvailableSensorRecords(gps0, fileSize);
}

// Size of the file a node comes from, for bounding what may be read of it.
uint64_t SourceFileSize(const sTAGNODE& node) {
    // 0 means the size is unknown; AvailableSensorRecords then bounds the count by the box length
    // alone.
    if (node.sourcePath == nullptr) {
        return 0;
    }
    struct stat st {};
    if (::stat(node.sourcePath->c_str(), &st) != 0) {
        return 0;
    }
    return static_cast<uint64_t>(st.st_size);
}

bool WriteSensorBox(AtomicOutputFile& out, const sTAGNODE& node, std::string* error) {
    const uint64_t firstSize = SourceFileSize(node);
    const uint64_t count = SensorCountToWrite(node, firstSize);
    // The fixed part is 48 bytes: an 8-byte header, 6 leading bytes, the 26-byte block, a 2-byte
    // count and 6 trailing bytes, matching what this function writes around the records.
    if (!WriteHeader(out, 48 + kRecordBytes * count, "gps0", error)) {
        return false;
    }
    if (!out.Write("CSODAT", 6)) {
        *error = out.error();
        return false;
    }
    // The 26-byte block comes unchanged from the first file; only the count after it is rewritten
    // for the joined total.
    if (!CopyRange(out, *node.sourcePath, node.initialPayloadOffset + kSensorHeaderOffset,
                   kSensorHeaderBytes, nullptr, error)) {
        return false;
    }
    uint8_t n[2];
    WriteBE16(n, static_cast<uint16_t>(count));
    if (!out.Write(n, 2)) {
        *error = out.error();
        return false;
    }
    uint64_t written = 0;
    auto copyRecords = [&](const sTAGNODE& part, uint64_t records) {
        written += records;
        return CopyRange(out, *part.sourcePath, part.initialPayloadOffset + kSensorRecordsOffset,
                         kRecordBytes * records, nullptr, error);
    };
    // Records from the first box and then from each segment are concatenated in order. Each source
    // is bounded by what its own box and file still hold.
    if (!copyRecords(node, AvailableSensorRecords(node, firstSize))) {
        return false;
    }
    for (const sTAGNODE* seg : node.segments) {
        if (!copyRecords(*seg, AvailableSensorRecords(*seg, SourceFileSize(*seg)))) {
            return false;
        }
    }
    // If a source shrank after the count was fixed, the records written no longer match the size
    // already in the header, so the write is refused.
    if (written != count) {
        *error = "sensor records changed while joining";
        return false;
    }
    if (!out.Write("CSOEND", 6)) {
        *error = out.error();
        return false;
    }
    return true;
}

bool WriteLeaf(AtomicOutputFile& out, const sTAGNODE& node, SensorBoxRule rule,
               const std::atomic<bool>* cancel, std::string* error) {
    if (node.isType("gps0") && rule == SensorBoxRule::Joined) {
        return WriteSensorBox(out, node, error);
    }
    if (!WriteHeader(out, OutputBoxSize(node, rule), node.type, error)) {
        return false;
    }
    // These payloads are copied from the source files rather than from memory. The first box's
    // payload comes first, then each joined segment's payload.
    if (node.isType("mdat") || node.isType("gps0")) {
        if (!CopyRange(out, *node.sourcePath, node.initialPayloadOffset, node.initialPayloadLength,
                       cancel, error)) {
            return false;
        }
        for (size_t i = 0; i < node.segments.size(); ++i) {
            const sTAGNODE* seg = node.segments[i];
            // Padding listed per segment goes in front of that segment; a segment without an entry
            // gets none.
            const uint64_t pad = i < node.segmentPadding.size() ? node.segmentPadding[i] : 0;
            if (pad > 0) {
                const std::vector<uint8_t> zeros(static_cast<size_t>(pad), 0);
                if (!out.Write(zeros.data(), zeros.size())) {
                    *error = out.error();
                    return false;
                }
            }
            if (!CopyRange(out, *seg->sourcePath, seg->initialPayloadOffset,
                           seg->initialPayloadLength, cancel, error)) {
                return false;
            }
        }
        return true;
    }
    if (!node.payload.empty() && !out.Write(node.payload.data(), node.payload.size())) {
        *error = out.error();
        return false;
    }
    return true;
}

bool CheckNode(const sTAGNODE& node, uint64_t coverLength, bool isRoot, SensorBoxRule rule,
               std::string* error) {
    // The root is the file itself rather than a box, so it has no size field to overflow.
    if (!isRoot && OutputBoxSize(node, rule) > kMaxBox32) {
        *error = std::string("box \"") + node.type + "\" would pass 4 GiB";
        return false;
    }
    // A node with leaf == 0 counts as a container even without children. An unparsed container
    // with a nonzero payload therefore fails the cover check below. The root always takes this
    // path.
    const bool container = !node.children.empty() || (node.leaf == 0 && !isRoot);
    if (isRoot || container) {
        uint64_t covered = 0;
        for (const sTAGNODE& child : node.children) {
            // Coverage uses the sizes as read, header plus initial payload. For a 100-byte payload
            // whose children come to 40 and 52 bytes, 92 != 100 and the rewrite is refused.
            covered += child.headerSize + child.initialPayloadLength;
            if (!CheckNode(child, child.initialPayloadLength, false, rule, error)) {
                return false;
            }
        }
        if (covered != coverLength) {
            *error = std::string("the structure of box \"") + (isRoot ? "file" : node.type) +
                     "\" is not fully understood; rewriting it would lose data";
            return false;
        }
        return true;
    }
    // Their payload is copied from the source file at write time, so it need not be in memory.
    if (node.isType("mdat") || node.isType("gps0")) {
        return true;
    }
    if (node.payload.size() != node.payloadLength) {
        *error = std::string("box \"") + node.type + "\" could not be read whole";
        return false;
    }
    return true;
}

} // namespace

bool CheckBoxWritable(const sTAGNODE& node, std::string* error) {
    // Checks one box as a non-root node under the raw rule, so its own 4 GiB limit is included.
    return CheckNode(node, node.initialPayloadLength, false, SensorBoxRule::Raw, error);
}

uint64_t AvailableSensorRecords(const sTAGNODE& gps0, uint64_t fileSize) {
    const uint64_t box = gps0.initialPayloadLength;
    // A payload of 34 + 79 * 10 + 5 bytes holds 10 whole records, and the 5 trailing bytes are
    // ignored. The result is then capped by the file length, when known, and by sensorRecordCount.
    uint64_t present = box > kSensorRecordsOffset ? (box - kSensorRecordsOffset) / kRecordBytes : 0;
    const uint64_t start = gps0.initialPayloadOffset + kSensorRecordsOffset;
    if (fileSize > 0) {
        const uint64_t inFile = fileSize > start ? (fileSize - start) / kRecordBytes : 0;
        present = present < inFile ? present : inFile;
    }
    return gps0.sensorRecordCount < present ? gps0.sensorRecordCount : present;
}

uint64_t OutputBoxSize(const sTAGNODE& node, SensorBoxRule rule) {
    // Containers are sized from their children, so a change in any leaf's size reaches every
    // enclosing header.
    if (!node.children.empty()) {
        uint64_t size = 8;
        for (const sTAGNODE& child : node.children) {
            size += OutputBoxSize(child, rule);
        }
        return size;
    }
    if (node.isType("gps0")) {
        if (rule == SensorBoxRule::Joined) {
            return 48 + kRecordBytes * SensorCountToWrite(node, SourceFileSize(node));
        }
        // Under the raw rule the size is the first payload plus each segment's payload.
        uint64_t size = 8 + node.initialPayloadLength;
        for (const sTAGNODE* seg : node.segments) {
            size += seg->initialPayloadLength;
        }
        return size;
    }
    // Other leaves use payloadLength, which CheckNode has already matched against the in-memory
    // payload.
    return 8 + node.payloadLength;
}

bool CheckWritable(const sMP4MOVIE& movie, SensorBoxRule rule, std::string* error) {
    for (const sTAGNODE& top : movie.root.children) {
        // Joined writing reads the block at payload offset 6 and records from offset 34, so a
        // top-level gps0 payload shorter than 34 bytes is refused up front.
        if (top.isType("gps0") && rule == SensorBoxRule::Joined &&
            top.initialPayloadLength < kSensorRecordsOffset) {
            *error = "the sensor box of " + movie.path + " is damaged";
            return false;
        }
    }
    // The root is checked against the whole file size, so any bytes not accounted to a top-level
    // box fail the check.
    return CheckNode(movie.root, movie.fileSize, true, rule, error);
}

bool WriteBox(AtomicOutputFile& out, const sTAGNODE& node, SensorBoxRule rule,
              const std::atomic<bool>* cancel, std::string* error) {
    if (Cancelled(cancel)) {
        *error = "cancelled";
        return false;
    }
    if (node.children.empty()) {
        return WriteLeaf(out, node, rule, cancel, error);
    }
    if (!WriteHeader(out, OutputBoxSize(node, rule), node.type, error)) {
        return false;
    }
    for (const sTAGNODE& child : node.children) {
        if (!WriteBox(out, child, rule, cancel, error)) {
            return false;
        }
    }
    return true;
}

namespace {

// The top-level boxes in the order they are written.
std::vector<const sTAGNODE*> WriteOrder(const sMP4MOVIE& movie, bool deferMdat) {
    std::vector<const sTAGNODE*> order;
    const sTAGNODE* held = nullptr;
    for (const sTAGNODE& top : movie.root.children) {
        // Only the first mdat is held back, and it is written right after the next moov. With
        // ftyp, mdat, moov, free, the order becomes ftyp, moov, mdat, free.
        if (deferMdat && held == nullptr && top.isType("mdat")) {
            held = &top;
            continue;
        }
        order.push_back(&top);
        if (held != nullptr && top.isType("moov")) {
            order.push_back(held);
            held = nullptr;
        }
    }
    if (held != nullptr) {
        order.push_back(held); // no "moov" after it: it stays where it was
    }
    return order;
}

} // namespace

bool WriteTopLevel(AtomicOutputFile& out, const sMP4MOVIE& movie, SensorBoxRule rule,
                   bool deferMdat, const std::atomic<bool>* cancel, std::string* error) {
    for (const sTAGNODE* top : WriteOrder(movie, deferMdat)) {
        if (!WriteBox(out, *top, rule, cancel, error)) {
            return false;
        }
    }
    return true;
}

uint64_t OutputMdatPayloadOffset(const sMP4MOVIE& movie, SensorBoxRule rule, bool deferMdat) {
    uint64_t offset = 0;
    for (const sTAGNODE* top : WriteOrder(movie, deferMdat)) {
        if (top->isType("mdat")) {
            // Skips the 8-byte header to reach the payload; 0 is returned when there is no mdat.
            return offset + 8;
        }
        offset += OutputBoxSize(*top, rule);
    }
    return 0;
}

bool ShiftChunkOffsets(sMP4MOVIE& movie, int64_t delta, std::string* error) {
    if (delta == 0) {
        return true;
    }
    std::vector<sTAGNODE*> stco;
    std::vector<sTAGNODE*> co64;
    CollectNodes(movie.root, "stco", &stco);
    CollectNodes(movie.root, "co64", &co64);
    // Check everything first so that a refusal leaves the tree as it was.
    auto entries = [](const sTAGNODE& n, uint64_t width, uint64_t* count) {
        if (n.payload.size() < 8) {
            return false;
        }
        *count = ReadBE32(n.payload.data() + 4);
        return 8 + *count * width <= n.payload.size();
    };
    for (sTAGNODE* n : stco) {
        uint64_t count = 0;
        if (!entries(*n, 4, &count)) {
            *error = "a chunk offset table is damaged";
            return false;
        }
        for (uint64_t i = 0; i < count; ++i) {
            // Each stco entry plus delta must stay within 0..0xFFFFFFFF because it is written back
            // as 32 bits.
            const int64_t v = static_cast<int64_t>(ReadBE32(n->payload.data() + 8 + 4 * i)) + delta;
            if (v < 0 || v > static_cast<int64_t>(kMaxBox32)) {
                *error = "a chunk offset would pass 4 GiB";
                return false;
            }
        }
    }
    // co64 tables are checked only for their length.
    for (sTAGNODE* n : co64) {
        uint64_t count = 0;
        if (!entries(*n, 8, &count)) {
            *error = "a chunk offset table is damaged";
            return false;
        }
    }
    // All checks passed, so entries are now rewritten in place in the payloads that are written
    // out later.
    for (sTAGNODE* n : stco) {
        const uint64_t count = ReadBE32(n->payload.data() + 4);
        for (uint64_t i = 0; i < count; ++i) {
            uint8_t* p = n->payload.data() + 8 + 4 * i;
            WriteBE32(p, static_cast<uint32_t>(static_cast<int64_t>(ReadBE32(p)) + delta));
        }
    }
    for (sTAGNODE* n : co64) {
        const uint64_t count = ReadBE32(n->payload.data() + 4);
        for (uint64_t i = 0; i < count; ++i) {
            uint8_t* p = n->payload.data() + 8 + 8 * i;
            WriteBE64(p, static_cast<uint64_t>(static_cast<int64_t>(ReadBE64(p)) + delta));
        }
    }
    return true;
}

} // namespace playcore
