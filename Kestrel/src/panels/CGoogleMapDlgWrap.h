// The only object through which the main window reaches the map page. It
// answers the page's JS2C_ calls (through the host object of the web view),
// runs statements in the page, keeps the play state, current frame and
// position the page reads, runs the connectivity tester, and decides whether
// the map or the logo panel is on top in the map window.
//
// The page is ready once it has created its map (the map library is local,
// so that needs no network). Missing tiles only hide the tile layer: the
// track is still drawn on a plain background, so page-ready stays set when
// the tile server cannot be reached.
#pragma once

#include "panels/CGoogleMapDlg2.h"
#include "skin/CLogoDlg.h"

#include <player/PlayState.h>

#include <playcore/GpsSample.h>
#include <playcore/MapFeed.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrel {

class MapConnectionTester;

class CGoogleMapDlgWrap : public QObject {
    Q_OBJECT
public:
    // `mainWindow` receives UM_MAP_READY and UM_MAP_REQUEST; the tile
    // template comes from MAP/TILEURL in the settings file in `settingsFolder`.
    CGoogleMapDlgWrap(QObject* mainWindow, const std::filesystem::path& settingsFolder);
    ~CGoogleMapDlgWrap() override;

    // Copies of the track data the page asks for: the folder's GPS list and
    // the GPS list of the track in use of the active camera (false: none).
    using FolderSource = std::function<std::vector<playcore::GpsSample>()>;
    using SectionSource = std::function<bool(std::vector<playcore::GpsSample>*)>;
    void SetSources(FolderSource folder, SectionSource section);

    // The host view and the logo panel of the map window (either may be
    // null); the host's window's visibility is followed as the map panel's.
    void SetPanel(CGoogleMapDlg2* host, CLogoDlg* logo);
    CGoogleMapDlg2* host() const { return host_; }

    // Starts the connectivity tester (the main window does it once); the
    // stop waits for its thread (the destructor stops it too).
    void StartTester();
    void StopTester();

    // ---- the page's calls ----
    bool JS2C_ConnectTest();
    void JS2C_OnInitHtml();
    QVariantList JS2C_GetGPSData();
    QVariant JS2C_GetGridData(int section);
    QString JS2C_GetMarkName(int icon) const;
    QString JS2C_GetRelJpgNum() const;
    void JS2C_OnClickCrashPoint(int ifile, int igrid, int ipos, int valid, double lat, double lng,
                                double speed, double direction);
    QString JS2C_GetMapURL() const;
    QVariantMap JS2C_GetTileURL() const;
    QVariantMap JS2C_SetSend() const;

    // ---- the main window's operations ----
    // Runs a statement in the page; false when there is no page to run it in.
    bool RunScript(const std::string& statement);
    // Only when the page is ready: clears the event markers and position
    // lines, draws the whole track and loads the section `section`.
    void ResetTrack(int section);
    // The page's status: none while playing, "pause" or "stop" (closed counts
    // as stopped); stopping also redraws the marker.
    void SetPlayState(player::PlayState state);
    // The map panel shown or hidden (the tester asks nothing while hidden).
    void Show(bool on);
    void SetCurrentFrame(int frame) { currentFrame_ = frame; }
    void SetPosition(double lat, double lng) {
        lat_ = lat;
        lng_ = lng;
    }
    // Whether the current recording can be shown on the map (it has GPS
    // samples and is not a parking recording); the logo panel covers the
    // map otherwise.
    void SetRecordingUsable(bool usable);

    bool pageReady() const { return pageReady_; }
    bool shown() const { return shown_; }
    int currentFrame() const { return currentFrame_; }
    const QString& playStateText() const { return playStateText_; }
    const playcore::map::TileSource& tiles() const { return tiles_; }
    MapConnectionTester* tester() const { return tester_.get(); }
    // Whether the map (not the logo) is what the map window shows.
    bool mapOnTop() const;

signals:
    void pageReadyChanged(bool ready);

protected:
    // The map window's show and hide events become Show().
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RefreshPanel();

    QObject* mainWindow_;
    QPointer<CGoogleMapDlg2> host_;
    QPointer<CLogoDlg> logo_;
    QPointer<QWidget> mapWindow_;
    std::unique_ptr<MapConnectionTester> tester_;
    playcore::map::TileSource tiles_;
    FolderSource folderSource_;
    SectionSource sectionSource_;
    bool pageReady_ = false;
    bool shown_ = false;
    bool recordingUsable_ = false; // no recording yet
    int currentFrame_ = 0;
    double lat_ = 0.0;
    double lng_ = 0.0;
    QString playStateText_; // "", "pause" or "stop"
};

} // namespace kestrel
