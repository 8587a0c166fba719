/*
 * Reads one track's ISO base media sample tables into per-sample vectors of a SampleTable, and
 * builds new table payloads for a contiguous run [first, last] of those samples. FindTrackBoxes
 * runs first and records which boxes exist. ReadSampleTable then fills the table in order: sizes
 * first, because count() is the size list's length, then times, composition offsets and sync
 * flags, then checks of the dependency and group tables, the edit, and the chunk offsets last.
 * CutChunks groups the run by source chunk, and the caller sets each outputOffset before MakeStco.
 * Each Make and Cut function returns a payload that begins with a full-box version and flags
 * header.
 */
#include "SampleTables.h"

#include "playcore/ByteOrder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace playcore {

namespace {

constexpr uint64_t kFullBoxHeader = 4; // version and flags
// More samples than any recording holds (an hour at 60 frames a second and
// its sound is under 600 000), and a bound on what damaged tables can make
// the reader allocate.
constexpr uint64_t kMaxSamples = 1ull << 24;
// Largest number of samples a negative roll distance may ask for; larger distances give a pre-roll
// of 0.
constexpr int kMaxPreRoll = 8;
// ReadEdit reads an edit with this media time as a delay, and MakeElst writes it for a leading
// delay.
constexpr int64_t kNoMediaTime = -1; // media time of an empty edit

// Returns the first direct child of the given type, or null. A null parent also gives null, so
// lookups can chain through absent boxes, as in FindChild(FindChild(mdia, "minf"), "stbl").
sTAGNODE* FindChild(sTAGNODE* parent, const char (&type)[5]) {
    if (parent == nullptr) {
        return nullptr;
    }
    for (sTAGNODE& c : parent->children) {
        if (c.isType(type)) {
            return &c;
        }
    }
    return nullptr;
}

// A full box's entries: `count` at payload offset `countAt`, entries of
// `width` bytes from `firstAt`, all inside the payload.
struct Entries {
    const uint8_t* data = nullptr;
    uint64_t count = 0;
    uint64_t width = 0;
    // No bounds check here; ReadEntries has already ensured that count × width bytes fit after
    // data.
    const uint8_t* at(uint64_t i) const { return data + width * i; }
};

// Fails for an absent node, a payload not fully loaded (size differs from payloadLength), entries
// starting past the payload, or a count field that overlaps the first entry.
bool ReadEntries(const sTAGNODE* node, uint64_t countAt, uint64_t firstAt, uint64_t width,
                 Entries* out) {
    if (node == nullptr || node->payload.size() != node->payloadLength ||
        node->payload.size() < firstAt || countAt + 4 > firstAt) {
        return false;
    }
    out->data = node->payload.data() + firstAt;
    out->count = ReadBE32(node->payload.data() + countAt);
    out->width = width;
    // Divides rather than multiplies, so a huge count cannot overflow. For example, a 100-byte
    // payload with entries from offset 8 and a width of 12 holds at most 92 / 12 = 7 entries.
    return out->count <= (node->payload.size() - firstAt) / width;
}

// Absent or empty boxes read as version 0.
uint8_t VersionOf(const sTAGNODE* node) {
    return node != nullptr && !node->payload.empty() ? node->payload[0] : 0;
}

// Builds 8 bytes: the version, three zero flag bytes and a big-endian count. It reserves room for
// the entries so later appends need not reallocate.
std::vector<uint8_t> FullBox(uint8_t version, uint32_t count, size_t entryBytes) {
    std::vector<uint8_t> out(kFullBoxHeader + 4, 0);
    out[0] = version;
    WriteBE32(out.data() + kFullBoxHeader, count);
    out.reserve(out.size() + entryBytes);
    return out;
}

void Append32(std::vector<uint8_t>& out, uint32_t v) {
    const size_t at = out.size();
    out.resize(at + 4);
    WriteBE32(out.data() + at, v);
}

void Append64(std::vector<uint8_t>& out, uint64_t v) {
    const size_t at = out.size();
    out.resize(at + 8);
    WriteBE64(out.data() + at, v);
}

// Run-length table of (count, value) pairs over values[first..last].
template <typename T, typename Out>
std::vector<uint8_t> RunLength(uint8_t version, size_t first, size_t last, T value, Out write) {
    // Merges equal neighbouring values. For example, durations 512, 512, 512, 1024 become (3, 512)
    // and (1, 1024). When first > last the loop is skipped, giving a table with a count of 0.
    std::vector<std::pair<uint32_t, int64_t>> runs;
    for (size_t i = first; i <= last; ++i) {
        const int64_t v = value(i);
        if (!runs.empty() && runs.back().second == v) {
            ++runs.back().first;
        } else {
            runs.push_back({1, v});
        }
    }
    // Each entry is a 4-byte count followed by whatever `write` appends for its value.
    std::vector<uint8_t> out =
        FullBox(version, static_cast<uint32_t>(runs.size()), 8 * runs.size());
    for (const auto& [count, v] : runs) {
        Append32(out, count);
        write(out, v);
    }
    return out;
}

// Without an edit list, editDelay and editMediaTime stay 0. Otherwise it accepts an optional
// leading empty edit, whose duration becomes editDelay in media ticks, and then at most one media
// edit, whose start becomes editMediaTime. The media edit's duration is not kept.
bool ReadEdit(const TrackBoxes& b, uint32_t movieTimescale, SampleTable* t, std::string* error) {
    if (b.elst == nullptr) {
        return true;
    }
    const uint8_t version = VersionOf(b.elst);
    // A version 1 entry has a 64-bit duration, a 64-bit media time and a 32-bit rate (20 bytes);
    // version 0 uses 32 bits for each (12 bytes).
    const uint64_t width = version == 1 ? 20 : 12;
    Entries e;
    if (!ReadEntries(b.elst, 4, 8, width, &e)) {
        *error = "a damaged edit list";
        return false;
    }
    auto mediaTime = [&](uint64_t i) {
        return version == 1 ? static_cast<int64_t>(ReadBE64(e.at(i) + 8))
                            : int64_t{static_cast<int32_t>(ReadBE32(e.at(i) + 4))};
    };
    auto duration = [&](uint64_t i) {
        return version == 1 ? ReadBE64(e.at(i)) : uint64_t{ReadBE32(e.at(i))};
    };
    auto rateIsOne = [&](uint64_t i) {
        // 0x10000 is a rate of 1.0 in 16.16 fixed point.
        return ReadBE32(e.at(i) + (version == 1 ? 16 : 8)) == 0x10000;
    };
    uint64_t k = 0;
    if (k < e.count && mediaTime(k) == kNoMediaTime) {
        // A movie time scale of 0 would make Rescale return 0, so it is refused instead; so are
        // empty edits longer than 2^40 movie ticks.
        if (movieTimescale == 0 || duration(k) > (1ull << 40)) {
            *error = "a damaged edit list";
            return false;
        }
        // Worked example: 600 ticks at a movie time scale of 600 is one second, which at a media
        // time scale of 48000 gives an editDelay of 48000.
        t->editDelay = Rescale(static_cast<int64_t>(duration(k)), movieTimescale, t->timescale);
        ++k;
    }
    if (k < e.count) {
        // The media edit must start at a media time of 0 or later, play at rate 1 and be the last
        // entry. A second media edit, or an empty edit after it, fails. A list holding only an
        // empty edit passes with editMediaTime 0.
        if (mediaTime(k) < 0 || !rateIsOne(k) || k + 1 != e.count) {
            *error = "an edit list that a clip cannot follow (more than one edit, or a rate other "
                     "than 1)";
            return false;
        }
        t->editMediaTime = mediaTime(k);
    }
    return true;
}

// Entry count of a sample-to-group table: after the grouping type, and in
// version 1 after its parameter too.
uint64_t SampleGroupCountAt(const sTAGNODE& sbgp) {
    // The payload holds version and flags (4 bytes), the grouping type (4) and, in version 1, its
    // parameter (4); entries start 4 bytes after the count.
    return VersionOf(&sbgp) == 1 ? 12 : 8;
}

// Pre-roll from a "roll" sample group whose distance is negative (sound that
// needs the frames before the first one it plays, as AAC does).
int PreRollOf(const sTAGNODE* sgpd) {
    // Takes only a version 1 "roll" group. The payload holds header 4, type 4, default length 4
    // and entry count 4, so 16 bytes come before the entries. Only the first entry's distance is
    // used. For example, -2 gives a pre-roll of 2, while -9 or any distance of 0 or more gives 0.
    if (sgpd == nullptr || sgpd->payload.size() < 20 ||
        std::memcmp(sgpd->payload.data() + 4, "roll", 4) != 0 || sgpd->payload[0] != 1) {
        return 0;
    }
    const uint8_t* p = sgpd->payload.data();
    const uint32_t defaultLength = ReadBE32(p + 8);
    const uint32_t entries = ReadBE32(p + 12);
    // With a default length of 0, each entry carries its own 4-byte length, so the first distance
    // sits at 20 rather than 16.
    const uint64_t at = defaultLength == 0 ? 20 : 16; // a length field before each entry
    if (entries == 0 || at + 2 > sgpd->payload.size()) {
        return 0;
    }
    const int16_t distance = static_cast<int16_t>(ReadBE16(p + at));
    return distance < 0 && -distance <= kMaxPreRoll ? -distance : 0;
}

// Needs t->size already filled. Each sample-to-chunk entry covers 1-based chunks from firstChunk
// to the next entry's first chunk minus one. Inside a chunk, samples lie back to back: with a
// chunk offset of 1000 and sizes 10 and 20, the offsets are 1000 and 1010.
bool ReadChunks(const TrackBoxes& b, uint64_t fileSize, SampleTable* t, std::string* error) {
    Entries sc;
    if (!ReadEntries(b.stsc, 4, 8, 12, &sc)) {
        *error = "a damaged sample-to-chunk table";
        return false;
    }
    const bool wide = b.co64 != nullptr;
    Entries co;
    if (!ReadEntries(wide ? b.co64 : b.stco, 4, 8, wide ? 8 : 4, &co)) {
        *error = "a damaged chunk offset table";
        return false;
    }
    const size_t n = t->count();
    t->offset.resize(n);
    t->chunk.resize(n);
    // A chunk that no entry reaches keeps description 1.
    t->chunkDescription.assign(co.count, 1);
    size_t sample = 0;
    for (uint64_t e = 0; e < sc.count && sample < n; ++e) {
        const uint64_t firstChunk = ReadBE32(sc.at(e));
        const uint64_t perChunk = ReadBE32(sc.at(e) + 4);
        const uint32_t description = ReadBE32(sc.at(e) + 8);
        // The last entry runs through the final chunk.
        const uint64_t nextFirst = e + 1 < sc.count ? ReadBE32(sc.at(e + 1)) : co.count + 1;
        // First chunks must be 1-based and strictly rising and must not pass the chunk count. A
        // perChunk of 0 would never advance `sample`, so it is refused.
        if (firstChunk == 0 || nextFirst <= firstChunk || nextFirst > co.count + 1 ||
            perChunk == 0) {
            *error = "a damaged sample-to-chunk table";
            return false;
        }
        for (uint64_t c = firstChunk - 1; c + 1 < nextFirst && sample < n; ++c) {
            uint64_t at = wide ? ReadBE64(co.at(c)) : ReadBE32(co.at(c));
            t->chunkDescription[c] = description;
            for (uint64_t k = 0; k < perChunk && sample < n; ++k, ++sample) {
                const uint64_t size = t->size[sample];
                // `at > fileSize` is tested first so that `fileSize - at` cannot wrap; comparing
                // against the remainder avoids overflowing `at + size`.
                if (at > fileSize || size > fileSize - at) {
                    *error = "a sample that lies past the end of the file";
                    return false;
                }
                t->offset[sample] = at;
                t->chunk[sample] = static_cast<uint32_t>(c);
                at += size;
            }
        }
    }
    // Chunk room left over after n samples is tolerated, because the loops stop at n; too little
    // room is not.
    if (sample != n) {
        *error = "chunk tables that hold fewer samples than the sample size table";
        return false;
    }
    return true;
}

} // namespace

