// The artwork of the acceleration graph and the information panel, drawn
// with QPainter at the sizes the windows use: the graph's background strip
// (bitmap 162, 656 x 70) and the 11 x 11 icon of marker type 11 (bitmap 176,
// its mask in the alpha channel), the panel's background, the placeholders
// shown where a value is missing, the resolution, status and GPS icons and
// the toggle images (bitmap 365, 15 x 15). Every image is made once per
// process run and size by its caller.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QStringList>

namespace kestrel {

class SensorArt {
public:
    static constexpr QSize kGraphStripSize{656, 70};
    static constexpr int kMarkerIconSide = 11;
    static constexpr int kToggleSide = 15;

    // The background strip: three bands with their zero lines and scale
    // marks, labelled in the band colours in the 50-pixel margin at the left.
    static QImage GraphStrip(const QFont& labelFont, const QStringList& bandNames);
    // What the graph shows below the strip and around the tiles.
    static QColor GraphBase() { return QColor(14, 16, 22); }
    // The icon of marker type 11 (a warning triangle), transparent around it.
    static QImage MarkerIcon();

    // The panel's background at the panel's size.
    static QImage PanelBackground(QSize size);
    // The frame behind a missing value (acceleration, date or speed).
    static QImage Placeholder(QSize size);
    // The icon of an icon code 1..6 (the rear camera's resolution), a little
    // larger in the large panel. Null for other codes.
    static QImage ResolutionIcon(int code, bool large);
    // The status-letter icon: the alternate one for 'R' / 'r'.
    static QImage StatusIcon(bool alternate);
    static QImage GpsIcon();
    // A toggle of column 0..2 (its curve's colour), on or off.
    static QImage Toggle(int column, bool on);

    // The curve colours of the three acceleration values.
    static QColor CurveColor(int column);
};

} // namespace kestrel
