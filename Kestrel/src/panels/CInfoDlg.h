// The information panel beside the video: for the frame being played the
// recording's date and time, the playback-speed label, the vehicle speed,
// the three acceleration values and icons for the rear camera's resolution,
// the sensor status letter and GPS reception; and three toggles that switch
// the graph's three curves (each press posts UM_INFO_TOGGLE to the main
// window with the curve's index and its new state).
//
// The panel draws everything itself from the values the main window stores
// on each position update. In the small layout it sits beside the video, in
// the medium layout it is the large panel, the large layout draws a status strip at the
// foot of the main window (`stripParent`) while the panel itself is hidden.
#pragma once

#include "panels/InfoPanelLayout.h"

#include <playcore/CalendarTime.h>

#include <QImage>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

namespace kestrel {

class CInfoStrip;
class CInfoToggle;
class UiResources;

class CInfoDlg : public QWidget {
    Q_OBJECT
public:
    // One curve toggle per axis channel (0..2).
    static constexpr int kToggleCount = 3;

    // What the position update stores (Clear sets these defaults).
    struct Values {
        // Front-back, left-right, up-down: the sample's values in stored
        // order; -5.0 or less for none.
        std::array<double, 3> g{-5.0, -5.0, -5.0};
        int status = 'M';
        bool gpsValid = false;
        double speed = -1.0; // km/h, negative for none
    };

    CInfoDlg(QWidget* parent, const UiResources& ui, QObject* messageTarget, QWidget* stripParent);
    ~CInfoDlg() override;

    // The main window's layout; `fullScreen` hides the status strip as well.
    void SetLayout(Layout layout, bool fullScreen = false);
    Layout layout() const { return layout_; }

    // The playback-speed label by speed code (none for an unknown code).
    void SetSpeedCode(int speedCode);
    const QString& caption() const { return caption_; }

    // The commit step: the recording's start, the icon code (its resolution
    // code), the frame period and the length in frames.
    void SetStartTime(const playcore::CalendarTime& start, bool valid);
    void SetIconCode(int code);
    void SetFramePeriod(float periodMs);
    void SetLength(int64_t frames) { length_ = frames; }

    // The position update: the values of the frame's sample, then the frame,
    // which paints the panel at once (unless `paint` is false: full screen).
    void SetValues(const Values& values);
    const Values& values() const { return values_; }
    void SetFrame(int32_t frame, bool paint = true);
    int32_t frame() const { return frame_; }

    // Playback stopped or a new list: no values, no frame, letter 'M', no
    // GPS, no icon; paints at once.
    void Clear();

    // The toggles (front-back, left-right, up-down); on while the curve shows.
    bool toggle(int index) const;
    // Sets a toggle without telling the main window.
    void SetToggle(int index, bool on);
    CInfoToggle* toggleButton(int index) const { return toggles_[static_cast<size_t>(index)]; }

    // The texts drawn now (tests read what the panel shows).
    QString AccelText(int column) const;
    QString DateText() const;
    QString SpeedText() const;

    // The panel as drawn now in layouts 0 and 1 (without the toggles), or the
    // status strip in layout 2.
    QImage Render() const;
    CInfoStrip* strip() const { return strip_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void OnToggle(int index);
    void PaintPanel(QPainter& p, QSize size) const;
    void PaintStrip(QPainter& p) const;
    void PaintTexts(QPainter& p, const InfoPanelGeometry& g) const;
    void PlaceStrip();
    void PaintNow();

    const UiResources& ui_;
    QObject* target_;
    QWidget* stripParent_;
    CInfoStrip* strip_ = nullptr;
    std::array<CInfoToggle*, kToggleCount> toggles_{};
    Layout layout_ = Layout::Small;
    bool fullScreen_ = false;
    QString caption_;
    bool dateValid_ = false;
    playcore::CalendarTime start_;
    int iconCode_ = 0;
    float framePeriod_ = 0.0f;
    int64_t length_ = 0;
    int32_t frame_ = -1;
    Values values_;
    mutable QImage background_; // the panel's background at its current size
};

} // namespace kestrel
