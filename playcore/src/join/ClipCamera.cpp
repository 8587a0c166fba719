/*
 * Cuts one camera's MP4 file down to a time range. Open parses the top-level boxes, finds "ftyp",
 * the single "moov" and any sensor box, and reads every track's sample table. Plan turns the range
 * into a span that starts at a video key frame and plans the samples each track keeps. It then
 * calls EditTree, which rewrites the tables, edit lists, durations and user data through `edits`,
 * and LayOut, which places the kept chunks in the new "mdat" and fills in the chunk offsets. Write
 * emits "ftyp", "moov", "mdat" and then the optional sensor box, and checks that the byte count
 * matches what LayOut planned.
 */
#include "ClipCamera.h"

#include "BoxTreeWriter.h"
#include "playcore/ByteOrder.h"
#include "playcore/RecordingNames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace playcore {

namespace {

// The limit for 32-bit box sizes, version 0 durations and "stco" offsets.
constexpr uint64_t kMaxU32 = 0xFFFFFFFFull;
constexpr uint64_t kPage = 4096; // the copy is fastest when source and output agree modulo this
constexpr uint64_t kBoxHeader = 8;
// Each sensor record takes this many bytes; slices of the sensor box are always whole records.
constexpr uint64_t kRecordBytes = 79;
constexpr uint64_t kSensorHeaderOffset = 6; // payload offset of the 26-byte header block
constexpr uint64_t kSensorHeaderBytes = 26;
// 6 + 26 + 2: the records follow the tag, the header block and the 2-byte count at offset 32.
constexpr uint64_t kSensorRecordsOffset = 34; // payload offset of the first record
constexpr uint64_t kSensorCountOffset = 32;
// 8 + 6 + 26 + 2 + 6 = 48, so a box with n records takes 48 + 79·n bytes.
constexpr uint64_t kSensorFixedBox = 48; // header, "CSODAT", block, count, "CSOEND"
// One sensor record per 100 ms slot.
constexpr int64_t kRecordsPerSecond = 10;
constexpr double kLongestRangeSec = 1e7;           // keeps seconds-to-ticks conversions in range
constexpr uint16_t kUndeterminedLanguage = 0x55C4; // "und", packed ISO 639-2
const char kNoteType[5] = "\xA9"
                          "cmt";

// A non-finite value counts as 0, and values are clamped to [0, 1e7] s before rounding; for
// example, 2.5 s at timescale 90000 gives 225000.
int64_t SecondsToTicks(double seconds, uint32_t timescale) {
    const double s = std::clamp(std::isfinite(seconds) ? seconds : 0.0, 0.0, kLongestRangeSec);
    return std::llround(s * timescale);
}

// Searches only the direct children and returns the first match, or null.
sTAGNODE* ChildOf(sTAGNODE* parent, const char (&type)[5]) {
    for (sTAGNODE& c : parent->children) {
        if (c.isType(type)) {
            return &c;
        }
    }
    return nullptr;
}

// A copy of a version 0 / 1 header box's payload with its duration set.
bool WithDuration(const sTAGNODE* node, uint64_t v0, uint64_t v1, uint64_t value,
                  std::vector<uint8_t>* out, std::string* error) {
    if (node == nullptr || node->payload.empty()) {
        *error = "a track or movie header is missing";
        return false;
    }
    // Byte 0 of the payload is the version. Version 1 stores the duration as 64 bits at `v1`; any
    // other version stores 32 bits at `v0` and refuses values above 32 bits.
    const bool wide = node->payload[0] == 1;
    const uint64_t at = wide ? v1 : v0;
    if (at + (wide ? 8 : 4) > node->payload.size() || (!wide && value > kMaxU32)) {
        *error = std::string("the duration does not fit the \"") + node->type + "\" box";
        return false;
    }
    *out = node->payload;
    if (wide) {
        WriteBE64(out->data() + at, value);
    } else {
        WriteBE32(out->data() + at, static_cast<uint32_t>(value));
    }
    return true;
}

} // namespace

