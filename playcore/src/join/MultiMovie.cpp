/*
 * Joins successive recordings of each camera into one file per camera, and separately rewrites a
 * file with its movie header moved ahead of its media data. OpenFirst reads the first recording of
 * each camera and marks the job joinable. Each MergeNext opens the next recordings and merges them
 * into the first trees. WriteJoined writes and names both outputs, and ReleaseJoin drops every
 * tree. A merge that is refused clears joinable and stores the reason but still returns true; only
 * a file that cannot be read stops MergeNext.
 */
#include "playcore/MultiMovie.h"

#include "BoxTreeWriter.h"
#include "playcore/AtomicOutputFile.h"

#include <filesystem>
#include <sys/vfs.h>

namespace playcore {

namespace {

constexpr uint64_t kMaxU32 = 0xFFFFFFFFull;

// An empty path succeeds and leaves the slot as it was.
bool OpenInto(std::unique_ptr<sMP4MOVIE>& slot, const std::string& path, std::string* error) {
    if (path.empty()) {
        return true;
    }
    std::string why;
    slot = OpenMovieStructure(path, &why);
    if (!slot) {
        *error = "cannot read " + path + (why.empty() ? "" : ": " + why);
        return false;
    }
    return true;
}

bool MergeInto(sMULTIMOVIE& job, std::unique_ptr<sMP4MOVIE>& first,
               std::vector<std::unique_ptr<sMP4MOVIE>>& further, const std::string& path) {
    if (path.empty()) {
        return true;
    }
    std::unique_ptr<sMP4MOVIE> next;
    std::string why;
    // The first recorded error is kept; a later read failure does not replace it.
    if (!OpenInto(next, path, &why)) {
        if (job.error.empty()) {
            job.error = why;
        }
        return false;
    }
    // Once joining has been refused, later recordings are still opened, so read failures are still
    // reported, but they are not merged.
    if (job.joinable == 0) {
        return true;
    }
    if (!first) {
        job.joinable = 0;
        job.error = "the first recording has no file of this camera (" + path + ")";
        return true;
    }
    if (!MergeMovie(*first, *next, &why)) {
        job.joinable = 0;
        job.error = why;
        return true;
    }
    // Kept alive in the job because the merged tree now points into this movie's boxes.
    further.push_back(std::move(next));
    return true;
}

// Whether the folder that will hold `path` is on a FAT file system, whose
// files stay below 4 GiB (the cards are often FAT32).
bool OnFat32(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    struct statfs fs {};
    // If statfs fails, the answer is "not FAT", so the 4 GiB check below does not stop the write.
    // A bare file name is checked in the current directory.
    if (::statfs(folder.empty() ? "." : folder.c_str(), &fs) != 0) {
        return false;
    }
    return fs.f_type == 0x4d44; // MSDOS_SUPER_MAGIC
}

// Prepares one output: moves the first file's offsets when its media data
// lands elsewhere in the output (a header that grew in front of it), then
// writes the tree into a temporary file.
bool WriteOne(sMP4MOVIE& movie, const std::string& outPath, AtomicOutputFile& out,
              const std::atomic<bool>* cancel, std::string* error) {
    if (!CheckWritable(movie, SensorBoxRule::Joined, error)) {
        return false;
    }
    std::vector<sTAGNODE*> mdat;
    CollectNodes(movie.root, "mdat", &mdat);
    if (mdat.size() == 1) {
        // Example: if the header grows and the mdat payload moves from 48 to 2000, then 1952 is
        // added to every chunk offset.
        const uint64_t to = OutputMdatPayloadOffset(movie, SensorBoxRule::Joined, false);
        const int64_t delta =
            static_cast<int64_t>(to) - static_cast<int64_t>(mdat[0]->initialPayloadOffset);
        if (!ShiftChunkOffsets(movie, delta, error)) {
            return false;
        }
    }
    uint64_t outputSize = 0;
    for (const sTAGNODE& top : movie.root.children) {
        outputSize += OutputBoxSize(top, SensorBoxRule::Joined);
    }
    // Files of 4 GiB or more are refused only on FAT; other file systems are allowed to take them.
    if (outputSize > kMaxU32 && OnFat32(outPath)) {
        *error = "the joined file would be 4 GiB or larger, which FAT32 cannot hold: " + outPath;
        return false;
    }
    // A joined file replaced by this job comes back if the other camera's
    // output then fails (see WriteJoined).
    AtomicOutputFile::Options options;
    options.undoable = true;
    if (!out.Open(outPath, options)) {
        *error = out.error();
        return false;
    }
    return WriteTopLevel(out, movie, SensorBoxRule::Joined, false, cancel, error);
}

} // namespace

bool OpenFirst(sMULTIMOVIE& job, const std::string& mainPath, const std::string& rearPath) {
    job.joinable = 1;
    return OpenInto(job.mainMovie, mainPath, &job.error) &&
           OpenInto(job.rearMovie, rearPath, &job.error);
}

bool MergeNext(sMULTIMOVIE& job, const std::string& mainPath, const std::string& rearPath) {
    return MergeInto(job, job.mainMovie, job.furtherMain, mainPath) &&
           MergeInto(job, job.rearMovie, job.furtherRear, rearPath);
}

bool WriteJoined(sMULTIMOVIE& job, const std::string& mainOut, const std::string& rearOut,
                 int progressTotal, const JoinProgress& progress, const std::atomic<bool>* cancel) {
    auto report = [&](int value) {
        if (progress) {
            progress(value, progressTotal);
        }
    };
    if (job.joinable == 0) {
        if (job.error.empty()) {
            job.error = "the recordings cannot be joined";
        }
        return false;
    }
    // Equal names matter only when both outputs are written.
    if (!mainOut.empty() && !rearOut.empty() && mainOut == rearOut) {
        job.error = "the two outputs have the same name";
        return false;
    }
    report(0);
    AtomicOutputFile mainFile;
    AtomicOutputFile rearFile;
    // A camera is skipped when it has no movie or no output name.
    if (job.mainMovie && !mainOut.empty() &&
        !WriteOne(*job.mainMovie, mainOut, mainFile, cancel, &job.error)) {
        return false;
    }
    report(50);
    if (job.rearMovie && !rearOut.empty() &&
        !WriteOne(*job.rearMovie, rearOut, rearFile, cancel, &job.error)) {
        return false;
    }
    // Both files are complete: only now do they take their names, both or
    // neither. Both reach the disk first, so a full disk stops the job before
    // either is named; a rear file that then cannot be named takes the main
    // file back out (and puts back the file it replaced).
    for (AtomicOutputFile* f : {&mainFile, &rearFile}) {
        if (f->isOpen() && !f->Sync()) {
            job.error = f->error();
            return false;
        }
    }
    if (mainFile.isOpen() && !mainFile.Commit()) {
        job.error = mainFile.error();
        return false;
    }
    if (rearFile.isOpen() && !rearFile.Commit()) {
        job.error = rearFile.error();
        mainFile.Withdraw();
        return false;
    }
    // Only the merged-in recordings are dropped on success; the first trees stay until
    // ReleaseJoin.
    job.furtherMain.clear();
    job.furtherRear.clear();
    report(100);
    return true;
}

// The further movies are cleared before the first trees they are merged into.
void ReleaseJoin(sMULTIMOVIE& job) {
    job.furtherMain.clear();
    job.furtherRear.clear();
    job.mainMovie.reset();
    job.rearMovie.reset();
}

bool MoveHeaderToFront(const std::string& tempPath, const std::string& outPath,
                       std::string* error) {
    std::string why;
    std::unique_ptr<sMP4CONVERTMOVIE> movie = OpenConvertMovieStructure(tempPath, &why);
    auto fail = [&](const std::string& w) {
        if (error != nullptr) {
            *error = w;
        }
        return false;
    };
    if (!movie) {
        return fail("cannot read " + tempPath + (why.empty() ? "" : ": " + why));
    }
    const sTAGNODE* mdat = nullptr;
    bool moovAfter = false;
    // A moov counts only when it comes after the mdat; a second mdat anywhere is refused.
    for (const sTAGNODE& top : movie->root.children) {
        if (top.isType("mdat")) {
            if (mdat != nullptr) {
                return fail("the file holds more than one media data box");
            }
            mdat = &top;
        } else if (top.isType("moov") && mdat != nullptr) {
            moovAfter = true;
        }
    }
    if (mdat == nullptr || !moovAfter) {
        return fail("the file has no media data box followed by its movie header");
    }
    if (!CheckWritable(*movie, SensorBoxRule::Raw, &why)) {
        return fail(why);
    }
    const uint64_t to = OutputMdatPayloadOffset(*movie, SensorBoxRule::Raw, true);
    // This is how far the media data moves once the header is written ahead of it; every chunk
    // offset is moved by the same amount.
    const int64_t delta =
        static_cast<int64_t>(to) - static_cast<int64_t>(mdat->initialPayloadOffset);
    if (!ShiftChunkOffsets(*movie, delta, &why)) {
        return fail(why);
    }
    AtomicOutputFile out;
    if (!out.Open(outPath)) {
        return fail(out.error());
    }
    if (!WriteTopLevel(out, *movie, SensorBoxRule::Raw, true, nullptr, &why)) {
        return fail(why);
    }
    if (!out.Commit()) {
        return fail(out.error());
    }
    return true;
}

} // namespace playcore
