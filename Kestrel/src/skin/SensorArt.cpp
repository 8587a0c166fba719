/*
 * Paints the graph and panel artwork into fresh QImages. Transparent supplies the clear canvases
 * the icons start from, and Badge turns a size, two colours and a label into the rounded badges
 * behind the resolution, status and GPS icons. CurveColor maps a column to one of three curve
 * colours from the panel text module. GraphStrip labels its bands with those colours and Toggle
 * draws its tick with them, so band labels, ticks and curves match.
 */
#include "skin/SensorArt.h"

#include <playcore/PanelText.h>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace kestrel {

namespace {

// Premultiplied ARGB filled with transparent, so every pixel left unpainted stays see-through when
// the image is composited.
QImage Transparent(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Sized in pixels rather than points, so the text follows the badge's pixel height regardless of
// the screen's DPI.
QFont BadgeFont(int pixels) {
    QFont f;
    f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")});
    f.setPixelSize(pixels);
    f.setBold(true);
    return f;
}

// A rounded badge with a short text.
QImage Badge(QSize size, QColor fill, QColor text, const QString& label) {
    QImage image = Transparent(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(text, 1));
    p.setBrush(fill);
    // The half-pixel inset puts the 1-pixel outline on the edge pixels' centres, so it stays
    // inside the image.
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 3, 3);
    // The text is 11/20 of the badge height: an 18-pixel badge gets 9-pixel text and a 22-pixel
    // one gets 12 (242 / 20 in integer division).
    p.setFont(BadgeFont(size.height() * 11 / 20));
    p.setPen(text);
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, label);
    return image;
}

} // namespace

// Columns 0 and 1 each pick their own entry; every other value, negative ones included, takes
// entry 2, so the index never leaves the three colours.
QColor SensorArt::CurveColor(int column) {
    const playcore::PanelRgb& c = playcore::kPanelCurveColors[column == 0   ? 0
                                                              : column == 1 ? 1
                                                                            : 2];
    return QColor(c.r, c.g, c.b);
}

QImage SensorArt::GraphStrip(const QFont& labelFont, const QStringList& bandNames) {
    const QSize size = kGraphStripSize;
    QImage image(size, QImage::Format_RGB32);
    image.fill(GraphBase());
    QPainter p(&image);
    // The plot area: a faint vertical gradient per band.
    const int half = size.height() / 2;
    // With the 70-pixel strip, half = 35, third = 11 and twoThirds = 23, so the zero lines fall at
    // y = 13, 35 and 57.
    const int third = half / 3;
    const int twoThirds = 2 * half / 3;
    const int baselines[3] = {third + 2, third + 1 + twoThirds, third + 2 * twoThirds};
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(playcore::kPanelBackground.r, playcore::kPanelBackground.g,
                           playcore::kPanelBackground.b));
    g.setColorAt(1, QColor(18, 21, 29));
    // The plot fill starts at x = 50; the first 50 columns are overpainted further down as the
    // label margin.
    p.fillRect(QRect(50, 0, size.width() - 50, size.height()), g);
    // Scale marks every 50 pixels and the limits of each band.
    p.setPen(QColor(32, 36, 48));
    // Marks start at 100 because x = 50 is already the plot's left edge; on 656 pixels they end at
    // 650.
    for (int x = 100; x < size.width(); x += 50) {
        p.drawLine(x, 0, x, size.height() - 1);
    }
    // Each band's limit lines sit 13 - 3 = 10 pixels either side of its zero line (3/23, 25/45,
    // 47/67), so neighbouring bands never overlap.
    const int limit = baselines[0] - 3;
    for (int band = 0; band < 3; ++band) {
        p.setPen(QColor(34, 38, 50));
        p.drawLine(50, baselines[band] - limit, size.width() - 1, baselines[band] - limit);
        p.drawLine(50, baselines[band] + limit, size.width() - 1, baselines[band] + limit);
        p.setPen(QColor(64, 70, 86));
        p.drawLine(50, baselines[band], size.width() - 1, baselines[band]);
    }
    // The margin with the band names.
    p.fillRect(QRect(0, 0, 50, size.height()), QColor(30, 34, 44));
    p.setPen(QColor(70, 76, 92));
    p.drawLine(49, 0, 49, size.height() - 1);
    QFont font = labelFont;
    font.setPixelSize(11);
    p.setFont(font);
    // At most three names are drawn, and fewer when fewer are given. Each sits in a 16-pixel-high
    // box centred on its band's zero line, in a slightly darker shade of that band's curve colour.
    for (int band = 0; band < 3 && band < bandNames.size(); ++band) {
        p.setPen(CurveColor(band).darker(115));
        p.drawText(QRect(4, baselines[band] - 8, 44, 16), Qt::AlignLeft | Qt::AlignVCenter,
                   bandNames[band]);
    }
    return image;
}

