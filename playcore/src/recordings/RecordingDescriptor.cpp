/*
 * Builds RecordingDescriptor entries for recording lists, and folder entries beside them.
 * PairRecordingFile takes one main or rear file and looks up its partner, refusing a pair already
 * present in the list. MakeRecordingDescriptor fills in names, sizes, list index, serial, parking
 * flag and name initial. It draws the index and serial from the shared DescriptorCounters. Sizes
 * come from the counters' RecordingFileFacts when a fact is on record, otherwise from opening the
 * file.
 */
#include "playcore/RecordingDescriptor.h"

#include "playcore/OpenRegularFile.h"

#include "playcore/RecordingFileFacts.h"
#include "playcore/RecordingNames.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace playcore {
namespace {

bool HasMp4Extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // The dot must be fourth from the end: "x.MP4" passes, "x.MP44" and "x.M4" fail; only 'M' and
    // 'P' ignore case.
    if (dot == std::string_view::npos || name.size() - dot != 4) {
        return false;
    }
    const std::string_view ext = name.substr(dot + 1);
    return (ext[0] == 'M' || ext[0] == 'm') && (ext[1] == 'P' || ext[1] == 'p') && ext[2] == '4';
}

// Opens the file for reading and returns its size; nothing for a path that
// does not name a readable regular file. What `facts` knows of the file is
// taken instead of opening it.
bool OpenedFileSize(const std::string& path, uint64_t& size, const RecordingFileFacts* facts) {
    if (path.empty()) {
        return false;
    }
    if (facts != nullptr) {
        // A recorded fact answers without touching the disk; only an Unreadable fact fails, so an
        // incomplete file still counts as opened.
        if (const std::optional<RecordingFileFact> fact = facts->Find(path)) {
            size = fact->size;
            return fact->completeness != RecordingCompleteness::Unreadable;
        }
    }
    struct stat st {};
    const int fd = OpenRegularFile(path, &st);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

} // namespace

const std::string& DescriptorName(const RecordingDescriptor& d) {
    // A rear-only recording has an empty main name, so its rear name stands for it.
    return d.mainName.empty() ? d.rearName : d.mainName;
}

bool PairRecordingFile(const std::string& path, const RecordingList& list, std::string& mainOut,
                       std::string& rearOut) {
    const std::string_view name = FileNamePart(path);
    std::string main;
    std::string rear;
    if (IsMainFileName(name)) {
        main = path;
        rear = FindPartnerFile(path);
    } else if (IsRearFileName(name)) {
        rear = path;
        main = FindPartnerFile(path);
    } else {
        return false;
    }
    for (const RecordingDescriptor& d : list) {
        // Empty paths never match, so a missing partner cannot hit a listed entry; if either file
        // is already listed the pair is refused and mainOut and rearOut are left untouched.
        if ((!main.empty() && d.mainPath == main) || (!rear.empty() && d.rearPath == rear)) {
            return false;
        }
    }
    mainOut = std::move(main);
    rearOut = std::move(rear);
    return true;
}

bool MakeRecordingDescriptor(const std::string& mainPath, const std::string& rearPath,
                             RecordingList& list, DescriptorCounters& counters) {
    const std::string_view mainName = FileNamePart(mainPath);
    const std::string_view rearName = FileNamePart(rearPath);
    const bool mainOk = IsMainFileName(mainName) && HasMp4Extension(mainName);
    // One valid name is enough, so a rear file without a main file still gets a descriptor.
    if (!mainOk && !(IsRearFileName(rearName) && HasMp4Extension(rearName))) {
        return false;
    }
    RecordingDescriptor d;
    d.mainPath = mainPath;
    d.mainName = std::string(mainName);
    d.rearPath = rearPath;
    d.rearName = std::string(rearName);
    // Post-increment: the first descriptor after the counter is reset gets index 0.
    d.listIndex = counters.listCounter++;
    d.serial = counters.serials->Next();
    d.group = 0;
    d.marked = 0;

    const bool mainOpened = OpenedFileSize(mainPath, d.mainSize, counters.facts);
    const bool rearOpened = OpenedFileSize(rearPath, d.rearSize, counters.facts);
    // The descriptor is kept if either of its two files could be opened.
    if (!mainOpened && !rearOpened) {
        return false;
    }
    d.parking = IsParkingTrigger(TriggerCode(DescriptorName(d))) ? 1 : 0;
    // Only a main name with a trigger code gets an initial; "123_104530A_M.MP4" gives '1' (0x31),
    // and a rear-only descriptor gets 0.
    d.nameInitial = TriggerCode(d.mainName) != kNoTrigger ? FirstUtf16Unit(d.mainName) : 0;
    list.push_back(std::move(d));
    return true;
}

void MakeFolderDescriptor(const std::string& folderPath, RecordingList& list) {
    RecordingDescriptor d;
    d.mainPath = folderPath;
    std::string_view trimmed = folderPath;
    // Trailing slashes are trimmed only to find the name, and mainPath keeps them: "/media/DCIM/"
    // gives "DCIM", while "/" gives an empty name.
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.remove_suffix(1);
    }
    d.mainName = std::string(FileNamePart(trimmed));
    // A folder entry draws nothing from the counters; index, serial and group are all -1.
    d.listIndex = -1;
    d.serial = -1;
    d.group = -1;
    d.mainSize = kFolderEntrySize;
    d.rearSize = kFolderEntrySize;
    list.push_back(std::move(d));
}

} // namespace playcore
