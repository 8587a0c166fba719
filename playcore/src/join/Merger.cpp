// Merging the next recording's box tree into the first one's: every table
// and duration the join changes is prepared first, and the first tree is
// only changed once the whole merge is known to fit.
#include "playcore/MultiMovie.h"

#include "BoxTreeWriter.h"
#include "SampleDescription.h"
#include "playcore/ByteOrder.h"

#include <cstring>

namespace playcore {

namespace {

// The largest value a 32-bit size, count or offset field can hold; every joined value written into
// such a field is checked against it.
constexpr uint64_t kMaxU32 = 0xFFFFFFFFull;
constexpr uint64_t kMaxSensorRecords = 65535;
constexpr uint64_t kPage = 4096; // the copy is fastest when source and output agree modulo this

// Returns the first match in the order CollectNodes reports them, or null when the subtree has no
// box of that type.
sTAGNODE* FindFirst(sTAGNODE& from, const char (&type)[5]) {
    std::vector<sTAGNODE*> found;
    CollectNodes(from, type, &found);
    return found.empty() ? nullptr : found.front();
}

// The sample-table boxes of one track.
struct Track {
    sTAGNODE* trak = nullptr;
    sTAGNODE* tkhd = nullptr;
    sTAGNODE* mdhd = nullptr;
    sTAGNODE* hdlr = nullptr;
    sTAGNODE* elst = nullptr;
    sTAGNODE* stsd = nullptr;
    sTAGNODE* stts = nullptr;
    sTAGNODE* ctts = nullptr;
    sTAGNODE* stss = nullptr;
    sTAGNODE* stsz = nullptr;
    sTAGNODE* stsc = nullptr;
    sTAGNODE* stco = nullptr;
    sTAGNODE* co64 = nullptr;
};

// Returns one Track per trak box, in the order CollectNodes finds them; any box a track lacks
// stays null. PrepareTracks pairs the tracks of the two files by this index.
std::vector<Track> TracksOf(sMP4MOVIE& movie) {
    std::vector<sTAGNODE*> traks;
    CollectNodes(movie.root, "trak", &traks);
    std::vector<Track> tracks;
    for (sTAGNODE* t : traks) {
        Track k;
        k.trak = t;
        k.tkhd = FindFirst(*t, "tkhd");
        k.mdhd = FindFirst(*t, "mdhd");
        k.hdlr = FindFirst(*t, "hdlr");
        k.elst = FindFirst(*t, "elst");
        k.stsd = FindFirst(*t, "stsd");
        k.stts = FindFirst(*t, "stts");
        k.ctts = FindFirst(*t, "ctts");
        k.stss = FindFirst(*t, "stss");
        k.stsz = FindFirst(*t, "stsz");
        k.stsc = FindFirst(*t, "stsc");
        k.stco = FindFirst(*t, "stco");
        k.co64 = FindFirst(*t, "co64");
        tracks.push_back(k);
    }
    return tracks;
}

// A full-box table: entry count at payload offset `countAt`, entries of
// `width` bytes from `entriesAt`. Valid only when all entries are in memory.
struct Table {
    // Points into the node's payload. Commit replaces those payloads, so tables must be read, and
    // their entries copied out, before Commit runs.
    const std::vector<uint8_t>* bytes = nullptr;
    uint64_t count = 0;
    uint64_t entriesAt = 0;
    uint64_t width = 0;
    const uint8_t* entry(uint64_t i) const { return bytes->data() + entriesAt + width * i; }
};

// Refuses a node whose payload is not fully in memory or is shorter than the header. It returns
// false when the stated count runs past the payload, although `out` is filled either way. For
// example, an stts with 3 entries of 8 bytes from offset 8 needs 32 bytes.
bool ReadTable(const sTAGNODE* node, uint64_t countAt, uint64_t entriesAt, uint64_t width,
               Table* out) {
    if (node == nullptr || node->payload.size() != node->payloadLength ||
        node->payload.size() < entriesAt) {
        return false;
    }
    out->bytes = &node->payload;
    out->count = ReadBE32(node->payload.data() + countAt);
    out->entriesAt = entriesAt;
    out->width = width;
    return entriesAt + out->count * width <= node->payload.size();
}

// Header of a full box (version and flags), then `count`, then the entries.
std::vector<uint8_t> JoinTables(const Table& a, const Table& b, uint64_t countAt,
                                const std::vector<uint8_t>& extra = {}) {
    // Copies a's header bytes up to the first entry (version and flags, plus the default size for
    // stsz), so the joined box keeps the first file's header.
    std::vector<uint8_t> out(a.bytes->begin(), a.bytes->begin() + static_cast<long>(a.entriesAt));
    out.insert(out.end(), a.entry(0), a.entry(a.count));
    out.insert(out.end(), extra.begin(), extra.end());
    out.insert(out.end(), b.entry(0), b.entry(b.count));
    // Entries in `extra` are counted in units of a's entry width, so `extra` must hold whole
    // entries. The new count overwrites the copied header's count.
    const uint64_t count = a.count + b.count + extra.size() / a.width;
    WriteBE32(out.data() + countAt, static_cast<uint32_t>(count));
    return out;
}

// A duration field of version 0 (32-bit at v0Offset) or 1 (64-bit at
// v1Offset) boxes.
struct DurationField {
    sTAGNODE* node;
    uint64_t v0Offset;
    uint64_t v1Offset;
};

// Reads the version byte first. Version 1 means a 64-bit field at v1; any other version is read as
// a 32-bit field at v0. Fails when the payload is not fully loaded or the field would run past it.
bool ReadDuration(const sTAGNODE* node, uint64_t v0, uint64_t v1, uint8_t* version,
                  uint64_t* value) {
    if (node == nullptr || node->payload.size() != node->payloadLength || node->payload.empty()) {
        return false;
    }
    *version = node->payload[0];
    const uint64_t at = *version == 1 ? v1 : v0;
    const uint64_t width = *version == 1 ? 8 : 4;
    if (at + width > node->payload.size()) {
        return false;
    }
    *value = width == 8 ? ReadBE64(node->payload.data() + at) : ReadBE32(node->payload.data() + at);
    return true;
}

// Unlike ReadDuration, this only needs the 4 bytes of the scale to be present; it does not require
// the whole payload to be loaded.
bool TimeScaleOf(const sTAGNODE* node, uint64_t v0, uint64_t v1, uint32_t* scale) {
    if (node == nullptr || node->payload.size() < 4) {
        return false;
    }
    const uint64_t at = node->payload[0] == 1 ? v1 : v0;
    if (at + 4 > node->payload.size()) {
        return false;
    }
    *scale = ReadBE32(node->payload.data() + at);
    return true;
}

// One edit of the first tree, prepared before anything is changed so that a
// refused merge leaves the tree as it was.
struct PendingPayload {
    sTAGNODE* node;
    std::vector<uint8_t> bytes;
};

struct PendingDuration {
    sTAGNODE* node;
    uint64_t offset;
    uint64_t width;
    uint64_t value;
};

// Run chains the steps with &&, so the first refusal stops the chain. The Prepare steps only fill
// pending_ and durations_; Commit is the only step that writes into the first tree, and it is
// reached only when every step has agreed.
class Merger {
public:
    Merger(sMP4MOVIE& first, sMP4MOVIE& next, std::string* error)
        : f_(first), n_(next), error_(error) {}

