/*
 * Writes one CSV line per recording into a file named after the first recording's start time.
 * ExportCsv opens the output through OpenCsvFile, which builds the name from RecordingStartTime
 * and CsvFileName and writes the column titles. Then, for each recording, CsvRow reads facts from
 * the movie structure (ReadCsvMovieFacts) and formats them (FormatCsvRow). A recording whose
 * timing cannot be used becomes a placeholder row with the same ten columns. Cancellation is
 * checked and progress reported once per row. On any failure the file is abandoned; it is
 * finished, with the caller's replace policy, only after the last row.
 */
#include "playcore/CsvExport.h"

#include "playcore/OpenRegularFile.h"

#include "playcore/Mp4Movie.h"
#include "playcore/RecordingNames.h"
#include "playcore/UiText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace playcore {

namespace fs = std::filesystem;

namespace {

// Frame rates above this come from a damaged time table, not a camera.
constexpr double kMaxCsvFrameRate = 1000.0;

// Column titles, in column order.
constexpr int kHeaderTextIds[] = {181, 182, 33, 41, 40, 42, 176, 36, 167, 168};

// The main camera's movie when it has one, else the rear one; empty only when both paths are
// empty, and every reader of times and frames then gives up.
const std::string& MoviePath(const RecordingDescriptor& r) {
    return r.mainPath.empty() ? r.rearPath : r.mainPath;
}

// A missing name still fills its column, so every row keeps ten fields.
std::string NameOrDash(const std::string& name) {
    return name.empty() ? "-" : name;
}

// The calendar fields normalised as a wall-clock time (no time zone, so no
// daylight-saving gap or overlap can move it).
bool NormalisedTime(const CalendarTime& t, std::tm* out) {
    // A zero year, month or day cannot be normalised; callers then print the raw fields or give
    // up.
    if (t.year == 0 || t.month == 0 || t.day == 0) {
        return false;
    }
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    // timegm normalises out-of-range fields (hour 24 on the last day of a month becomes 00:00 on
    // the first of the next), and gmtime_r splits the result back into fields.
    const time_t secs = ::timegm(&tm);
    // -1 is both timegm's error value and the last second of 31 Dec 1969, so on that day it is
    // taken as a time rather than a failure.
    if (secs == static_cast<time_t>(-1) && !(t.year == 1969 && t.month == 12 && t.day == 31)) {
        return false;
    }
    return ::gmtime_r(&secs, out) != nullptr;
}

// Size in bytes from the stat filled while opening; 0 for an empty path, a file that cannot be
// opened or a non-positive size.
uint64_t FileBytes(const std::string& path) {
    if (path.empty()) {
        return 0;
    }
    struct stat st {};
    const int fd = OpenRegularFile(path, &st);
    if (fd < 0) {
        return 0;
    }
    const uint64_t size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    ::close(fd);
    return size;
}

// Integer part of the 16.16 width in the first "tkhd" of the movie; -1 when
// the movie has no "stsz" or no usable track header.
int FirstTrackWidth(const sMP4MOVIE& movie) {
    // Both lists must be non-empty, and only the first track header is read.
    if (movie.lists.stsz.empty() || movie.lists.tkhd.empty()) {
        return -1;
    }
    const std::vector<uint8_t>& p = movie.lists.tkhd.front()->payload;
    if (p.empty()) {
        return -1;
    }
    // Version 1 headers carry 64-bit times, which moves the width 12 bytes on.
    const std::size_t at = p[0] == 1 ? 88 : 76;
    // Both bytes of the width's integer part must be inside the payload.
    if (p.size() < at + 2) {
        return -1;
    }
    // The high two bytes of the 16.16 value: 0x07 0x80 gives 1920.
    return (p[at] << 8) | p[at + 1];
}

// Names kept, every other field a dash or a fixed "fps"/"0MB", so the row has the same ten columns
// as a real one.
std::string Placeholder(const RecordingDescriptor& r) {
    return NameOrDash(r.mainName) + "," + NameOrDash(r.rearName) + ",-,-,-,-,-,fps,0MB,0MB\r\n";
}

} // namespace

// Rates measured from the time table near 5, 27.5 or 28 are snapped to that value: 4.9 gives 5.0,
// 27.6 gives 27.5, 27.75 gives 28.0. Anything else, such as 29.97, is kept as it is.
double SnapCsvFrameRate(double rate) {
    if (rate >= 4.75 && rate < 5.25) {
        return 5.0;
    }
    if (rate >= 27.25 && rate < 27.75) {
        return 27.5;
    }
    if (rate >= 27.75 && rate < 28.25) {
        return 28.0;
    }
    return rate;
}

// Opens the movie at MoviePath; empty when there is no path, the structure cannot be opened or it
// holds no start time.
std::optional<CalendarTime> RecordingStartTime(const RecordingDescriptor& recording) {
    const std::string& path = MoviePath(recording);
    if (path.empty()) {
        return std::nullopt;
    }
    std::unique_ptr<sMP4MOVIE> movie = OpenMovieStructure(path);
    CalendarTime t;
    if (!movie || !GetStartDateTime(*movie, &t)) {
        return std::nullopt;
    }
    return t;
}

