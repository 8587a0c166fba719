// An output file that appears under its final name only when it is complete.
//
// Bytes go to a temporary file in the target's folder; Commit() flushes it to
// the disk, gives it the final name and syncs the folder, so a crash, a full
// disk or a pulled card never leaves a half-written file under the final
// name. Destroying an uncommitted file removes the temporary.
//
// The temporary is anonymous where the file system allows it (O_TMPFILE:
// ext4, btrfs, xfs, tmpfs, ...): it has no name until the commit links it in,
// so it vanishes with the process whatever ends it, SIGKILL and power loss
// included. Elsewhere (FAT, or no /proc to link from) it is a hidden sibling
// ".<name>.XXXXXX", registered with TemporaryCleanup so that SIGINT, SIGTERM
// and SIGHUP remove it in a program that installed that cleanup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace playcore {

class AtomicOutputFile {
public:
    struct Options {
        // Permission bits of the new file; negative: 0666 less the process's
        // umask, as a plain create would give.
        int mode = -1;
        // A file being replaced passes its permission bits on to the new one.
        bool keepExistingMode = false;
        // A final name that is a symbolic link stays a link: the file it
        // names is the one replaced (finalPath() then names that file).
        bool followSymlink = false;
        // A file the commit replaces is kept aside (hidden, beside it) until
        // Release, so that Withdraw can put it back.
        bool undoable = false;
    };

    AtomicOutputFile() = default;
    ~AtomicOutputFile();
    AtomicOutputFile(const AtomicOutputFile&) = delete;
    AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

    // Creates the temporary file beside finalPath. False with error() set when
    // the folder cannot be written (or a link to follow cannot be resolved).
    bool Open(const std::string& finalPath) { return Open(finalPath, Options{}); }
    bool Open(const std::string& finalPath, const Options& options);

    bool Write(const void* data, size_t length);
    // Appends `length` bytes of `sourceFd` starting at `offset`, by the
    // kernel's copy_file_range where it can, else through a bounded buffer.
    // The source must allow positioned reads (a regular or a /proc file).
    bool CopyFrom(int sourceFd, uint64_t offset, uint64_t length);

    // Flushes the data and the mode to the disk without naming the file
    // (Commit does it too). Outputs that must appear together sync each
    // first, so that a full disk fails before any of them is named. A failed
    // sync removes the temporary.
    bool Sync();
    // Flushes, gives the file its final name and syncs the folder. An
    // existing file of that name is replaced, unless `replaceExisting` is
    // false: then it is left alone, the commit fails and finalExisted() is
    // set. A failed commit removes the temporary.
    bool Commit(bool replaceExisting = true);
    // Removes the temporary file; the final name is left as it was.
    void Abandon();
    // Removes the file the last successful Commit put in place, when the
    // final name still holds that file, and puts back the file it replaced
    // when the commit was undoable: the undo of a commit whose companion
    // output failed. False when there is nothing of ours to remove.
    bool Withdraw();
    // Lets go of the replaced file an undoable commit kept (removing it);
    // done too by the next Open and by the destructor.
    void Release();

    bool isOpen() const { return fd_ >= 0; }
    // Whether the open temporary has no name (see above).
    bool isAnonymous() const { return fd_ >= 0 && tempPath_.empty(); }
    // Whether the last commit failed because the final name was taken.
    bool finalExisted() const { return existed_; }
    uint64_t BytesWritten() const { return written_; }
    const std::string& error() const { return error_; }
    const std::string& finalPath() const { return finalPath_; }
    // The temporary's name; empty when it is anonymous or nothing is open.
    const std::string& temporaryPath() const { return tempPath_; }

private:
    bool Fail(const std::string& what);
    bool FailAndAbandon(const std::string& what);
    bool OpenNamed(const std::string& folder);
    bool LinkAnonymous(bool replaceExisting);
    bool PlaceAtFinal();
    const std::string& TempName() const;
    void ReleaseCommitted();

    int fd_ = -1;
    int cleanupSlot_ = -1;
    uint64_t written_ = 0;
    bool existed_ = false;
    bool synced_ = false;
    // The committed file, held open until the next Open (or destruction) so
    // that Withdraw compares against an inode number nobody else can reuse.
    int committedFd_ = -1;
    // The replaced file an undoable commit keeps, and its cleanup slot.
    std::string heldPath_;
    int heldSlot_ = -1;
    Options options_;
    std::string finalPath_;
    std::string tempPath_;
    std::string error_;
};

} // namespace playcore
