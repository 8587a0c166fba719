// One camera's file as the clipping engine cuts it: its parsed tree and
// sample tables, the plan of a range, and the writer of the clip. Internal to
// the clipping engine; MovieClip drives one per camera.
#pragma once

#include "BoxEdits.h"
#include "SampleTables.h"
#include "playcore/AtomicOutputFile.h"
#include "playcore/MovieClip.h"
#include "playcore/Mp4Movie.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace playcore {

// Bytes copied in one go from the source into the clip's media data, after
// `padding` zero bytes.
struct Run {
    uint64_t padding = 0;
    uint64_t sourceOffset = 0;
    uint64_t length = 0;
};

// What one track keeps: samples [first, last] of the source.
struct TrackPlan {
    size_t first = 0;
    size_t last = 0;
    bool empty = true;
    std::vector<ChunkCut> chunks;
    uint64_t editDelay = 0;    // movie ticks
    uint64_t editDuration = 0; // movie ticks
    int64_t editMediaTime = 0;
    uint64_t mediaDuration = 0; // media ticks
};

inline double TicksToSeconds(int64_t ticks, uint32_t timescale) {
    return static_cast<double>(ticks) / timescale;
}

struct ClipCamera {
    std::unique_ptr<sMP4MOVIE> movie;
    sTAGNODE* ftyp = nullptr;
    sTAGNODE* moov = nullptr;
    sTAGNODE* mvhd = nullptr;
    sTAGNODE* udta = nullptr;
    uint32_t movieTimescale = 0;
    std::vector<TrackBoxes> boxes;
    std::vector<SampleTable> tables;
    size_t video = 0;
    // The sensor box, or one that runs past the end of a recording cut short
    // (its whole records are still there).
    sTAGNODE cutShortSensorBox;
    const sTAGNODE* gps0 = nullptr;

    ClipPart part;
    std::vector<TrackPlan> plans;
    BoxEdits edits;
    std::vector<Run> runs;
    uint64_t mdatPayload = 0;

    bool Open(const std::string& path, std::string* error);
    // End of the last video frame shown, in video ticks.
    int64_t VideoEnd() const;
    void FindCutShortSensorBox();
    bool Plan(const ClipRange& range, std::string* error);
    void PlanTrack(size_t k, int64_t spanStart, int64_t spanEnd, size_t key, size_t last);
    bool EditTree(const ClipRange& range, std::string* error);
    bool LayOut(std::string* error);
    bool Write(AtomicOutputFile& out, const std::atomic<bool>* cancel, std::string* error) const;
};

} // namespace playcore