// Rounds half away from zero, symmetrically for negative values, and gives 0 when `from` is 0.
// Examples: Rescale(1001, 30000, 90000) = 3003; Rescale(1, 3, 2) = (2 + 1) / 3 = 1; Rescale(-1, 3,
// 2) = -1.
int64_t Rescale(int64_t value, uint64_t from, uint64_t to) {
    if (from == 0) {
        return 0;
    }
    __extension__ using Wide = __int128; // value × to needs up to 96 bits
    const Wide v = static_cast<Wide>(value) * to;
    const Wide half = from / 2;
    return static_cast<int64_t>(v >= 0 ? (v + half) / from : -((-v + half) / from));
}

// Only stbl is required; missing tkhd, edts, mdhd or hdlr stay null. Every child of stbl must be a
// known type, and `out` is written only on success.
bool FindTrackBoxes(sTAGNODE& trak, TrackBoxes* out, std::string* error) {
    TrackBoxes b;
    b.trak = &trak;
    b.tkhd = FindChild(&trak, "tkhd");
    b.edts = FindChild(&trak, "edts");
    b.elst = FindChild(b.edts, "elst");
    sTAGNODE* mdia = FindChild(&trak, "mdia");
    b.mdhd = FindChild(mdia, "mdhd");
    b.hdlr = FindChild(mdia, "hdlr");
    b.stbl = FindChild(FindChild(mdia, "minf"), "stbl");
    if (b.stbl == nullptr) {
        *error = "a track without sample tables";
        return false;
    }
    for (sTAGNODE& c : b.stbl->children) {
        const std::string_view type = c.typeName();
        // Maps a table's type name to the TrackBoxes field that receives it; null for other types.
        sTAGNODE** table = type == "stts"   ? &b.stts
                           : type == "ctts" ? &b.ctts
                           : type == "stss" ? &b.stss
                           : type == "stsz" ? &b.stsz
                           : type == "stsc" ? &b.stsc
                           : type == "stco" ? &b.stco
                           : type == "co64" ? &b.co64
                           : type == "sdtp" ? &b.sdtp
                                            : nullptr;
        if (table != nullptr) {
            // Which of two tables a reader takes is not defined.
            if (*table != nullptr || (type == "co64" && b.stco != nullptr) ||
                (type == "stco" && b.co64 != nullptr)) {
                *error = "two \"" + std::string(type) + "\" tables";
                return false;
            }
            *table = &c;
        } else if (type == "sgpd") {
            // Only the first sample group description of grouping type "roll" is kept; other
            // descriptions are accepted but not stored.
            if (b.sgpd == nullptr && c.payload.size() >= 8 &&
                std::memcmp(c.payload.data() + 4, "roll", 4) == 0) {
                b.sgpd = &c;
            }
        } else if (type == "sbgp") {
            // Every sample-to-group table is kept, checked in ReadSampleTable and cut by CutSbgp.
            b.sbgp.push_back(&c);
        } else if (type == "cslg") {
            b.cslg.push_back(&c);
        } else if (type != "stsd") {
            *error = "a sample table box that a clip cannot cut (\"" + std::string(type) + "\")";
            return false;
        }
    }
    *out = b;
    return true;
}

