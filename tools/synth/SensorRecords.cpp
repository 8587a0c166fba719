// The camera's "gps0" box: header block, one 79-byte text record per 100 ms
// of movie and the "CSOEND" trailer. All numbers in the records are ASCII
// text at fixed offsets; the reader in the core decodes exactly these fields.
#include "SynthInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace synth {

namespace {

// Every record is 79 bytes; the header block is 26 bytes.
constexpr int kRecordSize = 79;
constexpr size_t kHeaderBlockSize = 26;
constexpr double kDegToRad = std::numbers::pi / 180.0;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Moves the year start to March so the leap day falls last. era counts 400-year cycles of
    // 146097 days, and 719468 is the day count from 0000-03-01 to 1970-01-01. Check for
    // 1970-01-01: era 4, yoe 369, doy 306, doe 135080, and 4*146097 + 135080 - 719468 = 0.
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, with floor division for days before the epoch.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

// Copies len bytes without a bounds check; callers keep at + len inside s.
void Put(std::string& s, size_t at, const char* text, size_t len) {
    std::memcpy(&s[at], text, len);
}

// Writes `value` formatted into exactly `len` characters at `at`.
template <typename... A>
void PutF(std::string& s, size_t at, size_t len, const char* fmt, A... args) {
    // Copies exactly len characters of the formatted text, so callers use formats whose output is
    // len characters long, such as %04d for 4.
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, args...);
    std::memcpy(&s[at], buf, len);
}

// ddmm.mmmm (degreeDigits = 2) or dddmm.mmmm (3) of |degrees|.
void PutCoordinate(std::string& s, size_t at, double degrees, int degreeDigits) {
    // Works in ten-thousandths of a minute. Example: 48.5 degrees gives 29100000, so deg 48, min
    // 30, frac 0, written as "4830.0000". The sign is dropped; the hemisphere goes into its own
    // byte.
    const int64_t total = std::llround(std::fabs(degrees) * 60.0 * 10000.0);
    const int64_t deg = total / 600000;
    const int64_t min = (total % 600000) / 10000;
    const int64_t frac = total % 10000;
    if (degreeDigits == 2) {
        PutF(s, at, 9, "%02lld%02lld.%04lld", static_cast<long long>(deg % 100),
             static_cast<long long>(min), static_cast<long long>(frac));
    } else {
        PutF(s, at, 10, "%03lld%02lld.%04lld", static_cast<long long>(deg % 1000),
             static_cast<long long>(min), static_cast<long long>(frac));
    }
}

void PutMilliG(std::string& s, size_t at, double g) {
    // Milli-g with a sign, for example 1.0 g gives "+1000". Clamping to ±9999 keeps it to 5
    // characters.
    const long v = std::clamp(std::lround(g * 1000.0), -9999L, 9999L);
    PutF(s, at, 5, "%+05ld", v);
}

struct DriveState {
    double lat, lon, speedKmh, headingDeg;
};

// The vehicle's speed (km/h) and heading (degrees) at drive time t seconds:
// smooth, deterministic curves, the same for every file of a drive.
double SpeedAt(const SensorOptions& s, double t) {
    // A cruise speed of 0 or less means a parked vehicle. Otherwise f ranges over about 0.30..1.20
    // of the cruise speed, with periods of 41 s and 13 s.
    if (s.cruiseKmh <= 0.0) {
        return 0.0;
    }
    const double f = 0.75 + 0.35 * std::sin(2.0 * std::numbers::pi * t / 41.0) +
                     0.10 * std::sin(2.0 * std::numbers::pi * t / 13.0);
    return s.cruiseKmh * std::max(0.0, f);
}

double HeadingAt(const SensorOptions& s, double t) {
    // The heading swings ±30 degrees around headingDeg with a 97 s period; a parked vehicle keeps
    // headingDeg.
    if (s.cruiseKmh <= 0.0) {
        return s.headingDeg;
    }
    return s.headingDeg + 30.0 * std::sin(2.0 * std::numbers::pi * t / 97.0);
}