// Normalised fields in the form Dv_YYYYMMDD_HHMMSS.csv; empty when the time cannot be normalised
// or does not fit the buffer.
std::string CsvFileName(const CalendarTime& start) {
    std::tm tm{};
    if (!NormalisedTime(start, &tm)) {
        return {};
    }
    char buf[64];
    if (std::strftime(buf, sizeof buf, "Dv_%Y%m%d_%H%M%S.csv", &tm) == 0) {
        return {};
    }
    return buf;
}

// The ten titles of language row 0 joined with nothing added between them, then CRLF. OpenCsvFile
// writes the same ids piece by piece instead.
std::string CsvHeaderLine() {
    std::string line;
    for (int id : kHeaderTextIds) {
        line += ui_text(id);
    }
    return line + "\r\n";
}

// Facts the movie cannot give stay at their defaults. movieRead is false when the path is empty or
// the movie cannot be opened, and then nothing else is read. The rear movie supplies only its
// track width, and each file's size comes from its own path, so a missing rear file gives 0.
CsvMovieFacts ReadCsvMovieFacts(const RecordingDescriptor& recording) {
    CsvMovieFacts f;
    const std::string& path = MoviePath(recording);
    if (path.empty()) {
        return f;
    }
    {
        std::unique_ptr<sMP4MOVIE> movie = OpenMovieStructure(path);
        if (!movie) {
            return f;
        }
        f.movieRead = true;
        f.hasVideo = GetVideoSize(*movie).has_value();
        // Kept as a double because it is only ever divided by a rate.
        f.frameCount = static_cast<double>(GetFrameCount(*movie));
        f.frameRate = GetFrameRate(*movie);
        CalendarTime t;
        if (GetStartDateTime(*movie, &t)) {
            f.start = t;
        }
    } // released before the rear movie is opened
    if (!recording.rearPath.empty()) {
        std::unique_ptr<sMP4MOVIE> rear = OpenMovieStructure(recording.rearPath);
        if (rear) {
            f.rearWidth = FirstTrackWidth(*rear);
        }
    }
    f.mainBytes = FileBytes(recording.mainPath);
    f.rearBytes = FileBytes(recording.rearPath);
    return f;
}