// The order of steps matters. Sizes must be read first, since count() is their number; the edit
// needs t->timescale; ReadChunks needs the sizes.
bool ReadSampleTable(const TrackBoxes& b, uint32_t movieTimescale, uint64_t fileSize,
                     SampleTable* t, std::string* error) {
    if (b.hdlr != nullptr && b.hdlr->payload.size() >= 12) {
        // The handler type sits at payload offset 8, after version and flags and a 4-byte field.
        // With a short hdlr, `handler` keeps its prior value; only 4 bytes are copied, so the
        // fifth byte stays as it was.
        std::memcpy(t->handler, b.hdlr->payload.data() + 8, 4);
    }
    if (b.mdhd == nullptr || b.mdhd->payload.size() < 24) {
        *error = "a track without a media header";
        return false;
    }
    // mdhd version 1 has 64-bit creation and modification times, which moves the time scale from
    // offset 12 to 20. The 24-byte check covers both.
    t->timescale = ReadBE32(b.mdhd->payload.data() + (VersionOf(b.mdhd) == 1 ? 20 : 12));
    if (t->timescale == 0) {
        *error = "a track with a time scale of 0";
        return false;
    }
    if (b.stsz == nullptr || b.stsz->payload.size() != b.stsz->payloadLength ||
        b.stsz->payload.size() < 12) {
        *error = "a damaged sample size table";
        return false;
    }
    const uint8_t* sz = b.stsz->payload.data();
    // The stsz payload holds version and flags, a common sample size and a count, followed by
    // per-sample sizes only when the common size is 0.
    t->constantSize = ReadBE32(sz + 4);
    const uint64_t n = ReadBE32(sz + 8);
    // The sample count may exceed neither fileSize + 65536 nor kMaxSamples; a 1000-byte file, for
    // example, allows at most 66536 samples.
    const uint64_t bound = fileSize + 65536 < kMaxSamples ? fileSize + 65536 : kMaxSamples;
    // Listed sizes need 4 payload bytes per sample.
    if (n > bound || (t->constantSize == 0 && n > (b.stsz->payload.size() - 12) / 4)) {
        *error = "a damaged sample size table";
        return false;
    }
    t->size.resize(n);
    for (uint64_t i = 0; i < n; ++i) {
        t->size[i] = t->constantSize != 0 ? t->constantSize : ReadBE32(sz + 12 + 4 * i);
    }

    Entries ts;
    if (!ReadEntries(b.stts, 4, 8, 8, &ts)) {
        *error = "a damaged time-to-sample table";
        return false;
    }
    t->dts.reserve(n);
    t->duration.reserve(n);
    int64_t now = 0;
    // Expands each (count, delta) pair into decode times starting at 0. For example, (2, 512) and
    // (1, 1024) give dts 0, 512, 1024 and durations 512, 512, 1024. Entries past n samples are
    // ignored.
    for (uint64_t e = 0; e < ts.count && t->dts.size() < n; ++e) {
        const uint32_t count = ReadBE32(ts.at(e));
        const uint32_t delta = ReadBE32(ts.at(e) + 4);
        for (uint32_t k = 0; k < count && t->dts.size() < n; ++k) {
            t->dts.push_back(now);
            t->duration.push_back(delta);
            now += delta;
        }
    }
    if (t->dts.size() != n) {
        *error = "a time-to-sample table that times fewer samples than there are";
        return false;
    }

    if (b.ctts != nullptr) {
        Entries ct;
        if (!ReadEntries(b.ctts, 4, 8, 8, &ct)) {
            *error = "a damaged composition offset table";
            return false;
        }
        // Recorded so that MakeCtts writes the same version.
        t->signedCto = VersionOf(b.ctts) == 1;
        t->cto.reserve(n);
        for (uint64_t e = 0; e < ct.count && t->cto.size() < n; ++e) {
            const uint32_t count = ReadBE32(ct.at(e));
            // Read as signed in both versions, as players do: writers put
            // negative offsets into version 0 boxes too.
            const int64_t offset = static_cast<int32_t>(ReadBE32(ct.at(e) + 4));
            for (uint32_t k = 0; k < count && t->cto.size() < n; ++k) {
                t->cto.push_back(offset);
            }
        }
        if (t->cto.size() != n) {
            *error = "a composition offset table shorter than the track";
            return false;
        }
    }

    if (b.stss != nullptr) {
        Entries ss;
        if (!ReadEntries(b.stss, 4, 8, 4, &ss)) {
            *error = "a damaged sync sample table";
            return false;
        }
        // Sync numbers are 1-based; a 0 or a number above n is skipped rather than failing.
        // Without stss, `sync` stays empty and IsSync treats every sample as sync.
        t->sync.assign(n, 0);
        for (uint64_t e = 0; e < ss.count; ++e) {
            const uint64_t s = ReadBE32(ss.at(e));
            if (s >= 1 && s <= n) {
                t->sync[s - 1] = 1;
            }
        }
    }
    // sdtp holds one byte per sample after the header, so its payload must be exactly 4 + n bytes;
    // CutSdtp copies on this basis.
    if (b.sdtp != nullptr && b.sdtp->payload.size() != kFullBoxHeader + n) {
        *error = "a sample dependency table of another length than the track";
        return false;
    }
    // Checked only here; CutSbgp rereads these tables without checking the result.
    for (const sTAGNODE* g : b.sbgp) {
        Entries groups;
        if (!ReadEntries(g, SampleGroupCountAt(*g), SampleGroupCountAt(*g) + 4, 8, &groups)) {
            *error = "a damaged sample group table";
            return false;
        }
    }
    if (!ReadEdit(b, movieTimescale, t, error)) {
        return false;
    }
    t->preRoll = PreRollOf(b.sgpd);
    return ReadChunks(b, fileSize, t, error);
}

