/*
 * Writes one clip that runs from one recording into the next. Each recording's part is first
 * written to hidden part files beside the outputs, and the join engine then merges those parts
 * into the named outputs. The order of calls is fixed: check the cameras and outputs, name the
 * parts, write the first part, then the next part, then OpenFirst, MergeNext and WriteJoined. Once
 * the job exists, it is released on every return. The part files are unregistered and deleted when
 * `parts` goes out of scope, on success as well as on failure.
 */
#include "playcore/ClipAcross.h"

#include "playcore/TemporaryCleanup.h"

#include <filesystem>
#include <vector>

namespace playcore {

namespace {

// The hidden files the two clips are written to before they are joined,
// removed when this goes away (and by the signal cleanup meanwhile).
class PartFiles {
public:
    // Unregisters each slot before deleting its file, so the signal cleanup stops tracking a path
    // that is about to disappear. Removal errors go into `ec` and are ignored, so the destructor
    // never throws.
    ~PartFiles() {
        for (size_t i = 0; i < paths_.size(); ++i) {
            UnregisterTemporary(slots_[i]);
            std::error_code ec;
            std::filesystem::remove(paths_[i], ec);
        }
    }

    // A hidden name beside `output` for one part; "" for no output.
    std::string Name(const std::string& output, const char* part) {
        // An empty output means that camera is not written, so nothing is registered for it.
        if (output.empty()) {
            return "";
        }
        const std::filesystem::path out(output);
        // For example, output "/v/clip.mp4" with part "first" gives "/v/.clip.mp4.first".
        const std::string path =
            (out.parent_path() / ("." + out.filename().string() + "." + part)).string();
        paths_.push_back(path);
        // `slots_[i]` belongs to `paths_[i]`; the destructor relies on the two vectors staying in
        // step.
        slots_.push_back(RegisterTemporary(path));
        return path;
    }

private:
    std::vector<std::string> paths_;
    std::vector<int> slots_;
};

} // namespace

bool WriteClipAcross(MovieClip& first, MovieClip& next, const std::string& mainOut,
                     const std::string& rearOut, int progressTotal, const JoinProgress& progress,
                     const std::atomic<bool>* cancel, std::string* error) {
    // Both recordings must have the same cameras: a main part in both or in neither, and the same
    // for the rear part.
    if ((first.mainPart() == nullptr) != (next.mainPart() == nullptr) ||
        (first.rearPart() == nullptr) != (next.rearPart() == nullptr)) {
        *error = "the next recording does not have the same cameras";
        return false;
    }
    // Refuses any output path that either recording reports as one of its sources.
    for (const std::string* out : {&mainOut, &rearOut}) {
        if (first.IsSource(*out) || next.IsSource(*out)) {
            *error = "the clip would replace one of its sources: " + *out;
            return false;
        }
    }
    PartFiles parts;
    const std::string firstMain = parts.Name(mainOut, "first");
    const std::string firstRear = parts.Name(rearOut, "first");
    const std::string nextMain = parts.Name(mainOut, "next");
    const std::string nextRear = parts.Name(rearOut, "next");
    // The single 0 for the whole operation; the part writes below get no progress callback.
    if (progress) {
        progress(0, progressTotal);
    }
    if (!first.Write(firstMain, firstRear, progressTotal, nullptr, cancel)) {
        *error = first.error();
        return false;
    }
    if (!next.Write(nextMain, nextRear, progressTotal, nullptr, cancel)) {
        *error = next.error();
        return false;
    }
    sMULTIMOVIE job;
    // Used only after `job` is declared; it copies the join's error and frees the job before
    // failing.
    auto fail = [&] {
        *error = job.error;
        ReleaseJoin(job);
        return false;
    };
    // A camera takes part in the join only when the recording has it and its output is named.
    const bool withMain = first.mainPart() != nullptr && !mainOut.empty();
    const bool withRear = first.rearPart() != nullptr && !rearOut.empty();
    if (!OpenFirst(job, withMain ? firstMain : "", withRear ? firstRear : "") ||
        !MergeNext(job, withMain ? nextMain : "", withRear ? nextRear : "")) {
        return fail();
    }
    // The join's own 0 was reported above.
    auto joined = [&](int value, int total) {
        // Drops the join's own 0 so the caller sees 0 only once.
        if (progress && value > 0) {
            progress(value, total);
        }
    };
    if (!WriteJoined(job, withMain ? mainOut : "", withRear ? rearOut : "", progressTotal, joined,
                     cancel)) {
        return fail();
    }
    // The job is released on success too; `parts` then deletes the hidden part files.
    ReleaseJoin(job);
    return true;
}

} // namespace playcore