bool ClipCamera::Open(const std::string& path, std::string* error) {
    std::string why;
    movie = OpenMovieStructure(path, &why);
    if (!movie) {
        *error = "cannot read " + path + (why.empty() ? "" : ": " + why);
        return false;
    }
    // A file with more than one "moov" is refused. For "ftyp" and "gps0", the first one found is
    // used.
    int moovCount = 0;
    for (sTAGNODE& top : movie->root.children) {
        if (top.isType("ftyp") && ftyp == nullptr) {
            ftyp = &top;
        } else if (top.isType("moov")) {
            moov = &top;
            ++moovCount;
        } else if (top.isType("gps0") && gps0 == nullptr) {
            gps0 = &top;
        }
    }
    if (moov == nullptr || moovCount != 1 || ftyp == nullptr) {
        *error = path + " has no movie header (or more than one) and cannot be clipped";
        return false;
    }
    // Both boxes are written back through `edits`, so the whole of each must be writable.
    if (!CheckBoxWritable(*ftyp, &why) || !CheckBoxWritable(*moov, &why)) {
        *error = path + ": " + why;
        return false;
    }
    mvhd = ChildOf(moov, "mvhd");
    udta = ChildOf(moov, "udta");
    if (mvhd == nullptr || mvhd->payload.size() < 24) {
        *error = path + " has a damaged movie header";
        return false;
    }
    // The timescale sits after the version/flags and the creation and modification times: 4+4+4 =
    // 12 bytes in version 0, and 4+8+8 = 20 in version 1. The 24-byte check covers both.
    movieTimescale = ReadBE32(mvhd->payload.data() + (mvhd->payload[0] == 1 ? 20 : 12));
    if (movieTimescale == 0) {
        *error = path + " has a movie time scale of 0";
        return false;
    }
    bool haveVideo = false;
    for (sTAGNODE& trak : moov->children) {
        if (!trak.isType("trak")) {
            continue;
        }
        TrackBoxes b;
        SampleTable t;
        if (!FindTrackBoxes(trak, &b, &why) ||
            !ReadSampleTable(b, movieTimescale, movie->fileSize, &t, &why)) {
            *error = path + ": track " + std::to_string(tables.size() + 1) + " has " + why;
            return false;
        }
        // The first "vide" track becomes `video`. `tables`, `boxes` and later `plans` share the
        // same index for each track.
        if (!haveVideo && std::strcmp(t.handler, "vide") == 0) {
            haveVideo = true;
            video = tables.size();
        }
        boxes.push_back(b);
        tables.push_back(std::move(t));
    }
    if (!haveVideo || tables[video].count() == 0) {
        *error = path + " has no video frames";
        return false;
    }
    // Without a parsed sensor box, looks for one that the parser missed because the file was cut
    // short.
    if (gps0 == nullptr) {
        FindCutShortSensorBox();
    }
    return true;
}

int64_t ClipCamera::VideoEnd() const {
    const SampleTable& v = tables[video];
    int64_t end = 0;
    // Frames are shown in a different order from their decode order, so the end is the largest
    // presentation end over all frames, not the last frame's end.
    for (size_t i = 0; i < v.count(); ++i) {
        end = std::max(end, v.Presentation(i) + int64_t{v.duration[i]});
    }
    return end;
}

void ClipCamera::FindCutShortSensorBox() {
    if (movie->root.children.empty()) {
        return;
    }
    // Reads an 8-byte header just past the last parsed top-level box. The box is recognised by its
    // type alone; its size field is not used.
    const sTAGNODE& last = movie->root.children.back();
    const uint64_t at = last.payloadOffset + last.payloadLength;
    uint8_t head[kBoxHeader];
    if (movie->file.Read(at, head, kBoxHeader) != static_cast<int64_t>(kBoxHeader) ||
        std::memcmp(head + 4, "gps0", 4) != 0) {
        return;
    }
    sTAGNODE& g = cutShortSensorBox;
    g.leaf = 1;
    std::memcpy(g.type, "gps0", 5);
    g.sourcePath = &movie->path;
    g.initialPayloadOffset = at + kBoxHeader;
    // The payload runs to the end of the file, whatever its header claims.
    g.initialPayloadLength = movie->fileSize - g.initialPayloadOffset;
    g.payloadOffset = g.initialPayloadOffset;
    g.payloadLength = g.initialPayloadLength;
    uint8_t n[2];
    // With fewer than 34 bytes there is no room for a record, and `gps0` stays null.
    if (g.initialPayloadLength < kSensorRecordsOffset ||
        movie->file.Read(g.initialPayloadOffset + kSensorCountOffset, n, 2) != 2) {
        return;
    }
    g.sensorRecordCount = ReadBE16(n);
    gps0 = &g;
}