// A new chunk starts at the run's first sample and wherever the source chunk number changes, so a
// source chunk cut at either end becomes a shorter chunk. For example, samples at 1000 (10 bytes),
// 1010 (20) and 1030 (5), cut from the second sample, give sourceOffset 1010 and length 25. The
// `chunks.empty()` test keeps `i - 1` from being read at i = first, and outputOffset is left 0.
std::vector<ChunkCut> CutChunks(const SampleTable& t, size_t first, size_t last) {
    std::vector<ChunkCut> chunks;
    for (size_t i = first; i <= last && i < t.count(); ++i) {
        if (chunks.empty() || t.chunk[i] != t.chunk[i - 1]) {
            ChunkCut c;
            c.sourceOffset = t.offset[i];
            c.description = t.chunkDescription[t.chunk[i]];
            chunks.push_back(c);
        }
        ChunkCut& c = chunks.back();
        c.length = t.offset[i] + t.size[i] - c.sourceOffset;
        ++c.samples;
    }
    return chunks;
}

std::vector<uint8_t> MakeStts(const SampleTable& t, size_t first, size_t last) {
    return RunLength(
        0, first, last, [&](size_t i) { return int64_t{t.duration[i]}; },
        [](std::vector<uint8_t>& out, int64_t v) { Append32(out, static_cast<uint32_t>(v)); });
}

