// The GPS track export of the file manager's context menu: the drive of one
// recording or of a folder's recordings, read by the core's track reader and
// written by its formatter, byte for byte what `brivona-tool track` writes.
// The fixes are read first, so a recording without a valid fix is told so
// before any question; then the save dialog asks for the file, its name
// filter choosing the format (GPX 1.1, KML, GeoJSON, CSV), starting in the
// folder of the last export (FOLDERPATH/TRACK_FOLDER) with the recording's
// or folder's name. The file appears only complete (the core's atomic
// writer); the folder is remembered after a successful write.
#pragma once

#include <playcore/TrackExport.h>

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

class QWidget;

namespace kestrel {

class StartupPrompts;
class UiResources;

// The save dialog's name filters, in the order of playcore::TrackFormat's
// choices offered: GPX, KML, GeoJSON, CSV.
QStringList TrackFileFilters();
// The format a filter of TrackFileFilters stands for.
std::optional<playcore::TrackFormat> TrackFormatForFilter(const QString& filter);

class TrackExportCommand {
public:
    TrackExportCommand(QWidget* owner, const UiResources& ui, StartupPrompts& prompts)
        : owner_(owner), ui_(ui), prompts_(prompts) {}

    // True when a file was written.
    bool Run(const std::string& fileOrFolder, const std::string& defaultName);

private:
    // The chosen file and format; nothing when cancelled.
    std::optional<std::pair<std::string, playcore::TrackFormat>>
    AskForFile(const std::string& defaultName);
    void Tell(const QString& text, const QString& caption);

    QWidget* owner_;
    const UiResources& ui_;
    StartupPrompts& prompts_;
};

} // namespace kestrel