void ClipCamera::PlanTrack(size_t k, int64_t spanStart, int64_t spanEnd, size_t key, size_t last) {
    const SampleTable& t = tables[k];
    const SampleTable& v = tables[video];
    TrackPlan p;
    // The span is given in video ticks; the other tracks convert it to their own timescale.
    const int64_t from = k == video ? spanStart : Rescale(spanStart, v.timescale, t.timescale);
    const int64_t to = k == video ? spanEnd : Rescale(spanEnd, v.timescale, t.timescale);
    if (k == video) {
        p.first = key;
        p.last = last;
        p.empty = false;
    } else {
        // The samples heard (or shown) during the span, and the ones a
        // decoder needs before the first of them.
        for (size_t i = 0; i < t.count(); ++i) {
            const int64_t at = t.Presentation(i);
            // A sample is kept when [at, at + duration) overlaps [from, to); for example, a sample
            // at 900 lasting 200 overlaps a span that starts at 1000.
            if (at < to && at + t.duration[i] > from) {
                p.first = p.empty ? i : std::min(p.first, i);
                p.last = p.empty ? i : std::max(p.last, i);
                p.empty = false;
            }
        }
        if (!p.empty) {
            // Backs up by the track's pre-roll, without going below 0, and then back to a sync
            // sample so that decoding can start there.
            p.first -= std::min<size_t>(p.first, static_cast<size_t>(t.preRoll));
            while (p.first > 0 && !t.IsSync(p.first)) {
                --p.first;
            }
        }
    }
    if (!p.empty) {
        // The media time that was shown at the span's start becomes the
        // clip's time 0; a track that starts later waits in an empty edit.
        const int64_t shown = from - t.editDelay + t.editMediaTime - t.dts[p.first];
        const int64_t delay = shown < 0 ? -shown : 0;
        int64_t end = 0;
        for (size_t i = p.first; i <= p.last; ++i) {
            end = std::max(end, t.Presentation(i) + int64_t{t.duration[i]});
            p.mediaDuration += t.duration[i];
        }
        // The kept presentation ends at the earlier of `to` and the last kept sample's end. A
        // non-positive length gives an edit duration of 0.
        const int64_t length = std::min(to, end) - (from + delay);
        p.editMediaTime = shown < 0 ? 0 : shown;
        // Edit list durations are in movie ticks, while the media time stays in track ticks.
        p.editDelay = static_cast<uint64_t>(Rescale(delay, t.timescale, movieTimescale));
        p.editDuration =
            length > 0 ? static_cast<uint64_t>(Rescale(length, t.timescale, movieTimescale)) : 0;
        p.chunks = CutChunks(t, p.first, p.last);
    }
    plans[k] = std::move(p);
}