    bool Run() {
        return CheckLayout() && PrepareTracks() && PrepareDurations() && PrepareSensor() &&
               Commit();
    }

private:
    // Appends the next file's path to the reason and always returns false, so callers can return
    // it directly.
    bool Refuse(const std::string& why) {
        *error_ = why + " (" + n_.path + ")";
        return false;
    }

    bool CheckLayout() {
        std::vector<sTAGNODE*> fm;
        std::vector<sTAGNODE*> nm;
        CollectNodes(f_.root, "mdat", &fm);
        CollectNodes(n_.root, "mdat", &nm);
        // Chunk offsets can only be moved when each file's media data is one
        // top-level box.
        auto topLevel = [](const sMP4MOVIE& m, const sTAGNODE* node) {
            // Compares addresses, so only a box that is a direct child of the root counts; an mdat
            // nested deeper fails.
            for (const sTAGNODE& top : m.root.children) {
                if (&top == node) {
                    return true;
                }
            }
            return false;
        };
        if (fm.size() != 1 || nm.size() != 1 || !topLevel(f_, fm[0]) || !topLevel(n_, nm[0])) {
            return Refuse("each file must hold exactly one top-level media data box");
        }
        fMdat_ = fm[0];
        nMdat_ = nm[0];
        std::vector<sTAGNODE*> fMoov;
        std::vector<sTAGNODE*> nMoov;
        CollectNodes(f_.root, "moov", &fMoov);
        CollectNodes(n_.root, "moov", &nMoov);
        if (fMoov.size() != 1 || nMoov.size() != 1) {
            return Refuse("each file must hold exactly one movie header");
        }
        fTracks_ = TracksOf(f_);
        nTracks_ = TracksOf(n_);
        if (fTracks_.empty() || fTracks_.size() != nTracks_.size()) {
            return Refuse("the files have a different number of tracks");
        }
        // CheckWritable writes its own reason into error_, so no path is appended to that message.
        if (!CheckWritable(n_, SensorBoxRule::Joined, error_)) {
            return false;
        }
        // The next part starts where the joined data ends, padded so that it
        // sits at the same place within a page as in its own file.
        const uint64_t end = fMdat_->initialPayloadOffset + fMdat_->payloadLength;
        // Worked example: the first payload ends at 10000 (10000 % 4096 = 1808) and the next
        // payload starts at 48. Padding is (48 + 4096 - 1808) % 4096 = 2336, so the next part
        // starts at 12336, which is also 48 within its page.
        padding_ = (nMdat_->initialPayloadOffset + kPage - end % kPage) % kPage;
        const uint64_t joinedMdat = fMdat_->payloadLength + padding_ + nMdat_->initialPayloadLength;
        // The 8 bytes are the box header of a 32-bit-sized mdat; together with the payload, they
        // must still fit the size field.
        if (joinedMdat + 8 > kMaxU32) {
            return Refuse("the joined media data would pass 4 GiB");
        }
        // This is the amount added to each of the next file's chunk offsets. In the example above
        // it is 12336 - 48 = 12288. It is signed because the next file's data may start later in
        // its own file than in the joined one.
        shift_ = static_cast<int64_t>(end + padding_) -
                 static_cast<int64_t>(nMdat_->initialPayloadOffset);
        return true;
    }