QImage SensorArt::MarkerIcon() {
    const int s = kMarkerIconSide;
    QImage image = Transparent(QSize(s, s));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 30, 0), 1));
    p.setBrush(QColor(255, 210, 0));
    // Half-pixel coordinates put the 1-pixel outline on pixel centres inside the 11-pixel square;
    // the line and dot drawn next sit inside the triangle.
    p.drawPolygon(QPolygonF({QPointF(5.5, 0.5), QPointF(10.5, 10.5), QPointF(0.5, 10.5)}));
    p.setPen(QPen(QColor(30, 20, 0), 1.4));
    p.drawLine(QPointF(5.5, 3.5), QPointF(5.5, 7.2));
    p.drawPoint(QPointF(5.5, 9.0));
    return image;
}

QImage SensorArt::PanelBackground(QSize size) {
    // expandedTo raises a zero or negative width or height to 1, so a panel that isn't laid out
    // yet still gets a valid image.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, image.height());
    g.setColorAt(0, QColor(40, 44, 54));
    g.setColorAt(1, QColor(22, 25, 32));
    p.fillRect(image.rect(), g);
    p.setPen(QColor(70, 76, 90));
    p.drawLine(0, 0, image.width() - 1, 0);
    return image;
}

QImage SensorArt::Placeholder(QSize size) {
    // Uses the same 1 x 1 floor as the background; the fill's alpha of 170 lets whatever is behind
    // show through the dark frame.
    QImage image = Transparent(size.expandedTo(QSize(1, 1)));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(76, 82, 96), 1));
    p.setBrush(QColor(12, 14, 18, 170));
    p.drawRoundedRect(QRectF(0.5, 0.5, image.width() - 1, image.height() - 1), 3, 3);
    return image;
}

QImage SensorArt::ResolutionIcon(int code, bool large) {
    static const char* const labels[6] = {"SD", "480", "720", "960", "1080", "4K"};
    // Codes outside 1..6 return a null QImage. Inside that range, code n draws labels[n - 1]; for
    // example, code 3 takes the third label in a 40 x 18 badge, or 48 x 22 when large.
    if (code < 1 || code > 6) {
        return {};
    }
    const QSize size = large ? QSize(48, 22) : QSize(40, 18);
    return Badge(size, QColor(30, 70, 140), QColor(230, 240, 255),
                 QString::fromLatin1(labels[code - 1]));
}

QImage SensorArt::StatusIcon(bool alternate) {
    // Both letters use a 24 x 18 badge with 9-pixel text; only the colours and the letter differ.
    return alternate ? Badge(QSize(24, 18), QColor(170, 30, 30), Qt::white, QStringLiteral("R"))
                     : Badge(QSize(24, 18), QColor(60, 66, 80), QColor(220, 224, 232),
                             QStringLiteral("M"));
}

QImage SensorArt::GpsIcon() {
    return Badge(QSize(36, 18), QColor(20, 110, 60), QColor(220, 255, 230), QStringLiteral("GPS"));
}

QImage SensorArt::Toggle(int column, bool on) {
    const int s = kToggleSide;
    QImage image = Transparent(QSize(s, s));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 156, 170), 1));
    p.setBrush(QColor(20, 22, 28));
    p.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), 2, 2);
    if (on) {
        QPen tick(CurveColor(column), 2.2);
        tick.setCapStyle(Qt::RoundCap);
        tick.setJoinStyle(Qt::RoundJoin);
        p.setPen(tick);
        p.setBrush(Qt::NoBrush);
        QPainterPath path;
        // The tick's coordinates are fixed pixels for the 15-pixel side. It is drawn only when on,
        // so the off image is the bare box.
        path.moveTo(3.5, 7.5);
        path.lineTo(6.5, 10.5);
        path.lineTo(11.5, 4.0);
        p.drawPath(path);
    }
    return image;
}

} // namespace kestrel