bool ClipCamera::Plan(const ClipRange& range, std::string* error) {
    const SampleTable& v = tables[video];
    const int64_t from = SecondsToTicks(range.fromSec, v.timescale);
    const int64_t to = SecondsToTicks(range.toSec, v.timescale);
    const int64_t end = VideoEnd();
    // Only a start at or past the end is refused; the end of the range is not checked here.
    if (from >= end) {
        char why[160];
        std::snprintf(why, sizeof why,
                      "the range starts at %.3f s, at or after the end of the recording (%.3f s)",
                      range.fromSec, TicksToSeconds(end, v.timescale));
        *error = movie->path + ": " + why;
        return false;
    }
    // The last key frame shown at or before the start; the first one when
    // the start lies before every key frame.
    size_t key = v.count();
    size_t firstKey = v.count();
    for (size_t i = 0; i < v.count(); ++i) {
        if (v.IsSync(i)) {
            firstKey = std::min(firstKey, i);
            if (v.Presentation(i) <= from) {
                key = i;
            }
        }
    }
    key = key < v.count() ? key : firstKey;
    if (key >= v.count()) {
        *error = movie->path + " has no key frame";
        return false;
    }
    // From the key frame to the last frame (in decode order) that is shown
    // before the end of the range: frames in between that are shown later
    // are references of those before them, hidden by the edit list.
    size_t last = key;
    int64_t spanStart = v.Presentation(key);
    int64_t spanEnd = v.Presentation(key) + v.duration[key];
    // Scans from the key frame in decode order. `last` becomes the last frame shown before `to`,
    // and `spanEnd` the latest end among those frames.
    for (size_t i = key; i < v.count(); ++i) {
        if (v.Presentation(i) < to) {
            last = i;
            spanEnd = std::max(spanEnd, v.Presentation(i) + int64_t{v.duration[i]});
        }
    }
    for (size_t i = key; i <= last; ++i) {
        // A frame decoded after the key frame can be shown before it, so the span starts at the
        // earliest presentation among the kept frames.
        spanStart = std::min(spanStart, v.Presentation(i));
    }
    // Every call to Plan replaces the previous plans.
    plans.assign(tables.size(), TrackPlan{});
    for (size_t k = 0; k < tables.size(); ++k) {
        PlanTrack(k, spanStart, spanEnd, key, last);
    }

    part = ClipPart{};
    part.keptFromSec = TicksToSeconds(spanStart, v.timescale);
    part.keptToSec = TicksToSeconds(spanEnd, v.timescale);
    for (size_t k = 0; k < tables.size(); ++k) {
        ClipTrack ct;
        std::memcpy(ct.handler, tables[k].handler, sizeof ct.handler);
        ct.firstSample = plans[k].empty ? 0 : plans[k].first;
        ct.samples = plans[k].empty ? 0 : plans[k].last + 1 - plans[k].first;
        part.tracks.push_back(ct);
    }
    if (gps0 != nullptr) {
        // The records whose 100 ms slots meet the span.
        const uint64_t available = AvailableSensorRecords(*gps0, movie->fileSize);
        // Presentation ticks stay below 2^56 (samples times 32-bit
        // durations), so tenths of them fit 64 bits.
        const int64_t startTenths =
            std::max<int64_t>(spanStart, 0) * kRecordsPerSecond / v.timescale;
        const int64_t endTenths =
            (std::max<int64_t>(spanEnd, 0) * kRecordsPerSecond + v.timescale - 1) / v.timescale;
        const uint64_t first = static_cast<uint64_t>(startTenths);
        const uint64_t stop = std::min<uint64_t>(static_cast<uint64_t>(endTenths), available);
        part.sensorBox = true;
        // A start past the available records keeps none.
        part.firstSensorRecord = std::min(first, available);
        part.sensorRecords = stop > first ? stop - first : 0;
    }
    // EditTree must come first, because LayOut places "mdat" after the edited "moov" and needs its
    // final size.
    return EditTree(range, error) && LayOut(error);
}

