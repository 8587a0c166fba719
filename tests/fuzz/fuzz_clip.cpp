// Fuzzes the clipping engine: any input, clipped to a range taken from its
// last bytes, must be refused with a reason or give a clip that reads back
// with the tracks and sample counts the plan promised, at the planned size.
// Reads outside the source's tables or the file show up under the sanitizers.
#include "MemoryFile.h"
#include "playcore/ByteOrder.h"
#include "playcore/MovieClip.h"
#include "playcore/Mp4Movie.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kStepSec = 0.01; // the range is read in hundredths of a second
constexpr unsigned kSteps = 500;  // up to 5 s, past the end of the seeds

// A folder of our own for the outputs, made once and removed at exit.
class OutputFolder {
public:
    OutputFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "fuzz_clip.XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~OutputFolder() {
        std::error_code ec;
        if (!path_.empty()) {
            std::filesystem::remove_all(path_, ec);
        }
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

const OutputFolder& Outputs() {
    static const OutputFolder folder;
    return folder;
}

const playcore::sTAGNODE* Child(const playcore::sTAGNODE* parent, const char (&type)[5]) {
    if (parent == nullptr) {
        return nullptr;
    }
    for (const playcore::sTAGNODE& c : parent->children) {
        if (c.isType(type)) {
            return &c;
        }
    }
    return nullptr;
}

std::vector<const playcore::sTAGNODE*> TrackSampleSizes(const playcore::sMP4MOVIE& movie) {
    std::vector<const playcore::sTAGNODE*> out;
    const playcore::sTAGNODE* moov = Child(&movie.root, "moov");
    if (moov == nullptr) {
        return out;
    }
    for (const playcore::sTAGNODE& trak : moov->children) {
        if (trak.isType("trak")) {
            out.push_back(Child(Child(Child(Child(&trak, "mdia"), "minf"), "stbl"), "stsz"));
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || Outputs().path().empty()) {
        return 0;
    }
    const MemoryFile input("fuzz_clip", data, size);
    if (!input.ok()) {
        return 0;
    }
    // The file keeps its last bytes (a seed's "CSOEND" trailer stays whole);
    // mutating them moves the range.
    const uint8_t* tail = data + size - 4;
    const double from = (playcore::ReadBE16(tail) % kSteps) * kStepSec;
    const double length = (playcore::ReadBE16(tail + 2) % kSteps + 1) * kStepSec;

    playcore::MovieClip clip;
    if (!clip.Open(input.path(), "") || !clip.Plan({from, from + length})) {
        if (clip.error().empty()) {
            std::abort(); // a refusal always says why
        }
        return 0;
    }
    const playcore::ClipPart part = *clip.mainPart();
    const std::string out = Outputs().path() + "/clip.MP4";
    if (clip.Write(out, "", 100, nullptr)) {
        std::error_code ec;
        if (std::filesystem::file_size(out, ec) != part.outputBytes) {
            std::abort();
        }
        auto movie = playcore::OpenMovieStructure(out);
        if (!movie || movie->root.children.size() < 3 || !movie->root.children[1].isType("moov")) {
            std::abort();
        }
        const auto tables = TrackSampleSizes(*movie);
        if (tables.size() != part.tracks.size()) {
            std::abort();
        }
        for (size_t k = 0; k < tables.size(); ++k) {
            if (tables[k] == nullptr || tables[k]->payload.size() < 12 ||
                playcore::ReadBE32(tables[k]->payload.data() + 8) != part.tracks[k].samples) {
                std::abort();
            }
        }
        std::filesystem::remove(out, ec);
    } else if (clip.error().empty()) {
        std::abort();
    }
    return 0;
}