void Advance(const SensorOptions& s, DriveState& d, double t, double dt) {
    // A flat-earth step using 111320 m per degree of latitude, with longitude scaled by
    // cos(latitude) floored at 0.01. Example: 36 km/h for 0.1 s moves 1 m; heading north, that
    // adds about 8.98e-6 degrees of latitude.
    d.speedKmh = SpeedAt(s, t);
    d.headingDeg = HeadingAt(s, t);
    const double metres = d.speedKmh / 3.6 * dt;
    const double h = d.headingDeg * kDegToRad;
    d.lat += metres * std::cos(h) / 111320.0;
    d.lon += metres * std::sin(h) / (111320.0 * std::max(0.01, std::cos(d.lat * kDegToRad)));
}

} // namespace

void detail::DrivePositionAt(const SensorOptions& s, double t, double* lat, double* lon) {
    // Replays the drive from its start in 0.1 s steps, with t rounded to the nearest step and
    // negative t giving the start, so the cost grows with t.
    DriveState d{s.startLatitude, s.startLongitude, SpeedAt(s, 0.0), HeadingAt(s, 0.0)};
    const int steps = static_cast<int>(std::lround(std::max(0.0, t) * 10.0));
    // The same steps as the records take: record m moves at the speed of time m.
    for (int m = 1; m <= steps; ++m) {
        Advance(s, d, m * 0.1, 0.1);
    }
    *lat = d.lat;
    *lon = d.lon;
}

DateTime AddSeconds(const DateTime& t, int64_t seconds) {
    // Converts to seconds since the epoch, adds the offset and splits again, moving a negative
    // remainder into the previous day. Example: 23:59:50 plus 15 s gives 00:00:05 of the next day.
    int64_t total = DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 +
                    t.second + seconds;
    int64_t days = total / 86400;
    int64_t rest = total % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    DateTime r;
    CivilFromDays(days, r.year, r.month, r.day);
    r.hour = static_cast<int>(rest / 3600);
    r.minute = static_cast<int>(rest / 60 % 60);
    r.second = static_cast<int>(rest % 60);
    return r;
}

int64_t FrameDeltaUs(double fps) {
    // A non-positive or NaN rate falls back to 29.1 fps, and the interval is at least 1 µs.
    // Example: 25 fps gives 40000.
    if (!(fps > 0.0)) {
        fps = 29.1;
    }
    return std::max<int64_t>(1, std::llround(1e6 / fps));
}

int FrameCount(const RecordingOptions& o) {
    // At least one frame. Example: 10 s at 30 fps is 10e6/33333 = 300.003, rounded to 300.
    const double frames =
        std::max(0.0, o.durationSec) * 1e6 / static_cast<double>(FrameDeltaUs(o.fps));
    return std::max(1, static_cast<int>(std::lround(frames)));
}

int RecordCount(const RecordingOptions& o) {
    // A non-negative recordCount is used as given; otherwise there are 10 records per second. Both
    // are capped at 65535 because the count field is two bytes.
    if (o.sensor.recordCount >= 0) {
        return std::min(o.sensor.recordCount, 65535);
    }
    return std::clamp(static_cast<int>(std::lround(std::max(0.0, o.durationSec) * 10.0)), 0, 65535);
}

std::string EncodeGps0Box(std::string_view header, uint32_t count, std::string_view records) {
    // Size = box header 8 + CSODAT 6 + header 26 + count 2 + records + CSOEND 6; for example 50
    // records give 3998. The header is cut or padded with spaces to 26 bytes, and the count is
    // written as 16-bit big-endian.
    const uint64_t size = 8 + 6 + kHeaderBlockSize + 2 + records.size() + 6;
    std::string box(8, '\0');
    for (int i = 0; i < 4; ++i) {
        box[static_cast<size_t>(i)] = static_cast<char>((size >> (24 - 8 * i)) & 0xFF);
    }
    Put(box, 4, "gps0", 4);
    box += "CSODAT";
    std::string block(header.substr(0, kHeaderBlockSize));
    block.resize(kHeaderBlockSize, ' ');
    box += block;
    box += static_cast<char>((count >> 8) & 0xFF);
    box += static_cast<char>(count & 0xFF);
    box.append(records);
    box += "CSOEND";
    return box;
}

