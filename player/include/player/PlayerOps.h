// The 41 player operations, by index and name, that the main window calls
// on a player context. Positions and durations cross this table as video
// frame numbers. Operations that need the display return 0 without effect
// while the session's topology is not ready (before WM_APP + 1003).
#pragma once

#include "player/PlayerContext.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace player {

class CVideoWindow;

using SensorReader =
    std::function<void(const playcore::AccelSample* accel, const playcore::GpsSample* gps)>;

// A context's commit of the sensor track it loaded for the open movie: the
// figures the displays take over, and the track now in use (null when none
// was loaded). The track stays valid, unchanged, until the context releases
// its track or commits another.
struct SensorTrackCommit {
    playcore::SensorCommit figures;
    const playcore::SensorTrack* track = nullptr;
};

struct PlayerOps {
    bool (*Init)(PlayerContext&, CVideoWindow* window, const QString& fontFace); // 0
    int (*Uninit)(PlayerContext&);                                               // 1
    bool (*CheckRecording)(PlayerContext&, const std::string& path);             // 2
    bool (*Open)(PlayerContext&, const std::string& path);                       // 3
    int (*Close)(PlayerContext&);                                                // 4
    bool (*LoadSensorTrack)(PlayerContext&, const std::string& path);            // 5
    int (*ReleaseSensorTrack)(PlayerContext&);                                   // 6
    int (*Play)(PlayerContext&);                                                 // 7
    int (*PlayFromFrame)(PlayerContext&, int64_t frame);                         // 8
    int (*Pause)(PlayerContext&);                                                // 9
    int (*Stop)(PlayerContext&);                                                 // 10
    int64_t (*GetPosition)(PlayerContext&);                                      // 11
    int (*SeekToFrame)(PlayerContext&, int64_t frame);                           // 12
    int (*SeekToFrameAlias)(PlayerContext&, int64_t frame);                      // 13
    PlayerContext* (*SetOptionA)(PlayerContext&, int value);                     // 14
    int (*Reserved15)(PlayerContext&);                                           // 15
    PlayerContext* (*SetDecodeOption)(PlayerContext&, int value);                // 16
    int (*Reserved17)(PlayerContext&);                                           // 17
    int (*SetSpeed)(PlayerContext&, int code);                                   // 18
    bool (*SetStepMode)(PlayerContext&, float value);                            // 19
    bool (*SetKeepAspect)(PlayerContext&, int keep);                             // 20
    int64_t (*GetFrameCount)(PlayerContext&);                                    // 21
    int64_t (*GetFrameCountAlias)(PlayerContext&);                               // 22
    int (*Reserved23)(PlayerContext&);                                           // 23
    float (*GetFramePeriod)(PlayerContext&);                                     // 24
    bool (*GetVideoSize)(PlayerContext&, int* width, int* height);               // 25
    int (*SetVolume)(PlayerContext&, int volume);                                // 26
    bool (*ShowOverlayText)(PlayerContext&, const QString& text);                // 27
    int (*HideOverlayText)(PlayerContext&);                                      // 28
    bool (*SetFlipPosition)(PlayerContext&, int flip);                           // 29
    bool (*SetZoomPan)(PlayerContext&, int zoomX, int zoomY, int panX, int panY, float zoom,
                       int repaint);                           // 30
    int (*Drag)(PlayerContext&, float h, float v, float zoom); // 31
    int (*EndDrag)(PlayerContext&);                            // 32
    int (*ToggleFlip)(PlayerContext&);                         // 33
    int (*SetDisplayMode)(PlayerContext&, int mode);           // 34
    int (*SetAspect)(PlayerContext&, int width, int height);   // 35
    int (*ResetView)(PlayerContext&);                          // 36
    int (*SetPresentationRate)(PlayerContext&, int rate);      // 37
    // The picture shown, as a JPEG (PNG for a ".png" path) at `path`, all or
    // nothing; false with the reason in `error` (may be null).
    bool (*SaveSnapshot)(PlayerContext&, const std::string& path, std::string* error); // 38
    int (*Repaint)(PlayerContext&);                                                    // 39
    bool (*ReapplyZoomPan)(PlayerContext&);                                            // 40

    // The sensor track in use, read through the context so that no caller
    // takes its lock or reaches into its slot. `use` runs under the context
    // lock with the acceleration sample of `frame` and its linked GPS
    // sample, each null when the track or its frame map has none; the
    // pointers are valid only during the call.
    void (*ReadSensorAtFrame)(PlayerContext&, int32_t frame, const SensorReader& use);
    // A copy of the GPS samples of the track in use; false (`out` emptied)
    // when no track is in use.
    bool (*CopyGpsTrack)(PlayerContext&, std::vector<playcore::GpsSample>* out);
    // Empties the preloaded track (its file is not the one opened next).
    int (*DropPreloadedSensorTrack)(PlayerContext&);
    // Moves the track loaded for the open movie into use (the loading track
    // is left empty); called once its loading has returned.
    SensorTrackCommit (*CommitSensorTrack)(PlayerContext&);
    // Reads the sensor track of the recording expected next ahead of its
    // open: `mainPath` into the main context's preload track, or, when that
    // path is empty, `rearPath` into the rear context's. Blocks until done,
    // so it runs on a worker; a later load of the same file takes the track
    // over instead of reading it again.
    void (*PreloadSensorTracks)(PlayerContext& main, PlayerContext& rear,
                                const std::string& mainPath, const std::string& rearPath);

    // What the viewer reads of a context, so that it never reaches into its
    // members: whether Init succeeded (and no Uninit followed), the play
    // state (Closed for a context that is not initialised; atomic, so the
    // view threads may ask too) and the speed code of the last ChangeSpeed
    // (1 normal speed). Init, Uninit and ChangeSpeed run on the
    // user-interface thread, as do the questions about them.
    bool (*IsInitialized)(const PlayerContext&);
    PlayState (*GetPlayState)(const PlayerContext&);
    int (*GetSpeedCode)(const PlayerContext&);
};

// The numbered operations; the sensor operations after them have no number.
inline constexpr int kPlayerOpCount = 41;

// The table with every entry filled (the main window keeps one per context).
PlayerOps MakePlayerOps();

// Speed code to rate for a player that cannot play backwards; the code may
// change (-1 toggles x1 / x0.5). Exposed for the tests and the main window.
float SpeedRate(int* code, int currentCode, bool reverseCapable);

// Frame index of the picture the context's window shows (a picture handed
// to the window and not yet drawn is drawn first), or -1 when it shows none.
// A paused player's clock may stand a frame or two away from that picture
// (early presentation, or a decoder behind a loaded machine): a still's name
// takes its frame from here, so that it names the picture saved. UI thread.
int64_t ShownFrame(PlayerContext& ctx);

// The destination rectangle of the 2D zoom (client rectangle, zoom values,
// native video size); false when nothing is to be applied or it inverts.
struct ZoomRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};
bool ComputeZoomRect(const ZoomRect& client, const ZoomPan& zoom, int videoWidth, int videoHeight,
                     ZoomRect* out);

} // namespace player
