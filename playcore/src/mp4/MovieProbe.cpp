// Completeness check, playback probe and frame count by byte search.
#include "playcore/MovieProbe.h"

#include "playcore/OpenRegularFile.h"

#include "playcore/ByteOrder.h"
#include "playcore/Mp4Movie.h"
#include "playcore/TagScan.h"

#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace playcore {

namespace {

constexpr std::size_t kHeadBytes = 260;
constexpr std::size_t kTailBytes = 85;

// Retries reads interrupted by a signal. End of file before length bytes counts as failure, just
// like a read error.
bool ReadFully(int fd, uint8_t* out, std::size_t length, off_t offset) {
    std::size_t done = 0;
    while (done < length) {
        ssize_t got = pread(fd, out + done, length - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// The ISO base media box type sits after the 4-byte size, so bytes 4 to 7 of a file that starts
// with its ftyp box read "ftyp".
bool StartsWithFtyp(const MappedFile& file) {
    uint8_t head[8];
    return file.Read(0, head, 8) == 8 && std::memcmp(head + 4, "ftyp", 4) == 0;
}

// The frame period of the first video track from its own time scale: what a
// media framework would report as the stream's frame rate. Used when the
// first track's "stts" cannot give one.
float VideoTrackFramePeriod(const std::string& path) {
    std::unique_ptr<sMP4MOVIE> movie = OpenMovieStructure(path);
    if (!movie) {
        return 0.0f;
    }
    std::vector<sTAGNODE*> traks;
    CollectNodes(movie->root, "trak", &traks);
    for (sTAGNODE* trak : traks) {
        std::vector<sTAGNODE*> hdlr, mdhd, stts;
        CollectNodes(*trak, "hdlr", &hdlr);
        CollectNodes(*trak, "mdhd", &mdhd);
        CollectNodes(*trak, "stts", &stts);
        // The hdlr payload begins with 4 bytes of version and flags and 4 pre_defined bytes, so
        // the handler type is at offset 8.
        if (hdlr.empty() || mdhd.empty() || stts.empty() || hdlr[0]->payload.size() < 12 ||
            std::memcmp(hdlr[0]->payload.data() + 8, "vide", 4) != 0) {
            continue;
        }
        const std::vector<uint8_t>& m = mdhd[0]->payload;
        uint64_t scale = 0;
        // Version 1 of mdhd stores 64-bit creation and modification times, which moves the time
        // scale from offset 12 to offset 20.
        if (m.size() >= 24 && m[0] == 1) {
            scale = ReadBE32(m.data() + 20);
        } else if (m.size() >= 16) {
            scale = ReadBE32(m.data() + 12);
        }
        const std::vector<uint8_t>& t = stts[0]->payload;
        if (scale == 0 || t.size() < 8) {
            continue;
        }
        const uint64_t n = ReadBE32(t.data() + 4);
        // Entries are 8 bytes each after the 8-byte header. An entry count larger than the payload
        // holds makes the track be skipped rather than read out of range.
        if (n == 0 || n > (t.size() - 8) / 8) {
            continue;
        }
        double samples = 0;
        double ticks = 0;
        for (uint64_t k = 0; k < n; ++k) {
            const double count = ReadBE32(t.data() + 8 + 8 * k);
            samples += count;
            ticks += count * ReadBE32(t.data() + 12 + 8 * k);
        }
        if (samples <= 0 || ticks <= 0) {
            continue;
        }
        // Example: scale 30000, with 300 samples each lasting 1001 ticks, gives a rate of 30000 ×
        // 300 / 300300 ≈ 29.97, so the period is about 33.37 ms.
        const double rate = static_cast<double>(scale) * samples / ticks;
        return static_cast<float>(1000.0 / rate);
    }
    return 0.0f;
}

} // namespace

// The descriptor is closed on every path after it opens. Open failures give Unreadable, with the
// reason written only when a pointer is given.
RecordingCompleteness CheckRecordingCompleteness(const std::string& path, std::string* unreadable) {
    struct stat st {};
    const int fd = OpenRegularFile(path, &st);
    if (fd < 0) {
        if (unreadable != nullptr) {
            *unreadable = OpenRegularFileError(errno);
        }
        return RecordingCompleteness::Unreadable;
    }
    const RecordingCompleteness result =
        CheckOpenRecordingCompleteness(fd, static_cast<uint64_t>(st.st_size));
    ::close(fd);
    return result;
}

RecordingCompleteness CheckOpenRecordingCompleteness(int fd, uint64_t size) {
    // NoTrailer also covers a tail that could not be read.
    RecordingCompleteness result = RecordingCompleteness::NoTrailer;
    uint8_t head[kHeadBytes];
    uint8_t tail[kTailBytes];
    // A file shorter than the head block is TooShort, even when it is an MP4.
    if (size < kHeadBytes || !ReadFully(fd, head, kHeadBytes, 0)) {
        result = RecordingCompleteness::TooShort;
    } else if (std::memcmp(head + 4, "ftyp", 4) != 0) {
        result = RecordingCompleteness::NotMp4;
    } else if (ReadFully(fd, tail, kTailBytes,
                         static_cast<off_t>(size) - static_cast<off_t>(kTailBytes))) {
        // The trailer may be followed (or preceded) by padding zeros: read
        // them as spaces so the text search goes through them.
        for (uint8_t& b : tail) {
            if (b == 0) {
                b = ' ';
            }
        }
        std::string_view text(reinterpret_cast<const char*>(tail), kTailBytes);
        // The marker may lie anywhere in the last 85 bytes.
        if (text.find("CSOEND") != std::string_view::npos) {
            result = RecordingCompleteness::Complete;
        }
    }
    return result;
}

bool IsCompleteRecording(const std::string& path, std::string* unreadable) {
    return CheckRecordingCompleteness(path, unreadable) == RecordingCompleteness::Complete;
}

// The result is filled step by step. An open or ftyp failure leaves opened false, and a scan error
// returns with only error set.
MovieProbeResult ProbeMovie(const std::string& path) {
    MovieProbeResult result;
    MappedFile file;
    if (!file.Open(path) || file.size() == 0 || !StartsWithFtyp(file)) {
        return result;
    }
    result.opened = true;

    float duration = 0.0f;
    TagDescriptor moov("moov");
    TagDescriptor mvhd("mvhd",
                       [&](const ScanView& v) { return DecodeMovieDuration(v, &duration); });
    ScanResult d = ByteSearch(file, moov, &mvhd);

    float period = 0.0f;
    ScanResult p = PathWalk(file, [&](const ScanView& v) { return DecodeFramePeriod(v, &period); });
    if (!d.error.empty() || !p.error.empty()) {
        result.error = !d.error.empty() ? d.error : p.error;
        return result;
    }
    result.durationSec = d.hit() ? duration : 0.0f;
    const bool havePeriod = p.hit();
    // The period test is an exact float comparison, so only a decoded 15.0 accepts a movie of 1.5
    // s or less.
    result.accepted = result.durationSec > 1.5f || (havePeriod && period == 15.0f);
    if (!result.accepted) {
        // A rejected movie still reports the walk's period when one was found, so the caller can
        // see it.
        result.framePeriodMs = havePeriod ? period : 0.0f;
        return result;
    }
    // The mdat size is written straight into the result from inside the walk.
    TagDescriptor mdat("mdat", [&](const ScanView& v) {
        result.mdatSize = v.boxSize;
        return 0;
    });
    BoxWalk(file, mdat, nullptr, kHeaderWindow, 0);
    file.Close();
    // The walk is deterministic: its period stands for the second scan. When
    // it found none, ask the first video track's own time scale.
    result.framePeriodMs = havePeriod ? period : VideoTrackFramePeriod(path);
    if (!(result.framePeriodMs > 0.0f)) {
        // No frame period: frame positions cannot be computed, so the movie
        // cannot be played as one.
        result.framePeriodMs = 0.0f;
        result.accepted = false;
    }
    return result;
}

// Returns -1 when the file cannot be opened, no stsz box is found, or its view is under 12 bytes.
// Otherwise it is the sample count at offset 8, after version/flags and the sample size.
int64_t FrameCountByByteSearch(const std::string& path) {
    MappedFile file;
    if (!file.Open(path)) {
        return -1;
    }
    int64_t count = -1;
    TagDescriptor stsz("stsz", [&](const ScanView& v) {
        if (v.size < 12) {
            return -1;
        }
        count = ReadBE32(v.data + 8);
        return 0;
    });
    ByteSearch(file, stsz);
    return count;
}

} // namespace playcore