std::string MakeGps0Box(const RecordingOptions& o) {
    const SensorOptions& s = o.sensor;
    const int n = RecordCount(o);
    // Header block: six verbatim characters, three reference values,
    // orientation letter, seven uninterpreted bytes.
    std::string header(kHeaderBlockSize, '0');
    // Header layout: firmware padded with '0' to six bytes at 0..5, three four-digit references at
    // 6, 10 and 14, the orientation at 18, and zeros at 19..25.
    std::string fw = s.firmware;
    fw.resize(6, '0');
    Put(header, 0, fw.data(), 6);
    for (int i = 0; i < 3; ++i) {
        PutF(header, 6 + 4 * static_cast<size_t>(i), 4, "%04d",
             std::clamp(s.referenceMilliG[i], 0, 9999));
    }
    header[18] = s.orientation;
    Put(header, 19, "0000000", 7);
    // The records back to back; record k + 1's byte 0 is record k's flag byte.
    std::string box(static_cast<size_t>(n) * kRecordSize, '\0');

    // Seeded from o.seed, so the same options give the same noise.
    detail::Random rnd(0x5EED0000ull ^ (uint64_t{o.seed} * 0x100000001B3ull));
    // Carry the drive forward to this file's start.
    const int skip = static_cast<int>(std::lround(std::max(0.0, s.driveOffsetSec) * 10.0));
    DriveState drive{0.0, 0.0, 0.0, 0.0};
    detail::DrivePositionAt(s, skip * 0.1, &drive.lat, &drive.lon);
    double prevSpeed = SpeedAt(s, skip * 0.1);
    double prevHeading = HeadingAt(s, skip * 0.1);

    for (int k = 0; k < n; ++k) {
        const size_t at = static_cast<size_t>(k) * kRecordSize;
        std::string rec(kRecordSize, '0');
        const double t = (skip + k) * 0.1;
        // The first step uses dt 0, so record k sits exactly at DrivePositionAt((skip + k) * 0.1).
        Advance(s, drive, t, k == 0 ? 0.0 : 0.1);

        // The first invalidFirst records are invalid, and so is every invalidEvery-th record; for
        // example 10 marks k = 9, 19, 29.
        bool valid = k >= s.invalidFirst;
        if (s.invalidEvery > 0 && k % s.invalidEvery == s.invalidEvery - 1) {
            valid = false;
        }
        Put(rec, 0, "$GPS,", 5);
        rec[5] = valid ? 'A' : 'V';
        if (valid) {
            PutCoordinate(rec, 6, drive.lat, 2);
            PutCoordinate(rec, 16, drive.lon, 3);
            PutF(rec, 27, 4, "%04ld", std::clamp(std::lround(drive.speedKmh), 0L, 9999L));
        } else {
            Put(rec, 6, "0000.0000", 9);
            Put(rec, 16, "00000.0000", 10);
            Put(rec, 27, "0000", 4);
        }
        // The hemisphere byte is NUL for a negative coordinate and the configured sign letter
        // otherwise; it is written for invalid records too.
        rec[15] = drive.lat < 0 ? '\0' : s.latitudeSign;
        rec[26] = drive.lon < 0 ? '\0' : s.longitudeSign;
        const int corr = s.writeCorrection ? std::clamp(s.correctionSec, -99, 99) : 0;
        // Whole seconds since the start minus the correction: record 25 is start + 2 s - corr.
        const DateTime when = AddSeconds(o.start, k / 10 - corr);
        // ((year % 100) + 100) % 100 keeps the two-digit year non-negative.
        PutF(rec, 31, 12, "%02d%02d%02d%02d%02d%02d", ((when.year % 100) + 100) % 100, when.month,
             when.day, when.hour, when.minute, when.second);
        rec[43] = ',';
        if (s.writeCorrection) {
            PutF(rec, 44, 3, "%+03d", corr);
        } else {
            Put(rec, 44, "***", 3);
        }
        // The heading is brought into [0, 360): -30 becomes ",330.0,000", exactly 10 characters.
        PutF(rec, 47, 10, ",%05.1f,000",
             std::fmod(std::fmod(drive.headingDeg, 360.0) + 360.0, 360.0));

        // Acceleration: lateral from turning, longitudinal from speed change,
        // vertical gravity, plus a little road noise.
        const double dv = (drive.speedKmh - prevSpeed) / 3.6 / 0.1;
        // dv is in m/s² and turn in rad/s. The lateral load is v*ω/g. Noise drops to a fifth when
        // the vehicle is parked.
        const double turn = (drive.headingDeg - prevHeading) * kDegToRad / 0.1;
        prevSpeed = drive.speedKmh;
        prevHeading = drive.headingDeg;
        const double moving = s.cruiseKmh > 0.0 ? 1.0 : 0.2;
        double g[3] = {drive.speedKmh / 3.6 * turn / 9.81 + 0.02 * moving * rnd.Symmetric(),
                       dv / 9.81 + 0.02 * moving * rnd.Symmetric(),
                       1.0 + 0.03 * moving * rnd.Symmetric()};
        int status = s.status;
        // An event covers records k0..k0+len-1. On its axis it adds a half-sine pulse: len 3 gives
        // 0.5, 1.0 and 0.5 of peakG. Codes 5 and 7 mark byte 72 or 74 with 'D'. When events
        // overlap, the last matching status wins.
        for (const SensorEvent& e : s.events) {
            const int k0 = static_cast<int>(std::lround(e.timeSec * 10.0));
            const int len = std::max(1, static_cast<int>(std::lround(e.durationSec * 10.0)));
            if (k < k0 || k >= k0 + len) {
                continue;
            }
            const int axis = e.axis == 'X' ? 0 : e.axis == 'Y' ? 1 : e.axis == 'Z' ? 2 : -1;
            if (axis >= 0) {
                rec[73] = e.axis;
                g[axis] += e.peakG * std::sin(std::numbers::pi * (k - k0 + 0.5) / len);
            }
            if (e.flagCode == 5) {
                rec[72] = 'D';
            } else if (e.flagCode == 7) {
                rec[74] = 'D';
            }
            if (e.status >= 0) {
                status = e.status;
            }
        }
        PutMilliG(rec, 57, g[0]);
        PutMilliG(rec, 62, g[1]);
        PutMilliG(rec, 67, g[2]);
        // The status byte is the raw low 8 bits of status.
        rec[78] = static_cast<char>(status & 0xFF);
        std::memcpy(&box[at], rec.data(), kRecordSize);
    }
    // Flag bytes: the byte after record k (byte 0 of record k + 1) carries its
    // nibbles; the last record's is the trailer's 'C' and cannot be set.
    for (const SensorEvent& e : s.events) {
        // Runs after every record has been copied, because a flag byte overwrites byte 0 of the
        // following record. Example: k0 = 3 and len 2 set the first byte of records 4 and 5. The k
        // + 1 < n limit skips the last record.
        if (e.flagByte < 0) {
            continue;
        }
        const int k0 = static_cast<int>(std::lround(e.timeSec * 10.0));
        const int len = std::max(1, static_cast<int>(std::lround(e.durationSec * 10.0)));
        for (int k = std::max(0, k0); k < k0 + len && k + 1 < n; ++k) {
            box[static_cast<size_t>(k + 1) * kRecordSize] = static_cast<char>(e.flagByte & 0xFF);
        }
    }
    // n is at most 65535 here, so it fits the two-byte count.
    return EncodeGps0Box(header, static_cast<uint32_t>(n), box);
}

} // namespace synth