// Written as 32-bit two's complement in both versions; only the version byte follows the source.
std::vector<uint8_t> MakeCtts(const SampleTable& t, size_t first, size_t last) {
    return RunLength(
        t.signedCto ? 1 : 0, first, last, [&](size_t i) { return t.cto[i]; },
        [](std::vector<uint8_t>& out, int64_t v) { Append32(out, static_cast<uint32_t>(v)); });
}

// Indexes `sync`, so it applies only to tracks that had stss. Numbers restart at 1 for `first`:
// with first = 100, sync samples 100 and 130 become 1 and 31.
std::vector<uint8_t> MakeStss(const SampleTable& t, size_t first, size_t last) {
    std::vector<uint32_t> numbers;
    for (size_t i = first; i <= last; ++i) {
        if (t.sync[i] != 0) {
            numbers.push_back(static_cast<uint32_t>(i - first + 1));
        }
    }
    std::vector<uint8_t> out =
        FullBox(0, static_cast<uint32_t>(numbers.size()), 4 * numbers.size());
    for (uint32_t v : numbers) {
        Append32(out, v);
    }
    return out;
}

// Keeps the source's common size, and lists per-sample sizes only when that size is 0.
std::vector<uint8_t> MakeStsz(const SampleTable& t, size_t first, size_t last) {
    const uint32_t count = static_cast<uint32_t>(last + 1 - first);
    std::vector<uint8_t> out(12, 0);
    WriteBE32(out.data() + 4, t.constantSize);
    WriteBE32(out.data() + 8, count);
    if (t.constantSize == 0) {
        out.reserve(12 + 4 * size_t{count});
        for (size_t i = first; i <= last; ++i) {
            Append32(out, t.size[i]);
        }
    }
    return out;
}

