// brivona-tool csv: writes the CSV list of the recordings of a card, a
// folder or a single file, as the viewer's "CSV" command does.
#include "ScanProblems.h"
#include "playcore/CsvExport.h"
#include "playcore/FolderTree.h"
#include "playcore/RecordingDescriptor.h"
#include "playcore/RecordingSource.h"
#include "playcore/UiText.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

// Returns the one-line summary for this command.
const char* help_csv() {
    return "csv [--kind sd|folder|file] [--yes] [--charset SET] SOURCE OUTFOLDER  "
           "write the CSV list of the recordings";
}

namespace {

namespace fs = std::filesystem;
using namespace playcore;

const char kUsage[] =
    "usage: brivona-tool csv [--kind sd|folder|file] [--yes] [--charset SET] SOURCE OUTFOLDER\n"
    "  Collects the recordings of SOURCE (a card's mount point, a folder or one file;\n"
    "  folders are searched three levels deep) and writes Dv_YYYYMMDD_HHMMSS.csv, named\n"
    "  after the first recording, into OUTFOLDER; prints its path.\n"
    "  --kind KIND    how SOURCE is read (default: folder for a folder, file for a file)\n"
    "  --yes          replace an existing file of the same name (otherwise exit status 2)\n"
    "  --charset SET  character set of the file (default: the locale's; UTF-8 for \"C\")\n"
    "  Ctrl-C or SIGTERM stops the export and keeps the rows written so far.\n"
    "exit status: 0 written, 1 error, 2 the file exists (not replaced), 128 + the signal's\n"
    "  number when stopped (130 for Ctrl-C, 143 for SIGTERM)\n";

// The export's cancel flag and the signal that set it: a handler can only
// reach process state.
std::atomic<bool> g_stop{false};
std::atomic<int> g_stopSignal{0};

// Records which signal arrived before raising the flag, so the exit status can be 128 plus that
// signal's number.
extern "C" void OnInterrupt(int signal) {
    g_stopSignal.store(signal);
    g_stop.store(true);
}

// Prints the localized text for textId, and then the detail prefixed by the command name when the
// detail is not empty.
void Message(int textId, const std::string& detail) {
    std::fprintf(stderr, "%s\n", ui_text(textId));
    if (!detail.empty()) {
        std::fprintf(stderr, "brivona-tool csv: %s\n", detail.c_str());
    }
}

} // namespace

// Resolves the source and its kind, collects its recordings through RecordingSource, and writes
// the CSV with ExportCsv while Ctrl-C and SIGTERM act as cancel. Usage errors exit 1 here, not 2;
// 2 is kept for an existing file.
int cmd_csv(int argc, char** argv) {
    std::string kindName;
    std::string charset;
    bool yes = false;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // "-y" is the one short option; other single-dash arguments are taken as positional.
        if (a == "--yes" || a == "-y") {
            yes = true;
        } else if ((a == "--kind" || a == "--charset") && i + 1 < argc) {
            (a == "--kind" ? kindName : charset) = argv[++i];
        } else if (a.rfind("--", 0) == 0 && a.size() > 2) {
            std::fprintf(stderr, "brivona-tool csv: unknown option '%s'\n%s", a.c_str(), kUsage);
            return 1;
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 2) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    std::string source = positional[0];
    const fs::path outFolder = positional[1];

    // Passing ec makes the filesystem calls report errors through it instead of throwing; a failed
    // is_directory reads as false.
    std::error_code ec;
    const bool isDir = fs::is_directory(source, ec);
    if (!fs::exists(source, ec)) {
        Message(kCsvTextNoRecordings, source + ": no such file or folder");
        return 1;
    }
    // Without --kind, the kind follows what SOURCE is on disk; "sd" selects SourceKind::Removable.
    SourceKind kind = isDir ? SourceKind::Folder : SourceKind::File;
    if (kindName == "sd") {
        kind = SourceKind::Removable;
    } else if (kindName == "folder") {
        kind = SourceKind::Folder;
    } else if (kindName == "file") {
        kind = SourceKind::File;
    } else if (!kindName.empty()) {
        std::fprintf(stderr, "brivona-tool csv: unknown kind '%s'\n%s", kindName.c_str(), kUsage);
        return 1;
    }
    // Rejects a kind that does not fit the path: "file" on a folder, or "folder" or "sd" on a
    // file. For example, --kind sd with a file gives false == false and fails.
    if ((kind == SourceKind::File) == isDir) {
        Message(kCsvTextNoRecordings,
                source + (isDir ? ": is a folder, not a file" : ": is a file, not a folder"));
        return 1;
    }
    // Making the path absolute and normal gives RecordingSource a stable form. lexically_normal
    // keeps a trailing separator ("a/b/" stays "a/b/"), so the loop strips it, and size > 1 keeps
    // the root "/" intact.
    source = fs::absolute(source, ec).lexically_normal().string();
    while (source.size() > 1 && source.back() == '/') {
        source.pop_back();
    }
    if (!fs::is_directory(outFolder, ec)) {
        Message(kCsvTextCannotCreate, outFolder.string() + ": no such folder");
        return 1;
    }

    MemoryFolderTree tree;
    SerialCounter serials;
    ScanProblemPrinter problems("csv");
    RecordingSource recordings(tree, serials, &problems);
    // The viewer opens a folder when its tree item is selected; the tool only
    // needs the collection, which reads the source paths.
    recordings.OpenSource(source, kind);
    // Collection reads the source opened just above, so OpenSource must come first.
    const RecordingList list = recordings.CollectRecordings();
    if (list.empty()) {
        Message(kCsvTextNoRecordings, "");
        return 1;
    }
    // The CSV name is derived from the first recording, so only list.front() decides whether the
    // file already exists.
    const bool exists = CsvFileExists(list.front(), outFolder);
    if (exists && !yes) {
        Message(kCsvTextFileExists, "use --yes to replace it");
        return 2;
    }

    // Ctrl-C and SIGTERM cancel: the rows written so far are kept, as the
    // viewer's cancel does. SIGHUP keeps main's handler, which removes the
    // unfinished file.
    const auto oldInt = std::signal(SIGINT, OnInterrupt);
    const auto oldTerm = std::signal(SIGTERM, OnInterrupt);
    CsvExportOptions options;
    options.charset = charset;
    options.replaceExisting = yes || !exists;
    // The export polls g_stop, so the handlers installed just before can stop it between rows.
    const CsvExportResult r = ExportCsv(outFolder, list, &g_stop, {}, options);
    // Back to the handlers main installed (they remove named temporaries).
    std::signal(SIGINT, oldInt);
    std::signal(SIGTERM, oldTerm);

    switch (r.status) {
    case CsvExportStatus::Done:
        std::printf("%s\n", r.path.c_str());
        return 0;
    // A cancelled export keeps a partial file, so its path is still printed on stdout along with
    // the row count.
    case CsvExportStatus::Cancelled:
        std::printf("%s\n", r.path.c_str());
        std::fprintf(stderr, "brivona-tool csv: stopped after %zu of %zu rows\n", r.rowsWritten,
                     list.size());
        // For example, SIGTERM (15) gives 143. If the export reported Cancelled with no signal
        // recorded, it falls back to SIGINT's number.
        return 128 + (g_stopSignal.load() != 0 ? g_stopSignal.load() : SIGINT);
    // The export can still find the file present and not replaced, and reports that with the same
    // status 2 as the early check.
    case CsvExportStatus::FileExists:
        Message(kCsvTextFileExists, "use --yes to replace it");
        return 2;
    default:
        Message(r.messageTextId(), r.error);
        return 1;
    }
}