// GCC 12 at -O1 (the sanitizer builds) cannot see that a vector sized
// above zero has data, and warns of a null write through it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
bool ClipCamera::EditTree(const ClipRange& range, std::string* error) {
    // Any edits from an earlier plan are discarded.
    edits = BoxEdits{};
    uint64_t movieDuration = 0;
    std::vector<uint8_t> bytes;
    for (size_t k = 0; k < tables.size(); ++k) {
        const SampleTable& t = tables[k];
        const TrackBoxes& b = boxes[k];
        const TrackPlan& p = plans[k];
        // An empty track keeps empty tables: a range of a recording whose
        // sound ends early has no sound samples.
        const size_t first = p.empty ? 1 : p.first;
        const size_t last = p.empty ? 0 : p.last;
        edits.Replace(b.stts, MakeStts(t, first, last));
        edits.Replace(b.stsz, MakeStsz(t, first, last));
        if (b.ctts != nullptr) {
            edits.Replace(b.ctts, MakeCtts(t, first, last));
        }
        if (b.stss != nullptr) {
            edits.Replace(b.stss, MakeStss(t, first, last));
        }
        if (b.sdtp != nullptr) {
            edits.Replace(b.sdtp, CutSdtp(*b.sdtp, first, last));
        }
        for (const sTAGNODE* g : b.sbgp) {
            edits.Replace(g, CutSbgp(*g, first, last));
        }
        for (const sTAGNODE* c : b.cslg) {
            edits.Drop(c);
        }
        edits.Replace(b.stsc, MakeStsc(p.chunks));
        // Offsets are filled in once the layout is known; the size is final.
        const sTAGNODE* stco = b.co64 != nullptr ? b.co64 : b.stco;
        edits.Replace(stco, MakeStco(p.chunks));
        if (b.co64 != nullptr) {
            edits.Retype(b.co64, "stco");
        }
        std::vector<uint8_t> elst = MakeElst(p.editDelay, p.editDuration, p.editMediaTime);
        // The edit box is written anew, holding this one list.
        if (b.edts != nullptr) {
            edits.Replace(b.edts, MakeBox("elst", elst));
        } else {
            edits.InsertAfter(b.tkhd, MakeBox("edts", MakeBox("elst", elst)));
        }
        // The track lasts its empty edit plus its shown part, in movie ticks; the movie lasts as
        // long as its longest track.
        const uint64_t trackDuration = p.editDelay + p.editDuration;
        movieDuration = std::max(movieDuration, trackDuration);
        // The "tkhd" duration is at offset 20 in version 0 and 28 in version 1; for "mdhd" and
        // "mvhd" it is at 16 and 24.
        if (!WithDuration(b.tkhd, 20, 28, trackDuration, &bytes, error)) {
            return false;
        }
        edits.Replace(b.tkhd, bytes);
        if (!WithDuration(b.mdhd, 16, 24, p.mediaDuration, &bytes, error)) {
            return false;
        }
        edits.Replace(b.mdhd, bytes);
    }
    if (!WithDuration(mvhd, 16, 24, movieDuration, &bytes, error)) {
        return false;
    }
    edits.Replace(mvhd, bytes);

    // Where the asked range begins, as the movie's comment.
    const double recordingEnd = part.keptToSec;
    // The asked range is cut to [0, the kept end], so the note never reports times outside the
    // clip.
    const double askedFrom = std::max(0.0, range.fromSec);
    const double askedTo = std::min(range.toSec, recordingEnd);
    char note[512];
    std::snprintf(note, sizeof note,
                  "BrivonaS clip of %s: kept %.3f-%.3f s of the source; asked %.3f-%.3f s, which "
                  "begins %.3f s into the clip",
                  std::string(FileNamePart(movie->path)).c_str(), part.keptFromSec, part.keptToSec,
                  askedFrom, askedTo, std::max(0.0, askedFrom - part.keptFromSec));
    part.note = note;
    // The payload is a 16-bit text length, a 16-bit language code, then the text. The note is
    // under 512 bytes, so its length fits.
    std::vector<uint8_t> text(4 + part.note.size());
    WriteBE16(text.data(), static_cast<uint16_t>(part.note.size()));
    WriteBE16(text.data() + 2, kUndeterminedLanguage);
    std::copy(part.note.begin(), part.note.end(), text.begin() + 4);
    std::vector<uint8_t> userData = MakeBox(kNoteType, text);
    if (udta == nullptr) {
        // Without user data, a new "udta" holding only the note goes after the last child of
        // "moov".
        edits.InsertAfter(&moov->children.back(), MakeBox("udta", userData));
        return true;
    }
    // The note goes first, so that a reader that knows only the standard
    // boxes keeps the whole user data as it stands when it rewrites it.
    std::vector<uint8_t> old(udta->initialPayloadLength);
    if (movie->file.Read(udta->initialPayloadOffset, old.data(), old.size(), error) !=
        static_cast<int64_t>(old.size())) {
        *error = movie->path + ": cannot read its user data";
        return false;
    }
    userData.insert(userData.end(), old.begin(), old.end());
    edits.Replace(udta, std::move(userData));
    return true;
}
#pragma GCC diagnostic pop

