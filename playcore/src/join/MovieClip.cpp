/*
 * Cuts a time range out of a main and/or rear camera recording into new files. Open loads a
 * ClipCamera for each non-empty path. Plan checks the range and lets each camera plan its part.
 * Write sends each planned camera to its own output file. Open and Plan both clear planned_, so
 * Write and the part accessors need a successful Plan after the last Open. Outputs go to temporary
 * files, both are synced, then the main file takes its name first and is withdrawn if the rear
 * file cannot take its own.
 */
#include "playcore/MovieClip.h"

#include "ClipCamera.h"
#include "playcore/AtomicOutputFile.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <tuple>

namespace playcore {

MovieClip::MovieClip() = default;
MovieClip::~MovieClip() = default;

// Clears all earlier state before opening, so a failed Open leaves nothing planned.
bool MovieClip::Open(const std::string& mainPath, const std::string& rearPath) {
    main_.reset();
    rear_.reset();
    planned_ = false;
    error_.clear();
    if (mainPath.empty() && rearPath.empty()) {
        error_ = "no file to clip";
        return false;
    }
    // Main is opened before rear; an empty path leaves its slot empty.
    for (auto [path, slot] : {std::pair{&mainPath, &main_}, std::pair{&rearPath, &rear_}}) {
        if (path->empty()) {
            continue;
        }
        *slot = std::make_unique<ClipCamera>();
        if (!(*slot)->Open(*path, &error_)) {
            slot->reset();
            return false;
        }
    }
    return true;
}

double MovieClip::DurationSec() const {
    // The length comes from the main camera's video when there is one, otherwise from the rear
    // camera's.
    const ClipCamera* c = main_ ? main_.get() : rear_.get();
    if (c == nullptr) {
        return 0;
    }
    return TicksToSeconds(c->VideoEnd(), c->tables[c->video].timescale);
}

bool MovieClip::Plan(const ClipRange& range) {
    planned_ = false;
    error_.clear();
    if (!main_ && !rear_) {
        error_ = "no file to clip";
        return false;
    }
    // The negated comparison also rejects a NaN at either end; an infinite end is let through
    // here, but an infinite start is not.
    if (!(range.toSec > range.fromSec) || !std::isfinite(range.fromSec)) {
        error_ = "the range is empty (its end is not after its start)";
        return false;
    }
    for (ClipCamera* c : {main_.get(), rear_.get()}) {
        if (c != nullptr && !c->Plan(range, &error_)) {
            return false;
        }
    }
    planned_ = true;
    return true;
}

bool MovieClip::IsSource(const std::string& path) const {
    for (const ClipCamera* c : {main_.get(), rear_.get()}) {
        std::error_code ec;
        // The non-throwing overloads are used; a path that does not exist is never equivalent, so
        // exists is checked first.
        if (c != nullptr && !path.empty() && std::filesystem::exists(path, ec) &&
            std::filesystem::equivalent(path, c->movie->path, ec)) {
            return true;
        }
    }
    return false;
}

const ClipPart* MovieClip::mainPart() const {
    return planned_ && main_ ? &main_->part : nullptr;
}

const ClipPart* MovieClip::rearPart() const {
    return planned_ && rear_ ? &rear_->part : nullptr;
}

uint64_t MovieClip::OutputBytes() const {
    uint64_t total = 0;
    for (const ClipPart* p : {mainPart(), rearPart()}) {
        total += p != nullptr ? p->outputBytes : 0;
    }
    return total;
}

bool MovieClip::Write(const std::string& mainOut, const std::string& rearOut, int progressTotal,
                      const JoinProgress& progress, const std::atomic<bool>* cancel) {
    auto report = [&](int value) {
        if (progress) {
            progress(value, progressTotal);
        }
    };
    if (!planned_) {
        error_ = "nothing planned to clip";
        return false;
    }
    // Two empty names are allowed, since an empty name means that camera is not written.
    if (!mainOut.empty() && mainOut == rearOut) {
        error_ = "the two outputs have the same name";
        return false;
    }
    // Each output is checked against both sources, so the rear clip cannot overwrite the main
    // source either.
    for (const std::string* out : {&mainOut, &rearOut}) {
        if (IsSource(*out)) {
            error_ = "the clip would replace its own source: " + *out;
            return false;
        }
    }
    report(0);
    AtomicOutputFile mainFile;
    AtomicOutputFile rearFile;
    AtomicOutputFile::Options options;
    // The files are synced before either is named, so a full disk fails the job before either one
    // replaces anything.
    options.undoable = true; // a replaced clip comes back if the other camera's fails
    const std::tuple<const ClipCamera*, const std::string*, AtomicOutputFile*> outputs[] = {
        {main_.get(), &mainOut, &mainFile}, {rear_.get(), &rearOut, &rearFile}};
    for (const auto& [camera, path, file] : outputs) {
        if (camera != nullptr && !path->empty()) {
            if (!file->Open(*path, options)) {
                error_ = file->error();
                return false;
            }
            if (!camera->Write(*file, cancel, &error_)) {
                return false;
            }
        }
        // Progress reaches 50 after the main step, even when no main file was written.
        if (file == &mainFile) {
            report(50);
        }
    }
    // Both files reach the disk before either is named, so a full disk
    // stops the job with neither in place.
    for (AtomicOutputFile* f : {&mainFile, &rearFile}) {
        if (f->isOpen() && !f->Sync()) {
            error_ = f->error();
            return false;
        }
    }
    if (mainFile.isOpen() && !mainFile.Commit()) {
        error_ = mainFile.error();
        return false;
    }
    if (rearFile.isOpen() && !rearFile.Commit()) {
        error_ = rearFile.error();
        // Withdraws the main output that was already named, so neither clip is left in place.
        mainFile.Withdraw();
        return false;
    }
    report(100);
    return true;
}

} // namespace playcore