    bool PrepareTracks() {
        for (size_t k = 0; k < fTracks_.size(); ++k) {
            // Track numbers in messages start at 1.
            if (!PrepareTrack(fTracks_[k], nTracks_[k], k + 1)) {
                return false;
            }
        }
        return true;
    }

    bool PrepareTrack(const Track& a, const Track& b, size_t number) {
        const std::string which = "track " + std::to_string(number);
        if (a.co64 != nullptr || b.co64 != nullptr) {
            return Refuse(which + " uses 64-bit chunk offsets, which cannot be joined");
        }
        if (a.stsd == nullptr || b.stsd == nullptr ||
            SampleDescriptionKey(a.stsd->payload) != SampleDescriptionKey(b.stsd->payload)) {
            return Refuse(which + " has a different codec or sample description");
        }
        // The four bytes at payload offset 8 are compared, so both tracks must have the same
        // handler type.
        if (a.hdlr == nullptr || b.hdlr == nullptr || a.hdlr->payload.size() < 12 ||
            b.hdlr->payload.size() < 12 ||
            std::memcmp(a.hdlr->payload.data() + 8, b.hdlr->payload.data() + 8, 4) != 0) {
            return Refuse(which + " is of a different kind in the two files");
        }
        uint32_t sa = 0;
        uint32_t sb = 0;
        // The mdhd time scale is at payload offset 12 in version 0 and 20 in version 1.
        if (!TimeScaleOf(a.mdhd, 12, 20, &sa) || !TimeScaleOf(b.mdhd, 12, 20, &sb) || sa != sb) {
            return Refuse(which + " has a different time scale");
        }

        Table stszA;
        Table stszB;
        if (!ReadTable(a.stsz, 8, 12, 4, &stszA) || !ReadTable(b.stsz, 8, 12, 4, &stszB)) {
            return Refuse(which + " has a damaged sample size table");
        }
        // A nonzero size at offset 4 means every sample has that size and the table has no
        // entries; zero means one entry per sample.
        const uint32_t sizeA = ReadBE32(a.stsz->payload.data() + 4);
        const uint32_t sizeB = ReadBE32(b.stsz->payload.data() + 4);
        const uint64_t samplesA = stszA.count;
        const uint64_t samplesB = stszB.count;
        if (samplesA + samplesB > kMaxU32) {
            return Refuse(which + " would hold too many samples");
        }
        // Two per-sample tables are joined by putting their entries one after the other. Two equal
        // nonzero defaults keep a's header and only raise the count. Any other mix is refused.
        if (sizeA == 0 && sizeB == 0) {
            pending_.push_back({a.stsz, JoinTables(stszA, stszB, 8)});
        } else if (sizeA == sizeB) {
            std::vector<uint8_t> bytes = a.stsz->payload;
            WriteBE32(bytes.data() + 8, static_cast<uint32_t>(samplesA + samplesB));
            pending_.push_back({a.stsz, std::move(bytes)});
        } else {
            return Refuse(which + " stores its sample sizes differently");
        }

        Table sttsA;
        Table sttsB;
        if (!ReadTable(a.stts, 4, 8, 8, &sttsA) || !ReadTable(b.stts, 4, 8, 8, &sttsB)) {
            return Refuse(which + " has a damaged time-to-sample table");
        }
        if (sttsB.count == 0) {
            return Refuse(which + " has no time-to-sample entries");
        }
        // Time-to-sample entries hold only durations, not positions, so b's entries are appended
        // unchanged.
        pending_.push_back({a.stts, JoinTables(sttsA, sttsB, 4)});

        if ((a.ctts == nullptr) != (b.ctts == nullptr)) {
            return Refuse(which + " has composition offsets in only one of the files");
        }
        if (a.ctts != nullptr) {
            Table cA;
            Table cB;
            if (!ReadTable(a.ctts, 4, 8, 8, &cA) || !ReadTable(b.ctts, 4, 8, 8, &cB)) {
                return Refuse(which + " has a damaged composition offset table");
            }
            pending_.push_back({a.ctts, JoinTables(cA, cB, 4)});
        }

        // A next file with a sync table is refused when the first file has none. A first file with
        // one and a next file without one is joined by listing every next sample as sync.
        if (a.stss != nullptr || b.stss != nullptr) {
            if (a.stss == nullptr) {
                return Refuse(which + " marks its key frames in only one of the files");
            }
            Table ssA;
            if (!ReadTable(a.stss, 4, 8, 4, &ssA)) {
                return Refuse(which + " has a damaged sync sample table");
            }
            // The first sample of the next file starts its first group of
            // pictures, so it is always entered; the next file's own entries
            // follow, shifted by the samples before them.
            std::vector<uint8_t> extra(4);
            // Sample numbers start at 1, so with 300 samples in the first file, the next file's
            // first sample is number 301.
            WriteBE32(extra.data(), static_cast<uint32_t>(samplesA + 1));
            if (b.stss != nullptr) {
                Table ssB;
                if (!ReadTable(b.stss, 4, 8, 4, &ssB)) {
                    return Refuse(which + " has a damaged sync sample table");
                }
                for (uint64_t i = 0; i < ssB.count; ++i) {
                    uint8_t v[4];
                    WriteBE32(v, static_cast<uint32_t>(ReadBE32(ssB.entry(i)) + samplesA));
                    extra.insert(extra.end(), v, v + 4);
                }
            } else {
                // Every sample of the next file is a sync sample.
                for (uint64_t i = 2; i <= samplesB; ++i) {
                    uint8_t v[4];
                    WriteBE32(v, static_cast<uint32_t>(samplesA + i));
                    extra.insert(extra.end(), v, v + 4);
                }
            }
            // A copy with no entries, so JoinTables takes a's entries followed only by the
            // prepared `extra`.
            Table none = ssA;
            none.count = 0;
            pending_.push_back({a.stss, JoinTables(ssA, none, 4, extra)});
        }

        Table scA;
        Table scB;
        Table coA;
        Table coB;
        if (!ReadTable(a.stsc, 4, 8, 12, &scA) || !ReadTable(b.stsc, 4, 8, 12, &scB)) {
            return Refuse(which + " has a damaged sample-to-chunk table");
        }
        if (!ReadTable(a.stco, 4, 8, 4, &coA) || !ReadTable(b.stco, 4, 8, 4, &coB)) {
            return Refuse(which + " has a damaged chunk offset table");
        }
        // The next file's chunks are numbered after all of the first file's.
        std::vector<uint8_t> sc;
        for (uint64_t i = 0; i < scB.count; ++i) {
            const uint8_t* e = scB.entry(i);
            // Example: if the first file has 50 chunks, an entry that starts at chunk 1 in the
            // next file starts at chunk 51 in the joined table.
            const uint64_t firstChunk = ReadBE32(e) + coA.count;
            if (firstChunk > kMaxU32) {
                return Refuse(which + " would hold too many chunks");
            }
            uint8_t v[12];
            WriteBE32(v, static_cast<uint32_t>(firstChunk));
            // Samples per chunk and the sample description index are copied unchanged.
            std::memcpy(v + 4, e + 4, 8);
            sc.insert(sc.end(), v, v + 12);
        }
        Table noneSc = scA;
        noneSc.count = 0;
        pending_.push_back({a.stsc, JoinTables(scA, noneSc, 4, sc)});

        std::vector<uint8_t> co;
        for (uint64_t i = 0; i < coB.count; ++i) {
            // Moves each of the next file's offsets by shift_ so that they point into the joined
            // media data.
            const int64_t v = static_cast<int64_t>(ReadBE32(coB.entry(i))) + shift_;
            if (v < 0 || v > static_cast<int64_t>(kMaxU32)) {
                return Refuse("a joined chunk offset would pass 4 GiB");
            }
            uint8_t b4[4];
            WriteBE32(b4, static_cast<uint32_t>(v));
            co.insert(co.end(), b4, b4 + 4);
        }
        Table noneCo = coA;
        noneCo.count = 0;
        pending_.push_back({a.stco, JoinTables(coA, noneCo, 4, co)});

        // Duration offsets: tkhd at 20 (version 0) or 28 (version 1); mdhd at 16 or 24.
        return AddDuration(a.tkhd, b.tkhd, 20, 28, which + " header") &&
               AddDuration(a.mdhd, b.mdhd, 16, 24, which + " media header") &&
               AddEditDuration(a.elst, b.elst, which);
    }