// Every usable-movie check falls back to the placeholder: no movie, no video, a bad rate or
// length, or no start time.
std::string FormatCsvRow(const RecordingDescriptor& r, const CsvMovieFacts& f) {
    if (!f.movieRead || !f.hasVideo) {
        return Placeholder(r);
    }
    // A rate that is not a positive number makes the movie unusable; so
    // do a length of 1.5 s or less and a rate no camera records at (a damaged
    // time table), whose digits would not fit the row's field.
    if (!(f.frameRate > 0.0) || !(f.frameRate <= kMaxCsvFrameRate) ||
        !(f.frameCount / f.frameRate > 1.5)) {
        return Placeholder(r);
    }
    if (!f.start) {
        return Placeholder(r);
    }
    // The snapped rate feeds both the duration and the fps column. 1650 frames measured at 27.6
    // fps use 27.5, so 60 s and "00:01:00".
    const double rate = SnapCsvFrameRate(f.frameRate);
    const double seconds = f.frameCount / rate;
    // The cast truncates, so 61.9 s prints "00:01:01". Hours are not wrapped (100 h prints
    // "100:00:00"), and values past 9e15 print zeros so the cast cannot overflow.
    const long long s = seconds < 9.0e15 ? static_cast<long long>(seconds) : 0;
    char duration[64];
    std::snprintf(duration, sizeof duration, "%02lld:%02lld:%02lld", s / 3600, (s / 60) % 60,
                  s % 60);

    // Dashes stay when the start time has year 0.
    char date[32] = "--/--/--";
    char time[32] = "--:--:--";
    if (f.start->year != 0) {
        std::tm tm{};
        if (NormalisedTime(*f.start, &tm)) {
            std::snprintf(date, sizeof date, "%04d/%02d/%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                          tm.tm_mday);
            std::snprintf(time, sizeof time, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
        } else {
            // A month or day of 0 has no calendar meaning; show the fields.
            std::snprintf(date, sizeof date, "%04d/%02d/%02d", f.start->year, f.start->month,
                          f.start->day);
            std::snprintf(time, sizeof time, "%02d:%02d:%02d", f.start->hour, f.start->minute,
                          f.start->second);
        }
    }
    // 1920 gives "Full HD" and 1280 gives "HD"; any other width, including -1 for no rear movie or
    // no usable header, gives "-".
    const char* rearSize = f.rearWidth == 1920 ? "Full HD" : (f.rearWidth == 1280 ? "HD" : "-");
    char fps[64];
    // One decimal place: 27.5 gives "27.5fps" and 30 gives "30.0fps".
    std::snprintf(fps, sizeof fps, "%.1ffps", rate);
    char sizes[64];
    // Whole MiB rounded down by the 20-bit shift: 1,572,864 bytes gives 1MB. This field also
    // carries the row's CRLF.
    std::snprintf(sizes, sizeof sizes, "%lluMB,%lluMB\r\n",
                  static_cast<unsigned long long>(f.mainBytes >> 20),
                  static_cast<unsigned long long>(f.rearBytes >> 20));
    // The seventh column comes from the recording's name through TriggerLabel.
    return NameOrDash(r.mainName) + "," + NameOrDash(r.rearName) + "," + date + "," + time + "," +
           duration + "," + TriggerLabel(DescriptorName(r)) + "," + rearSize + "," + fps + "," +
           sizes;
}

std::string CsvRow(const RecordingDescriptor& recording) {
    return FormatCsvRow(recording, ReadCsvMovieFacts(recording));
}

// An unknown name or a failed existence check (ec set) counts as existing, so a caller asking
// before the export treats it as taken.
bool CsvFileExists(const RecordingDescriptor& first, const fs::path& folder) {
    const std::optional<CalendarTime> start = RecordingStartTime(first);
    if (!start) {
        return true;
    }
    const std::string name = CsvFileName(*start);
    if (name.empty()) {
        return true;
    }
    std::error_code ec;
    return fs::exists(folder / name, ec) || ec;
}

// Returns false without creating anything when the start time or name is missing; a failed title
// write abandons the created file.
bool OpenCsvFile(const RecordingDescriptor& first, const fs::path& folder, CsvOutputFile& file) {
    const std::optional<CalendarTime> start = RecordingStartTime(first);
    if (!start) {
        return false;
    }
    const std::string name = CsvFileName(*start);
    if (name.empty() || !file.Create(folder / name)) {
        return false;
    }
    // Each title is converted (and limited) on its own, then the line end.
    if (!file.WritePieces({ui_text(181), ui_text(182), ui_text(33), ui_text(41), ui_text(40),
                           ui_text(42), ui_text(176), ui_text(36), ui_text(167), ui_text(168),
                           "\r\n"})) {
        file.Abandon();
        return false;
    }
    return true;
}

// 0 means no message, for Cancelled. All three failure kinds share the cannot-create text.
int CsvExportResult::messageTextId() const {
    switch (status) {
    case CsvExportStatus::Done:
        return kCsvTextDone;
    case CsvExportStatus::Cancelled:
        return 0;
    case CsvExportStatus::NoRecordings:
        return kCsvTextNoRecordings;
    case CsvExportStatus::FileExists:
        return kCsvTextFileExists;
    case CsvExportStatus::CannotCreate:
    case CsvExportStatus::RowFailed:
    case CsvExportStatus::WriteFailed:
        return kCsvTextCannotCreate;
    }
    // Reached only by a status value outside the listed enumerators.
    return kCsvTextCannotCreate;
}

// The file's name depends only on the first recording, so that recording must have a readable
// start time or nothing is written.
CsvExportResult ExportCsv(const fs::path& folder, const RecordingList& recordings,
                          const std::atomic<bool>* cancel,
                          const std::function<void(std::size_t, std::size_t)>& progress,
                          const CsvExportOptions& options) {
    CsvExportResult result;
    if (recordings.empty()) {
        result.status = CsvExportStatus::NoRecordings;
        return result;
    }
    CsvOutputFile file(options.charset);
    if (!OpenCsvFile(recordings.front(), folder, file)) {
        result.status = CsvExportStatus::CannotCreate;
        // With no error from the file, the failure came from the start time or name, not from
        // creating the file.
        result.error =
            file.error().empty() ? "the first recording's start time cannot be read" : file.error();
        return result;
    }
    const std::size_t n = recordings.size();
    bool cancelled = false;
    for (std::size_t i = 0; i < n; ++i) {
        // Checked before each row, so rows already written stay until the discard decision below.
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            cancelled = true;
            break;
        }
        const std::string row = CsvRow(recordings[i]);
        if (row.empty() || !file.WriteLine(row)) {
            // WriteFailed when the disk reported a failure, else RowFailed; the message names the
            // movie that was being processed.
            result.status =
                file.diskFailed() ? CsvExportStatus::WriteFailed : CsvExportStatus::RowFailed;
            result.error = MoviePath(recordings[i]) + ": " + file.error();
            file.Abandon();
            return result;
        }
        ++result.rowsWritten;
        if (progress) {
            progress(i + 1, n);
        }
    }
    // Without discardOnCancel, the rows written before the cancel are kept and the file is
    // finished, reported as Cancelled with its path.
    if (cancelled && options.discardOnCancel) {
        file.Abandon();
        result.status = CsvExportStatus::Cancelled;
        result.rowsWritten = 0;
        return result;
    }
    if (!file.Finish(options.replaceExisting)) {
        result.status =
            file.fileExisted() ? CsvExportStatus::FileExists : CsvExportStatus::WriteFailed;
        result.error = file.error();
        result.rowsWritten = 0;
        return result;
    }
    result.path = file.finalPath();
    result.status = cancelled ? CsvExportStatus::Cancelled : CsvExportStatus::Done;
    return result;
}

} // namespace playcore
