/*
 * Connects the map web page with the main window. The page's JS2C_ calls read three things: track
 * samples through the callbacks given to SetSources, the frame, position and play state the main
 * window stores, and the tile settings read once at construction. The main window's operations run
 * statements in the page through the host view. Three conditions decide through RefreshPanel
 * whether the logo panel covers the map: page readiness (set by JS2C_OnInitHtml, cleared when the
 * host fails), the recording's usability and the host's failure state. The map window's show and
 * hide events, caught by the filter SetPanel installs, feed the tester's panel-shown state.
 */
#include "panels/CGoogleMapDlgWrap.h"

#include "panels/CGoogleMapDlg2.h"
#include "panels/MapConnectionTester.h"
#include "shell/AppMessage.h"
#include "skin/CLogoDlg.h"

#include <playcore/Settings.h>
#include <playcore/UiText.h>

#include <QEvent>

namespace kestrel {

namespace {

// Each double becomes one QVariant in the same order, so the page receives a plain array of
// numbers.
QVariantList ToVariantList(const std::vector<double>& values) {
    QVariantList list;
    list.reserve(static_cast<qsizetype>(values.size()));
    for (const double v : values) {
        list.append(v);
    }
    return list;
}

// Kind names of the event icons, as UI text ids (icon number = index).
constexpr int kMarkNameTexts[] = {72, 73, 75, 74, 76, 77, 78, 79, 80, 143, 144, 70, 68, 69};

} // namespace

CGoogleMapDlgWrap::CGoogleMapDlgWrap(QObject* mainWindow,
                                     const std::filesystem::path& settingsFolder)
    : mainWindow_(mainWindow),
      tiles_(playcore::map::TileSourceFromSetting(playcore::ReadSetting(
          settingsFolder, playcore::settings::kMap, playcore::settings::kTileUrl))) {
    // The tester is built in the body, after the initialiser list, so tiles_ already holds the
    // configured URL whose host root it probes.
    tester_ = std::make_unique<MapConnectionTester>(
        QUrl(QString::fromStdString(playcore::map::TileHostRoot(tiles_.url))));
}

CGoogleMapDlgWrap::~CGoogleMapDlgWrap() {
    // The tester is stopped before the unique_ptr destroys it.
    tester_->Stop();
}

void CGoogleMapDlgWrap::SetSources(FolderSource folder, SectionSource section) {
    folderSource_ = std::move(folder);
    sectionSource_ = std::move(section);
}

void CGoogleMapDlgWrap::SetPanel(CGoogleMapDlg2* host, CLogoDlg* logo) {
    host_ = host;
    logo_ = logo;
    // The filter leaves the previous window first, so a window that no longer holds the panel
    // stops changing shown_.
    if (QWidget* old = mapWindow_.data(); old != nullptr) {
        old->removeEventFilter(this);
    }
    QWidget* window = host != nullptr ? host->window() : nullptr;
    mapWindow_ = window;
    if (window != nullptr) {
        window->installEventFilter(this);
        // The filter only sees later Show and Hide events, so the window's visibility right now is
        // taken at once.
        Show(window->isVisible());
    }
    if (host != nullptr) {
        // On a host failure the page counts as not ready, so the logo covers the map before
        // listeners hear of the change.
        connect(host, &CGoogleMapDlg2::hostFailed, this, [this] {
            pageReady_ = false;
            RefreshPanel();
            emit pageReadyChanged(false);
        });
    }
    // This also runs with a null host, where mapOnTop is false and the logo is shown.
    RefreshPanel();
}

void CGoogleMapDlgWrap::StartTester() {
    tester_->SetPanelShown(shown_);
    tester_->Start();
}

void CGoogleMapDlgWrap::StopTester() {
    tester_->Stop();
}

bool CGoogleMapDlgWrap::JS2C_ConnectTest() {
    // A hidden panel reports no connection whatever the tester last found.
    return shown_ && tester_->reachable();
}

void CGoogleMapDlgWrap::JS2C_OnInitHtml() {
    // Readiness is set before RefreshPanel so that mapOnTop can turn true and the logo can step
    // aside.
    pageReady_ = true;
    PostAppMessage(mainWindow_, UM_MAP_READY, 0, 0);
    RefreshPanel();
    emit pageReadyChanged(true);
}

QVariantList CGoogleMapDlgWrap::JS2C_GetGPSData() {
    const std::vector<playcore::GpsSample> samples =
        folderSource_ ? folderSource_() : std::vector<playcore::GpsSample>();
    // Without a folder source the page gets an empty array.
    return ToVariantList(playcore::map::TrackArray(samples));
}

// The section argument is not used. A missing source, or one returning false, gives a null
// QVariant rather than an empty list.
QVariant CGoogleMapDlgWrap::JS2C_GetGridData(int) {
    std::vector<playcore::GpsSample> samples;
    if (!sectionSource_ || !sectionSource_(&samples)) {
        return {};
    }
    return ToVariantList(playcore::map::TrackArray(samples));
}

QString CGoogleMapDlgWrap::JS2C_GetMarkName(int icon) const {
    // Icon numbers outside the table give an empty string.
    if (icon < 0 || icon >= static_cast<int>(std::size(kMarkNameTexts))) {
        return {};
    }
    return QString::fromUtf8(playcore::ui_text(kMarkNameTexts[icon]));
}

QString CGoogleMapDlgWrap::JS2C_GetRelJpgNum() const {
    return QString::number(currentFrame_);
}

void CGoogleMapDlgWrap::JS2C_OnClickCrashPoint(int, int, int ipos, int, double, double, double,
                                               double) {
    // Of the clicked point only ipos is passed on, as the message's last argument.
    PostAppMessage(mainWindow_, UM_MAP_REQUEST, 0, ipos);
}

QString CGoogleMapDlgWrap::JS2C_GetMapURL() const {
    return QStringLiteral("qrc:/map/leaflet/leaflet.js");
}

QVariantMap CGoogleMapDlgWrap::JS2C_GetTileURL() const {
    return {{QStringLiteral("url"), QString::fromStdString(tiles_.url)},
            {QStringLiteral("attribution"), QString::fromStdString(tiles_.attribution)}};
}

QVariantMap CGoogleMapDlgWrap::JS2C_SetSend() const {
    // The update record the page reads: a fixed command, the stored position formatted by Number,
    // the play status (empty while playing) and an empty end field.
    return {{QStringLiteral("val_command"), QStringLiteral("update")},
            {QStringLiteral("map_lat"), QString::fromStdString(playcore::map::Number(lat_))},
            {QStringLiteral("map_lng"), QString::fromStdString(playcore::map::Number(lng_))},
            {QStringLiteral("map_status"), playStateText_},
            {QStringLiteral("val_end"), QString()}};
}

bool CGoogleMapDlgWrap::RunScript(const std::string& statement) {
    CGoogleMapDlg2* host = host_.data();
    // host_ is a QPointer, so a deleted host reads as null here and nothing runs.
    if (host == nullptr) {
        return false;
    }
    return host->RunScript(QString::fromStdString(statement));
}

void CGoogleMapDlgWrap::ResetTrack(int section) {
    if (!pageReady_) {
        return;
    }
    // Four statements in this order: markers cleared, old lines removed, the whole track drawn,
    // then the section's grid line; their results are not checked.
    RunScript(playcore::map::ClearCrashPos());
    RunScript(playcore::map::RemoveLineList());
    RunScript(playcore::map::CreateLine());
    RunScript(playcore::map::CreateGridLine(section));
}

void CGoogleMapDlgWrap::SetPlayState(player::PlayState state) {
    switch (state) {
    case player::PlayState::Playing:
        playStateText_.clear();
        break;
    case player::PlayState::Paused:
        playStateText_ = QStringLiteral("pause");
        break;
    case player::PlayState::Closed:
    case player::PlayState::Stopped:
        playStateText_ = QStringLiteral("stop");
        RunScript(playcore::map::MoveMarker());
        break;
    }
}

void CGoogleMapDlgWrap::Show(bool on) {
    // Only records the state for JS2C_ConnectTest and the tester; the logo is not refreshed here.
    shown_ = on;
    tester_->SetPanelShown(on);
}

bool CGoogleMapDlgWrap::eventFilter(QObject* watched, QEvent* event) {
    // Only the map window's show and hide events are acted on, and the base class result is
    // returned so no event is swallowed.
    if (watched == mapWindow_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        Show(event->type() == QEvent::Show);
    }
    return QObject::eventFilter(watched, event);
}

void CGoogleMapDlgWrap::SetRecordingUsable(bool usable) {
    // The panel is refreshed only when the value actually changes.
    if (recordingUsable_ != usable) {
        recordingUsable_ = usable;
        RefreshPanel();
    }
}

bool CGoogleMapDlgWrap::mapOnTop() const {
    const CGoogleMapDlg2* host = host_.data();
    if (host == nullptr) {
        return false;
    }
    // The map is on top only when the host has not failed, the page is ready and the recording can
    // be shown.
    return !host->failed() && pageReady_ && recordingUsable_;
}

void CGoogleMapDlgWrap::RefreshPanel() {
    // The host stays shown under the logo while it loads, so the page runs;
    // the logo covers it until the map can be used.
    const bool map = mapOnTop();
    if (CLogoDlg* logo = logo_.data(); logo != nullptr) {
        if (!map) {
            // The logo is raised before it is asked to show, so it lies above the host it covers;
            // with the map on top it is asked to hide.
            logo->raise();
        }
        logo->RequestShow(!map);
    }
}

} // namespace kestrel