bool ClipCamera::LayOut(std::string* error) {
    // "mdat" starts after the edited "ftyp" and "moov"; its payload starts 8 bytes later.
    const uint64_t mdatStart = edits.SizeOf(*ftyp) + edits.SizeOf(*moov) + kBoxHeader;
    std::vector<ChunkCut*> chunks;
    for (TrackPlan& p : plans) {
        for (ChunkCut& c : p.chunks) {
            chunks.push_back(&c);
        }
    }
    // Sorted by source offset, so the copy reads the source front to back. The stable sort keeps
    // the track order for equal offsets.
    std::stable_sort(chunks.begin(), chunks.end(), [](const ChunkCut* a, const ChunkCut* b) {
        return a->sourceOffset < b->sourceOffset;
    });
    // The chunks in their source order, in runs of bytes that follow each
    // other in the source; each run keeps its source's place within a page
    // so that the kernel can copy it without shifting bytes.
    runs.clear();
    uint64_t at = mdatStart;
    for (ChunkCut* c : chunks) {
        // A chunk that continues the previous run extends it; any other chunk starts a new, padded
        // run.
        if (runs.empty() || runs.back().sourceOffset + runs.back().length != c->sourceOffset) {
            Run r;
            // Pads until the output offset is congruent to the source offset modulo 4096. For
            // example, at = 1000 and source = 5000 give (5000 + 4096 − 1000) % 4096 = 4000, so at
            // becomes 5000.
            r.padding = (c->sourceOffset + kPage - at % kPage) % kPage;
            r.sourceOffset = c->sourceOffset;
            at += r.padding;
            runs.push_back(r);
        }
        c->outputOffset = at;
        runs.back().length += c->length;
        at += c->length;
    }
    // The "mdat" payload size includes the padding.
    mdatPayload = at - mdatStart;
    // Every chunk offset must fit a 32-bit "stco" entry.
    if (at > kMaxU32) {
        *error = movie->path + ": the clip would pass 4 GiB";
        return false;
    }
    for (size_t k = 0; k < plans.size(); ++k) {
        const TrackBoxes& b = boxes[k];
        // Replaces the placeholder offsets with the real ones; the table's size does not change,
        // so the layout stays valid.
        edits.Replace(b.co64 != nullptr ? b.co64 : b.stco, MakeStco(plans[k].chunks));
    }
    // The planned total: the end of "mdat" plus a sensor box of 48 + 79·n bytes.
    part.outputBytes =
        at + (gps0 != nullptr ? kSensorFixedBox + kRecordBytes * part.sensorRecords : 0);
    return true;
}

bool ClipCamera::Write(AtomicOutputFile& out, const std::atomic<bool>* cancel,
                       std::string* error) const {
    auto put = [&](const void* data, size_t length) {
        if (!out.Write(data, length)) {
            *error = out.error();
            return false;
        }
        return true;
    };
    // Box sizes are written as 32 bits; LayOut has already limited the total to 4 GiB.
    auto header = [&](uint64_t size, const char* type) {
        uint8_t h[kBoxHeader];
        WriteBE32(h, static_cast<uint32_t>(size));
        std::memcpy(h + 4, type, 4);
        return put(h, sizeof h);
    };
    // The "mdat" size is its 8-byte header plus the payload, padding included.
    if (!edits.Write(out, *ftyp, error) || !edits.Write(out, *moov, error) ||
        !header(kBoxHeader + mdatPayload, "mdat")) {
        return false;
    }
    for (const Run& r : runs) {
        if (r.padding > 0) {
            const std::vector<uint8_t> zeros(r.padding, 0);
            if (!put(zeros.data(), zeros.size())) {
                return false;
            }
        }
        // Each run copies bytes that are contiguous in the source, so one range copy per run is
        // enough.
        if (!CopyRange(out, movie->path, r.sourceOffset, r.length, cancel, error)) {
            return false;
        }
    }
    if (gps0 != nullptr) {
        uint8_t count[2];
        // The kept record count replaces the source's count.
        WriteBE16(count, static_cast<uint16_t>(part.sensorRecords));
        // Source offset of the first kept record: the box payload offset + 34 + 79 × the first
        // record's index.
        const uint64_t records = gps0->initialPayloadOffset + kSensorRecordsOffset +
                                 kRecordBytes * part.firstSensorRecord;
        // Writes the fields in the order that kSensorFixedBox counts: header, tag, 26-byte header
        // block copied from the source, count, the kept records, then the end tag.
        if (!header(kSensorFixedBox + kRecordBytes * part.sensorRecords, "gps0") ||
            !put("CSODAT", 6) ||
            !CopyRange(out, movie->path, gps0->initialPayloadOffset + kSensorHeaderOffset,
                       kSensorHeaderBytes, nullptr, error) ||
            !put(count, sizeof count) ||
            !CopyRange(out, movie->path, records, kRecordBytes * part.sensorRecords, cancel,
                       error) ||
            !put("CSOEND", 6)) {
            return false;
        }
    }
    // A size other than the planned one means the file would not match the offsets computed by
    // LayOut.
    if (out.BytesWritten() != part.outputBytes) {
        *error = movie->path + ": the clip came out at another size than planned";
        return false;
    }
    return true;
}

} // namespace playcore