    // The sum is written into a's box at a's own version width and offset; b's version only
    // affects how b is read. For example, 32-bit durations of 4000000000 and 400000000 are
    // refused, while `sum < da` catches a wrap of a 64-bit sum.
    bool AddDuration(sTAGNODE* a, sTAGNODE* b, uint64_t v0, uint64_t v1, const std::string& what) {
        uint8_t va = 0;
        uint8_t vb = 0;
        uint64_t da = 0;
        uint64_t db = 0;
        if (!ReadDuration(a, v0, v1, &va, &da) || !ReadDuration(b, v0, v1, &vb, &db)) {
            return Refuse("the " + what + " is damaged");
        }
        const uint64_t width = va == 1 ? 8 : 4;
        const uint64_t sum = da + db;
        if (sum < da || (width == 4 && sum > kMaxU32)) {
            return Refuse("the joined duration does not fit the " + what);
        }
        durations_.push_back({a, va == 1 ? v1 : v0, width, sum});
        return true;
    }

    // The first edit's duration; files without edit lists have none to add.
    bool AddEditDuration(sTAGNODE* a, sTAGNODE* b, const std::string& which) {
        if (a == nullptr || b == nullptr) {
            return true;
        }
        // Edit lists that are too short, or that hold no entries (entry count at offset 4), are
        // left as they are. The first entry's duration is read at offset 8 for both versions.
        if (a->payload.size() < 16 || b->payload.size() < 16 ||
            ReadBE32(a->payload.data() + 4) == 0 || ReadBE32(b->payload.data() + 4) == 0) {
            return true;
        }
        return AddDuration(a, b, 8, 8, which + " edit list");
    }

