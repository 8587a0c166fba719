/*
 * Loads the sensor records of one recording and answers per-frame lookups. Load maps the file,
 * reads the header block of the first "gps0" box, decodes the records into GPS and acceleration
 * lists and closes the file. BuildFrameMap must come next, because it needs the lists Load marks
 * present. It places samples on frames, turns acceleration values into differences from the copies
 * in accelRead_, fills the frame-to-sample map and links fixes with samples. The lookups read
 * those results, and MoveTrack hands all of it to another track.
 */
#include "playcore/SensorTrack.h"

#include "playcore/FrameTime.h"
#include "playcore/SensorDecoder.h"
#include "playcore/TagScan.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <span>
#include <utility>

namespace playcore {

namespace {

std::span<const uint8_t> ViewBytes(const ScanView& view) {
    return {view.data, view.size};
}

// Offsets of the sensor box handed to the decoders: the whole box from its start.
constexpr uint64_t kFromBoxStart = 0;

// The header of the first "gps0" box of an open file. The walk counts as
// successful when it reaches the box, whether or not the block is usable.
ScanResult ScanHeader(MappedFile& file, std::optional<SensorHeader>* header) {
    // Each call of the callback replaces *header with the decoded block, or with nullopt when the
    // box is too short.
    TagDescriptor gps0("gps0", [header](const ScanView& view) {
        *header = DecodeSensorHeader(ViewBytes(view));
        return 0;
    });
    return BoxWalk(file, gps0, nullptr, kDecoderWindow, kFromBoxStart);
}

// Moves a nonzero difference half a hundredth away from zero, so a cut to hundredths lands on the
// rounded value. In doubles 1.2 − 1.0 is 0.19999…, which cuts to 19 hundredths; after the nudge it
// is 0.20499…, which cuts to 20.
double Difference(double value, double previous) {
    const double d = value - previous;
    if (d > 0.0) {
        return d + 0.005;
    }
    if (d < 0.0) {
        return d - 0.005;
    }
    return 0.0;
}

} // namespace

// Returns every field to the unloaded state; recordIndex_ −1 means no record was decoded. Closing
// the mapped file is left to Release.
void SensorTrack::Clear() {
    path_.clear();
    fileSize_ = 0;
    recordIndex_ = -1;
    recordCount_ = 0;
    peakAbsG_ = 0.0;
    // Give the memory back, not just the elements.
    std::vector<GpsSample>().swap(gps_);
    std::vector<AccelSample>().swap(accel_);
    std::vector<std::array<double, 3>>().swap(accelRead_);
    std::vector<int32_t>().swap(frameMap_);
    hasHeader_ = false;
    header_ = SensorHeader{};
    framePeriodMs_ = 0.0f;
    mdatSize_ = 0;
    listsPresent_ = false;
    loaded_ = false;
}

void SensorTrack::Release() {
    file_.Close();
    Clear();
}

bool SensorTrack::Load(const std::string& path, std::string* error) {
    // Starts from an empty track, so a failed load leaves nothing of the previous file.
    Release();
    std::string openError;
    if (!file_.Open(path, &openError)) {
        if (error != nullptr) {
            *error = openError;
        }
        return false;
    }
    path_ = path;
    fileSize_ = file_.size();

    bool ok = false;
    std::string scanError;
    try {
        std::optional<SensorHeader> header;
        const ScanResult headerScan = ScanHeader(file_, &header);
        if (headerScan.ok()) {
            // A box too short for a header leaves hasHeader_ false but does not stop the load.
            if (header) {
                hasHeader_ = true;
                header_ = *header;
            }
            // The records: only a "gps0" box after the "mdat" box counts.
            TagDescriptor mdat("mdat", [this](const ScanView& view) {
                mdatSize_ = view.boxSize;
                return 0;
            });
            TagDescriptor gps0("gps0", [this](const ScanView& view) {
                const std::span<const uint8_t> box = ViewBytes(view);
                // The count the box claims may exceed what fits. A box claiming 600 records with
                // room for 450 gives recordCount_ 600 and recordIndex_ 449.
                recordCount_ = SensorRecordCount(box);
                const uint32_t decoded = DecodeSensorRecords(box, &gps_, &accel_);
                recordIndex_ = static_cast<int32_t>(decoded) - 1;
                return 0;
            });
            const ScanResult recordScan = BoxWalk(file_, gps0, &mdat, kSearchWindow, kFromBoxStart);
            ok = recordScan.ok();
            scanError = recordScan.error;
        } else {
            scanError = headerScan.error;
        }
        if (ok) {
            // BuildFrameMap overwrites each sample's values with differences, so the values as
            // read are copied here. Rebuilding the map then starts again from them.
            accelRead_.reserve(accel_.size());
            for (const AccelSample& a : accel_) {
                accelRead_.push_back(a.v);
            }
        }
    } catch (const std::bad_alloc&) {
        ok = false;
        scanError = "out of memory";
    }
    // The samples have been copied out, so the mapping is closed whether or not the load
    // succeeded.
    file_.Close();
    if (!ok) {
        Clear();
        if (error != nullptr) {
            *error = scanError;
        }
        return false;
    }
    listsPresent_ = true;
    loaded_ = true;
    return true;
}

bool SensorTrack::BuildFrameMap(int32_t frameCount, float framePeriodMs) {
    // Refuses bad sizes or periods, and a track Load has not filled; in those cases the map is
    // left as it was.
    if (frameCount <= 0 || frameCount > kMaxFrameMapFrames || !(framePeriodMs > 0.0f) ||
        !std::isfinite(framePeriodMs) || !listsPresent_) {
        return false;
    }
    try {
        frameMap_.assign(static_cast<std::size_t>(frameCount), -1);
    } catch (const std::bad_alloc&) {
        // On failure the map is emptied, so SampleForFrame returns null for every frame.
        std::vector<int32_t>().swap(frameMap_);
        return false;
    }
    framePeriodMs_ = framePeriodMs;

    // Positions: the samples' own milliseconds (index × 100) in frames.
    for (AccelSample& a : accel_) {
        a.frame = SensorRecordFrame(a.index * 100, framePeriodMs);
        a.linkedGps = -1;
    }
    for (GpsSample& g : gps_) {
        g.frame = SensorRecordFrame(g.index * 100, framePeriodMs);
        g.linkedAccel = -1;
    }

    // Differences to the previous sample's values as read; the first is 0.
    for (std::size_t i = 0; i < accel_.size(); ++i) {
        for (int c = 0; c < 3; ++c) {
            // Read values 1.00 and 1.20 give 0 for the first sample and about 0.205 for the
            // second.
            accel_[i].v[c] = i == 0 ? 0.0 : Difference(accelRead_[i][c], accelRead_[i - 1][c]);
        }
    }

    const std::size_t n = accel_.size();
    peakAbsG_ = 0.0;
    if (n == 0) {
        return true;
    }
    // With fewer frames than samples the map moves two samples per frame.
    const std::size_t step = static_cast<std::size_t>(frameCount) < n ? 2 : 1;
    std::size_t j = 0;
    for (int32_t i = 0; i < frameCount; ++i) {
        if (j < n) {
            frameMap_[static_cast<std::size_t>(i)] = static_cast<int32_t>(j);
            // The cursor moves on only after the frame at which the next sample starts has been
            // mapped. Samples at frames 0, 3 and 6 over 8 frames therefore map as 0,0,0,0,1,1,1,2.
            if (j + 1 < n && accel_[j + 1].frame <= i) {
                j += step;
            }
        } else {
            // Frames past the last sample, or past n when a step of 2 overshoots, repeat the last
            // sample.
            frameMap_[static_cast<std::size_t>(i)] = static_cast<int32_t>(n - 1);
        }
    }

    // Link the samples: a fix takes the first acceleration sample at or after
    // its frame, and each acceleration sample the fix three places behind the
    // GPS cursor (with one fix per sample: two records earlier). The panel
    // and the map show that fix with the sample.
    const std::size_t m = gps_.size();
    // Without fixes no sample is linked and peakAbsG_ stays 0.
    if (m == 0) {
        return true;
    }
    double peak[3] = {0.0, 0.0, 0.0};
    std::size_t g = 0;
    for (std::size_t k = 0; k < n; ++k) {
        AccelSample& a = accel_[k];
        for (int c = 0; c < 3; ++c) {
            peak[c] = std::max(peak[c], std::fabs(a.v[c]));
        }
        // The GPS cursor advances at most one fix per sample and stops at the last fix. A cursor
        // of 5 links the sample to fix 2; a cursor below 3 links it to fix 0.
        if (gps_[g].frame <= a.frame) {
            gps_[g].linkedAccel = static_cast<int32_t>(k);
            if (g + 1 < m) {
                ++g;
            }
        }
        a.linkedGps = static_cast<int32_t>(g >= 3 ? g - 3 : 0);
    }
    peakAbsG_ = std::max({peak[0], peak[1], peak[2]});
    return true;
}

const AccelSample* SensorTrack::SampleForFrame(int32_t frame) const {
    // Frames outside the map give null, and so does every frame before BuildFrameMap has run.
    if (frame < 0 || static_cast<std::size_t>(frame) >= frameMap_.size() || accel_.empty()) {
        return nullptr;
    }
    const int32_t index = frameMap_[static_cast<std::size_t>(frame)];
    if (index < 0 || static_cast<std::size_t>(index) >= accel_.size()) {
        return nullptr;
    }
    return &accel_[static_cast<std::size_t>(index)];
}

const GpsSample* SensorTrack::LinkedGps(const AccelSample& a) const {
    if (a.linkedGps < 0 || static_cast<std::size_t>(a.linkedGps) >= gps_.size()) {
        return nullptr;
    }
    return &gps_[static_cast<std::size_t>(a.linkedGps)];
}

const AccelSample* SensorTrack::LinkedAccel(const GpsSample& g) const {
    if (g.linkedAccel < 0 || static_cast<std::size_t>(g.linkedAccel) >= accel_.size()) {
        return nullptr;
    }
    return &accel_[static_cast<std::size_t>(g.linkedAccel)];
}

bool MoveTrack(SensorTrack& from, SensorTrack& to) {
    if (&from == &to) {
        return !to.gps_.empty();
    }
    // The destination is released first, which closes its mapping; the mapping itself is not
    // moved.
    to.Release();
    to.path_ = std::move(from.path_);
    to.fileSize_ = from.fileSize_;
    to.recordIndex_ = from.recordIndex_;
    to.recordCount_ = from.recordCount_;
    to.peakAbsG_ = from.peakAbsG_;
    to.gps_ = std::move(from.gps_);
    to.accel_ = std::move(from.accel_);
    to.accelRead_ = std::move(from.accelRead_);
    to.hasHeader_ = from.hasHeader_;
    to.header_ = from.header_;
    to.frameMap_ = std::move(from.frameMap_);
    to.framePeriodMs_ = from.framePeriodMs_;
    to.mdatSize_ = from.mdatSize_;
    to.listsPresent_ = from.listsPresent_;
    to.loaded_ = from.loaded_;
    // The source is left empty and unloaded. The result tells whether any GPS samples moved.
    from.Release();
    return !to.gps_.empty();
}

// Reads only the header, without a SensorTrack. Returns nullopt when the file cannot be opened,
// the walk fails, memory runs out or the box holds no header.
std::optional<SensorHeader> ReadSensorHeader(const std::string& path) {
    MappedFile file;
    if (!file.Open(path)) {
        return std::nullopt;
    }
    std::optional<SensorHeader> header;
    try {
        if (!ScanHeader(file, &header).ok()) {
            return std::nullopt;
        }
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    return header;
}

} // namespace playcore
