// brivona-tool classify: what the viewer makes of file names - the answer to
// "why is my file not listed?".
#include "RecordingJson.h"

#include "playcore/MovieProbe.h"
#include "playcore/OpenRegularFile.h"
#include "playcore/RecordingNames.h"
#include "playcore/TextEscape.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// One line for the tool's list of commands.
const char* help_classify() {
    return "classify NAME... [--json]       show how file names are classified";
}

namespace {

using namespace playcore;

const char kUsage[] =
    "usage: brivona-tool classify NAME... [--json]\n"
    "For each name (or path) prints the results of the viewer's name tests:\n"
    "camera, joined, main, rear, mainOrRear, recordingFile, folder, trigger, label,\n"
    "joinCount, stripped, base, and a verdict saying why it is or is not listed\n"
    "(for an existing file also whether the scan takes it: readable and complete;\n"
    "--json adds exists, readable and complete). Names are printed escaped\n"
    "(\\n, \\xHH) in the text output.\n";

// Indexed by trigger code: code 5 gives 'O', code 6 'R'.
const char kTriggerLetters[] = "AGMPSORTU"; // by code

// The tests run in order and the first match gives the verdict: control character, listed
// recording file, folder name, no trigger, refused trigger, wrong extension, JN name, and
// otherwise the pattern hint. Only the name part is tested, except the recording-file test, which
// takes the whole argument.
std::string Verdict(const std::string& arg) {
    const std::string_view name = FileNamePart(arg);
    for (char c : name) {
        // The cast keeps bytes from 0x80 up from reading as negative and counting as control
        // characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return "not listed: the name holds a control character (shown escaped above)";
        }
    }
    if (IsRecordingFileName(arg)) {
        return IsMainFileName(name) ? "listed: main-camera recording file"
                                    : "listed: rear-camera recording file";
    }
    if (IsRecordingFolderName(name)) {
        return "recording folder name: shown in the tree when it holds complete recordings";
    }
    const int code = TriggerCode(name);
    if (code == kNoTrigger) {
        return "not listed: no trigger letter A, G, M, P or S before _M.MP4 or _R.MP4";
    }
    // Codes from 5 up name known triggers that file names may not use; code 5 reports the letter
    // O.
    if (code >= 5) {
        return std::string("not listed: the trigger letter ") + kTriggerLetters[code] +
               " is known but not accepted in file names";
    }
    // The extension is checked only when the name has a dot; a name reaching here that ends in
    // ".Mp4" gets the mixed-case message.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        const std::string_view ext = name.substr(dot);
        if (ext != ".MP4" && ext != ".mp4") {
            return "not listed: the extension must be MP4 or mp4 (mixed case is refused)";
        }
    }
    if (name.substr(0, 2) == "JN") {
        return "not listed: JN joined names are neither main nor rear files";
    }
    return "not listed: the name does not match NNN_HHMMSST_C.MP4 or JKnn_NNN_HHMMSST_C.MP4 "
           "(T = A G M P S, C = M or R)";
}

// Whether an existing path can be read as the scans read it; "" when it
// can (or does not exist), else why not.
std::string WhyUnreadable(const std::string& path, bool* exists) {
    // lstat decides whether the path exists, so a dangling symbolic link counts as existing; stat
    // then follows links to see whether it is a folder.
    struct stat st {};
    *exists = ::lstat(path.c_str(), &st) == 0;
    if (!*exists) {
        return {};
    }
    // A folder is readable when it can be opened for listing; a dangling link fails stat and goes
    // on to the file test below.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        DIR* dir = ::opendir(path.c_str());
        if (dir == nullptr) {
            return std::strerror(errno);
        }
        ::closedir(dir);
        return {};
    }
    // Any other path is opened as the scan opens files, so a FIFO under the name fails instead of
    // blocking.
    const int fd = OpenRegularFile(path);
    if (fd < 0) {
        return OpenRegularFileError(errno);
    }
    ::close(fd);
    return {};
}

// Why the scan does not take an existing file with a recording's name.
const char* IncompleteReason(RecordingCompleteness c) {
    switch (c) {
    case RecordingCompleteness::TooShort:
        return "it is shorter than the 260 bytes every recording starts with";
    case RecordingCompleteness::NotMp4:
        return "it does not start as an MP4 file (no \"ftyp\" box)";
    case RecordingCompleteness::NoTrailer:
        return "it has no \"CSOEND\" trailer at its end, so the recording was cut short "
               "(as by a power loss while recording)";
    // Complete and Unreadable give no reason; Classify passes neither of them here.
    default:
        return "";
    }
}

// The verdict of a name the scan would list, for the existing, readable file
// behind it: the scan only starts from a complete file, and takes an
// incomplete one only as the partner of a complete file of the other camera.
std::string FileVerdict(const std::string& arg, const std::string& byName,
                        RecordingCompleteness completeness) {
    // A complete file keeps the verdict its name earned.
    if (completeness == RecordingCompleteness::Complete) {
        return byName;
    }
    const std::string why = IncompleteReason(completeness);
    // An incomplete file is still listed when its partner exists and is itself complete.
    const std::string partner = FindPartnerFile(arg);
    if (!partner.empty() && IsCompleteRecording(partner)) {
        return "listed with its partner " + std::string(FileNamePart(partner)) +
               ", which is complete; this file itself is incomplete: " + why;
    }
    return "not listed: the file is incomplete: " + why;
}