    bool PrepareDurations() {
        sTAGNODE* a = f_.lists.mvhd.empty() ? nullptr : f_.lists.mvhd.front();
        sTAGNODE* b = n_.lists.mvhd.empty() ? nullptr : n_.lists.mvhd.front();
        uint32_t sa = 0;
        uint32_t sb = 0;
        // The movie headers use the same time-scale offsets as mdhd.
        if (!TimeScaleOf(a, 12, 20, &sa) || !TimeScaleOf(b, 12, 20, &sb) || sa != sb) {
            return Refuse("the movie headers have different time scales");
        }
        return AddDuration(a, b, 16, 24, "movie header");
    }

    bool PrepareSensor() {
        if (f_.lists.gps0.empty() || n_.lists.gps0.empty()) {
            return true; // only the first file's records, as far as there are any
        }
        fGps_ = f_.lists.gps0.front();
        nGps_ = n_.lists.gps0.front();
        // A nonzero joined count means the first tree has already taken in earlier recordings, so
        // that total is used instead of counting its records again.
        const uint64_t own = fGps_->sensorJoinedCount != 0
                                 ? fGps_->sensorJoinedCount
                                 : AvailableSensorRecords(*fGps_, f_.fileSize);
        joinedCount_ = own + AvailableSensorRecords(*nGps_, n_.fileSize);
        // When the first file has no sensor box, the next file's box is ignored; when only the
        // next file lacks one, the first file's records stay as they are.
        if (joinedCount_ > kMaxSensorRecords) {
            return Refuse("the joined sensor records would pass 65535");
        }
        return true;
    }

