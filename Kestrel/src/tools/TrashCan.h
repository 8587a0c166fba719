// Moving a recording's files to the desktop's trash (the freedesktop.org
// trash): the user's own trash under the data folder, or the medium's
// .Trash-<uid> folder for a file on another file system. The user's trash is
// made first when it does not exist yet (a fresh account has no data
// folder), so a file is never "trashed" into a folder of the working
// directory.
#pragma once

#include <string>

namespace kestrel {

class TrashCan {
public:
    // The user's trash: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash when
    // the variable is unset, empty or not absolute.
    static std::string HomeTrash();
    // Makes the user's trash with its files/ and info/ folders (new folders
    // readable by the user only); false when it cannot be made.
    static bool MakeHomeTrash();
    // Moves one file to a trash. An empty path or a file already gone counts
    // as done. False when no trash takes it: the file is then where it was.
    static bool MoveToTrash(const std::string& path);
    // Whether `pathInTrash` names an entry in the files/ folder of a trash.
    static bool IsTrashEntry(const std::string& pathInTrash);
};

} // namespace kestrel
