// One track's sample tables read into per-sample lists, and the tables of a
// run of those samples written back. Internal to the clipping engine.
#pragma once

#include "playcore/TagNode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace playcore {

// The boxes of one track that the clip reads or rewrites; absent ones null.
struct TrackBoxes {
    sTAGNODE* trak = nullptr;
    sTAGNODE* tkhd = nullptr;
    sTAGNODE* edts = nullptr;
    sTAGNODE* elst = nullptr;
    sTAGNODE* mdhd = nullptr;
    sTAGNODE* hdlr = nullptr;
    sTAGNODE* stbl = nullptr;
    sTAGNODE* stts = nullptr;
    sTAGNODE* ctts = nullptr;
    sTAGNODE* stss = nullptr;
    sTAGNODE* stsz = nullptr;
    sTAGNODE* stsc = nullptr;
    sTAGNODE* stco = nullptr;
    sTAGNODE* co64 = nullptr;
    sTAGNODE* sdtp = nullptr;
    sTAGNODE* sgpd = nullptr; // the first, when it is a "roll" group (pre-roll of sound)
    std::vector<sTAGNODE*> sbgp;
    std::vector<sTAGNODE*> cslg; // left out of a clip: its bounds describe the whole track
};

// What a track's tables say about every sample, in decode order.
struct SampleTable {
    char handler[5] = {}; // "vide", "soun", ...
    uint32_t timescale = 0;
    uint32_t constantSize = 0;              // the "stsz" sample size when all are equal, else 0
    std::vector<uint32_t> size;             // bytes
    std::vector<uint64_t> offset;           // file offset
    std::vector<int64_t> dts;               // decode time, media ticks
    std::vector<uint32_t> duration;         // media ticks
    std::vector<int64_t> cto;               // composition offset; empty without "ctts"
    bool signedCto = false;                 // "ctts" of version 1
    std::vector<uint8_t> sync;              // 1 for a sync sample; empty without "stss" (all are)
    std::vector<uint32_t> chunk;            // source chunk number (0-based)
    std::vector<uint32_t> chunkDescription; // sample description index of each chunk
    // Presentation of media time m: (m - editMediaTime) + editDelay, in media
    // ticks from the start of the movie (one edit, optionally after an empty
    // one; no edit list is media time 0 at movie time 0).
    int64_t editMediaTime = 0;
    int64_t editDelay = 0;
    int preRoll = 0; // samples a decoder needs before the first one it shows

    size_t count() const { return size.size(); }
    int64_t Presentation(size_t i) const {
        return dts[i] + (cto.empty() ? 0 : cto[i]) - editMediaTime + editDelay;
    }
    bool IsSync(size_t i) const { return sync.empty() || sync[i] != 0; }
};

// Finds the boxes of `trak`. False with `error` set for a sample table box
// the clip cannot cut (one holding per-sample data it does not know).
bool FindTrackBoxes(sTAGNODE& trak, TrackBoxes* out, std::string* error);

// Reads the tables. `movieTimescale` converts an empty edit; `fileSize`
// bounds the samples, which must all lie inside the file. False with `error`
// set when the tables are damaged or disagree.
bool ReadSampleTable(const TrackBoxes& boxes, uint32_t movieTimescale, uint64_t fileSize,
                     SampleTable* out, std::string* error);

// The samples [first, last] of a track as they go into the output: its
// source chunks cut to these samples, each chunk's new file offset filled in
// by the caller.
struct ChunkCut {
    uint64_t sourceOffset = 0;
    uint64_t length = 0;
    uint32_t samples = 0;
    uint32_t description = 1;
    uint64_t outputOffset = 0;
};
std::vector<ChunkCut> CutChunks(const SampleTable& t, size_t first, size_t last);

// The payloads of the rewritten tables for samples [first, last]; `chunks`
// as CutChunks made them (output offsets set). Each keeps the version of the
// source box where one exists.
std::vector<uint8_t> MakeStts(const SampleTable& t, size_t first, size_t last);
std::vector<uint8_t> MakeCtts(const SampleTable& t, size_t first, size_t last);
std::vector<uint8_t> MakeStss(const SampleTable& t, size_t first, size_t last);
std::vector<uint8_t> MakeStsz(const SampleTable& t, size_t first, size_t last);
std::vector<uint8_t> MakeStsc(const std::vector<ChunkCut>& chunks);
std::vector<uint8_t> MakeStco(const std::vector<ChunkCut>& chunks);
// Per-sample boxes cut to [first, last]: dependency flags and sample groups.
std::vector<uint8_t> CutSdtp(const sTAGNODE& sdtp, size_t first, size_t last);
std::vector<uint8_t> CutSbgp(const sTAGNODE& sbgp, size_t first, size_t last);

// One edit: `delay` movie ticks of nothing (0 for none), then `duration`
// movie ticks of media from `mediaTime`.
std::vector<uint8_t> MakeElst(uint64_t delay, uint64_t duration, int64_t mediaTime);

// Rounds value × to / from to the nearest integer.
int64_t Rescale(int64_t value, uint64_t from, uint64_t to);

} // namespace playcore