// One argument's results. The name tests fill camera through base; exists, complete and unreadable
// come from the disk and stay false or empty for a path that does not exist.
struct Row {
    std::string arg;
    bool exists = false;
    bool complete = false;
    std::string unreadable;
    bool camera, joined, main, rear, mainOrRear, recordingFile, folder;
    int trigger;
    std::string label;
    int joinCount;
    std::string stripped, base, verdict;
};

Row Classify(const std::string& arg) {
    const std::string_view name = FileNamePart(arg);
    Row r;
    r.arg = arg;
    r.camera = IsCameraFileName(name);
    r.joined = IsJoinedFileName(name);
    r.main = IsMainFileName(name);
    r.rear = IsRearFileName(name);
    r.mainOrRear = IsMainOrRearFileName(name);
    r.recordingFile = IsRecordingFileName(arg);
    r.folder = IsRecordingFolderName(name);
    r.trigger = TriggerCode(name);
    r.label = TriggerLabel(name);
    r.joinCount = JoinCount(name);
    r.stripped = StripJoinPrefix(name);
    r.base = RecordingBaseName(arg);
    r.verdict = Verdict(arg);
    // The disk checks run after the name verdict so that they can wrap or replace it.
    r.unreadable = WhyUnreadable(arg, &r.exists);
    // The name verdict is kept after the reason, as in "not listed: the file exists but cannot be
    // read (Permission denied); by its name: listed: ...".
    if (!r.unreadable.empty()) {
        r.verdict = "not listed: the file exists but cannot be read (" + r.unreadable +
                    "); by its name: " + r.verdict;
    } else if (r.exists && r.recordingFile) {
        const RecordingCompleteness c = CheckRecordingCompleteness(arg);
        r.complete = c == RecordingCompleteness::Complete;
        // When the completeness check cannot read the file, the name verdict stands.
        if (c != RecordingCompleteness::Unreadable) {
            r.verdict = FileVerdict(arg, r.verdict, c);
        }
    }
    return r;
}

const char* YesNo(bool b) {
    return b ? "yes" : "no";
}
} // namespace

// Options may come anywhere among the names. --help prints the usage and exits 0 even when names
// are given; no names gives the usage on stderr and exit 2. Any verdict exits 0.
int cmd_classify(int argc, char** argv) {
    bool json = false;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            names.emplace_back(argv[i]);
        }
    }
    if (names.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Used only with --json: every row goes into one array, printed once all names are done.
    JsonWriter out(2);
    if (json) {
        out.BeginArray();
    }
    for (const std::string& name : names) {
        const Row r = Classify(name);
        if (json) {
            out.BeginObject();
            out.Key("name").String(r.arg);
            out.Key("camera").Bool(r.camera);
            out.Key("joined").Bool(r.joined);
            out.Key("main").Bool(r.main);
            out.Key("rear").Bool(r.rear);
            out.Key("mainOrRear").Bool(r.mainOrRear);
            out.Key("recordingFile").Bool(r.recordingFile);
            out.Key("folder").Bool(r.folder);
            out.Key("trigger").Int(r.trigger);
            out.Key("label").String(r.label);
            out.Key("joinCount").Int(r.joinCount);
            out.Key("stripped").String(r.stripped);
            out.Key("base").String(r.base);
            out.Key("exists").Bool(r.exists);
            // Derived: a path that does not exist reports readable as false.
            out.Key("readable").Bool(r.exists && r.unreadable.empty());
            out.Key("complete").Bool(r.complete);
            out.Key("verdict").String(r.verdict);
            out.EndObject();
        } else {
            // One line of name tests, then the verdict on an indented line. Name, stripped, base
            // and verdict are escaped so that control characters cannot break the lines; an empty
            // label shows as "-".
            std::printf("%s: camera=%s joined=%s main=%s rear=%s mainOrRear=%s "
                        "recordingFile=%s folder=%s trigger=%d label=%s joinCount=%d "
                        "stripped=%s base=%s\n  %s\n",
                        playcore::EscapeForText(r.arg).c_str(), YesNo(r.camera), YesNo(r.joined),
                        YesNo(r.main), YesNo(r.rear), YesNo(r.mainOrRear), YesNo(r.recordingFile),
                        YesNo(r.folder), r.trigger, r.label.empty() ? "-" : r.label.c_str(),
                        r.joinCount, playcore::EscapeForText(r.stripped).c_str(),
                        playcore::EscapeForText(r.base).c_str(),
                        playcore::EscapeForText(r.verdict).c_str());
        }
    }
    if (json) {
        out.EndArray();
        std::printf("%s\n", out.str().c_str());
    }
    return 0;
}