    bool Commit() {
        for (PendingPayload& p : pending_) {
            // Each replaced payload's length fields are set to its new size, so the tree describes
            // the payload now held in memory.
            p.node->payload = std::move(p.bytes);
            p.node->payloadLength = p.node->payload.size();
            p.node->copiedLength = p.node->payload.size();
        }
        for (const PendingDuration& d : durations_) {
            uint8_t* at = d.node->payload.data() + d.offset;
            if (d.width == 8) {
                WriteBE64(at, d.value);
            } else {
                WriteBE32(at, static_cast<uint32_t>(d.value));
            }
        }
        // Pads segmentPadding with zeros up to the current segment count, so that the padding
        // pushed next lines up with the segment it belongs to.
        fMdat_->segmentPadding.resize(fMdat_->segments.size(), 0);
        fMdat_->payloadLength += padding_ + nMdat_->initialPayloadLength;
        // Stores a pointer into the next movie's tree, so that tree must outlive the first one.
        fMdat_->segments.push_back(nMdat_);
        fMdat_->segmentPadding.push_back(padding_);
        if (fGps_ != nullptr) {
            fGps_->sensorJoinedCount = joinedCount_;
            fGps_->payloadLength = 40 + 79 * joinedCount_;
            fGps_->segments.push_back(nGps_);
        }
        return true;
    }

    sMP4MOVIE& f_;
    sMP4MOVIE& n_;
    std::string* error_;
    sTAGNODE* fMdat_ = nullptr;
    sTAGNODE* nMdat_ = nullptr;
    sTAGNODE* fGps_ = nullptr;
    sTAGNODE* nGps_ = nullptr;
    uint64_t joinedCount_ = 0;
    int64_t shift_ = 0;
    uint64_t padding_ = 0;
    std::vector<Track> fTracks_;
    std::vector<Track> nTracks_;
    std::vector<PendingPayload> pending_;
    std::vector<PendingDuration> durations_;
};

} // namespace

// `error` may be null. On any refusal, the first tree is left as it was, because only Commit
// changes it.
bool MergeMovie(sMP4MOVIE& first, sMP4MOVIE& next, std::string* error) {
    std::string why;
    Merger merger(first, next, &why);
    if (!merger.Run()) {
        if (error != nullptr) {
            *error = why;
        }
        return false;
    }
    return true;
}

} // namespace playcore
