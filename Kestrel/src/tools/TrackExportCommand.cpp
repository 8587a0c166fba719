/*
 * Exports GPS tracks from a recording or folder through a save dialog. Run reads the tracks,
 * refuses when there is no fix, and asks AskForFile for a path and format. It then writes the
 * formatted document and stores the file's folder in the settings. kFilters is the single table
 * behind both the dialog's name filters and the mapping from a chosen filter back to a format.
 */
#include "tools/TrackExportCommand.h"

#include "shell/StartupPrompts.h"
#include "skin/CMsgDlg.h"
#include "skin/UiResources.h"

#include <playcore/Settings.h>
#include <playcore/TextEscape.h>
#include <playcore/UiText.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QtGlobal>
#include <array>
#include <filesystem>
#include <vector>

namespace kestrel {

namespace {

namespace fs = std::filesystem;
using playcore::TrackFormat;

struct FilterFormat {
    const char* filter;
    TrackFormat format;
};
// The order matters: the first entry is the filter selected when the dialog opens and the source
// of its first default suffix. The filter strings must stay distinct, because TrackFormatForFilter
// matches them as exact text.
constexpr std::array<FilterFormat, 4> kFilters{{
    {"GPX 1.1 (*.gpx)", TrackFormat::Gpx},
    {"KML (*.kml)", TrackFormat::Kml},
    {"GeoJSON (*.geojson)", TrackFormat::GeoJson},
    {"CSV (*.csv)", TrackFormat::Csv},
}};

QString Suffix(TrackFormat format) {
    return QString::fromLatin1(playcore::TrackFormatExtension(format));
}

} // namespace

QStringList TrackFileFilters() {
    QStringList filters;
    for (const FilterFormat& f : kFilters) {
        filters << QString::fromLatin1(f.filter);
    }
    return filters;
}

// An exact, case-sensitive comparison; any text that is not one of kFilters' strings gives
// nothing.
std::optional<TrackFormat> TrackFormatForFilter(const QString& filter) {
    for (const FilterFormat& f : kFilters) {
        if (filter == QLatin1String(f.filter)) {
            return f.format;
        }
    }
    return std::nullopt;
}

void TrackExportCommand::Tell(const QString& text, const QString& caption) {
    prompts_.ShowMessage(owner_, ui_, text, caption, MB_OK);
}

std::optional<std::pair<std::string, TrackFormat>>
TrackExportCommand::AskForFile(const std::string& defaultName) {
    // The last export folder comes first. An empty entry, or a folder that no longer exists, falls
    // back to the start directory.
    std::string start =
        ui_.settings().Read(playcore::settings::kFolderPath, playcore::settings::kTrackFolder);
    if (start.empty() || !fs::is_directory(start)) {
        start = ui_.startDirectory().string();
    }
    QFileDialog dialog(owner_, ui_.Text(playcore::kUiTextExportTrack));
    dialog.setObjectName(QStringLiteral("trackExportDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(TrackFileFilters());
    dialog.selectNameFilter(TrackFileFilters().constFirst());
    dialog.setDirectory(QFile::decodeName(start.c_str()));
    // A name typed without an extension gets the chosen format's.
    dialog.setDefaultSuffix(Suffix(kFilters[0].format));
    // The default suffix follows the selected filter. A name typed without an extension then gets
    // the extension of the format that will actually be written.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) {
                         if (const auto format = TrackFormatForFilter(filter)) {
                             dialog.setDefaultSuffix(Suffix(*format));
                         }
                     });
    // The proposed name is the recording's or folder's name plus the first format's extension,
    // matching the filter selected above.
    dialog.selectFile(QFile::decodeName(defaultName.c_str()) + QLatin1Char('.') +
                      Suffix(kFilters[0].format));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    // The format comes from the selected filter, not from the extension in the typed name. A name
    // ending in another format's extension still gets the selected format's content.
    const std::optional<TrackFormat> format = TrackFormatForFilter(dialog.selectedNameFilter());
    if (!format) {
        return std::nullopt;
    }
    // encodeName turns the dialog's name into the local 8-bit file name form that the core's
    // writer receives.
    return std::make_pair(QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString(),
                          *format);
}

bool TrackExportCommand::Run(const std::string& fileOrFolder, const std::string& defaultName) {
    const QString caption = ui_.Text(playcore::kUiTextExportTrack);
    std::vector<playcore::RecordingTrack> tracks;
    std::vector<std::string> skipped;
    std::string error;
    // Reading a folder can take a while. The wait cursor covers only the read, and it is restored
    // before any message box or dialog appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool read = playcore::ReadTracks(fileOrFolder, &tracks, &skipped, &error);
    QApplication::restoreOverrideCursor();
    // Files the reader skipped do not stop the export; each one is only logged, escaped for text.
    for (const std::string& s : skipped) {
        qWarning("BrivonaS: %s", playcore::EscapeForText(s).c_str());
    }
    if (!read) {
        Tell(ui_.Text(playcore::kUiTextTrackWriteFailed)
                 .replace(QLatin1String("%s"), QString::fromStdString(error)),
             QStringLiteral("ERROR"));
        return false;
    }
    // The empty-fix check runs before AskForFile, so the user is never asked for a file that would
    // hold no points.
    if (playcore::CountTrackFixes(tracks) == 0) {
        Tell(ui_.Text(playcore::kUiTextNoGpsFix), caption);
        return false;
    }
    const auto chosen = AskForFile(defaultName);
    if (!chosen) {
        return false;
    }
    const auto& [path, format] = *chosen;
    if (!playcore::WriteTrackDocument(path, playcore::FormatTracks(tracks, format), &error)) {
        Tell(ui_.Text(playcore::kUiTextTrackWriteFailed)
                 .replace(QLatin1String("%s"), QString::fromLocal8Bit(error.c_str())),
             QStringLiteral("ERROR"));
        return false;
    }
    // The folder is stored only after a successful write. A cancelled or failed export leaves the
    // next dialog's start folder unchanged.
    ui_.settings().Write(playcore::settings::kFolderPath, playcore::settings::kTrackFolder,
                         fs::path(path).parent_path().string());
    return true;
}

} // namespace kestrel