// Writes one entry for each chunk whose sample count or description differs from the previous
// chunk, with 1-based chunk numbers. For example, chunks of 10, 10, 10 and 4 samples with one
// description give (1, 10, d) and (4, 4, d).
std::vector<uint8_t> MakeStsc(const std::vector<ChunkCut>& chunks) {
    std::vector<uint8_t> body;
    uint32_t entries = 0;
    for (size_t c = 0; c < chunks.size(); ++c) {
        if (c > 0 && chunks[c].samples == chunks[c - 1].samples &&
            chunks[c].description == chunks[c - 1].description) {
            continue;
        }
        Append32(body, static_cast<uint32_t>(c + 1));
        Append32(body, chunks[c].samples);
        Append32(body, chunks[c].description);
        ++entries;
    }
    std::vector<uint8_t> out = FullBox(0, entries, body.size());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Writes each chunk's outputOffset as 32 bits, so the caller must set the offsets first.
std::vector<uint8_t> MakeStco(const std::vector<ChunkCut>& chunks) {
    std::vector<uint8_t> out = FullBox(0, static_cast<uint32_t>(chunks.size()), 4 * chunks.size());
    for (const ChunkCut& c : chunks) {
        Append32(out, static_cast<uint32_t>(c.outputOffset));
    }
    return out;
}

// GCC 12 at -O1 (the sanitizer builds) cannot see that a vector sized
// above zero has data, and warns of a null write through it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
std::vector<uint8_t> CutSdtp(const sTAGNODE& sdtp, size_t first, size_t last) {
    // Copies the version and flags, then one byte per sample of [first, last]. When first > last,
    // only the header remains.
    const size_t samples = first <= last ? last + 1 - first : 0;
    std::vector<uint8_t> out(kFullBoxHeader + samples);
    std::copy_n(sdtp.payload.begin(), kFullBoxHeader, out.begin());
    std::copy_n(sdtp.payload.begin() + static_cast<long>(kFullBoxHeader + first), samples,
                out.begin() + kFullBoxHeader);
    return out;
}
#pragma GCC diagnostic pop

// Copies the header up to the count, then clips each (count, group index) run to [first, last],
// dropping runs outside it. For example, runs (5, 1) and (5, 2) with first = 3 and last = 6 become
// (2, 1) and (2, 2). Neighbouring runs are not merged.
std::vector<uint8_t> CutSbgp(const sTAGNODE& sbgp, size_t first, size_t last) {
    const uint64_t countAt = SampleGroupCountAt(sbgp);
    Entries e;
    ReadEntries(&sbgp, countAt, countAt + 4, 8, &e); // checked when the table was read
    std::vector<uint8_t> out(sbgp.payload.begin(),
                             sbgp.payload.begin() + static_cast<long>(countAt));
    std::vector<uint8_t> body;
    uint32_t entries = 0;
    uint64_t start = 0; // first sample of the run
    for (uint64_t k = 0; k < e.count; ++k) {
        const uint64_t count = ReadBE32(e.at(k));
        const uint64_t from = start > first ? start : first;
        const uint64_t to = start + count < last + 1 ? start + count : last + 1;
        if (from < to) {
            Append32(body, static_cast<uint32_t>(to - from));
            Append32(body, ReadBE32(e.at(k) + 4));
            ++entries;
        }
        start += count;
    }
    Append32(out, entries);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Uses version 1 when any value needs more than 32 bits, or when mediaTime exceeds INT32_MAX. A
// delay adds a leading empty edit, giving two entries. For example, delay 0, duration 600 and
// mediaTime 1024 give version 0 with one 12-byte entry.
std::vector<uint8_t> MakeElst(uint64_t delay, uint64_t duration, int64_t mediaTime) {
    const bool wide = delay > 0xFFFFFFFFull || duration > 0xFFFFFFFFull || mediaTime > INT32_MAX;
    const uint32_t entries = delay > 0 ? 2 : 1;
    std::vector<uint8_t> out = FullBox(wide ? 1 : 0, entries, (wide ? 20 : 12) * entries);
    auto edit = [&](uint64_t d, int64_t m) {
        if (wide) {
            Append64(out, d);
            Append64(out, static_cast<uint64_t>(m));
        } else {
            Append32(out, static_cast<uint32_t>(d));
            Append32(out, static_cast<uint32_t>(static_cast<int32_t>(m)));
        }
        Append32(out, 0x10000); // rate 1.0
    };
    if (delay > 0) {
        edit(delay, kNoMediaTime);
    }
    edit(duration, mediaTime);
    return out;
}

} // namespace playcore
