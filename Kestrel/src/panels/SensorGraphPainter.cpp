/*
 * Renders the acceleration graph into an image. First the background strip is tiled across the
 * width. Then each drawn channel gets a one-pixel bar wherever its bar height changes. The blocks
 * of type 8 follow along the foot, and each marker becomes a full-height line with its label or
 * icon. Bars and marker lines are OR-ed onto the image; blocks and labels are painted over it. On
 * request, the x of every marker drawn is collected per channel.
 */
#include "panels/SensorGraphPainter.h"

#include "panels/GraphGeometry.h"
#include "skin/SensorArt.h"
#include "skin/UiResources.h"

#include <QPainter>
#include <algorithm>

namespace kestrel {

SensorGraphPainter::SensorGraphPainter(const UiResources& ui)
    : strip_(SensorArt::GraphStrip(ui.Font(9), {ui.Text(65), ui.Text(66), ui.Text(67)})),
      icon_(SensorArt::MarkerIcon()), labelFont_(ui.Font(10)), dpiScale_(ui.dpiScale()) {
    // Labels are drawn without antialiasing.
    labelFont_.setStyleStrategy(QFont::NoAntialias);
}

// Types 5 to 10 and any unlisted type are white.
QColor SensorGraphPainter::MarkerColor(int type) {
    switch (type) {
    case 0:
    case 1:
        return QColor(0, 255, 0);
    case 2:
        return QColor(255, 0, 0);
    case 3:
    case 4:
        return QColor(128, 128, 255);
    case 11:
        return QColor(255, 255, 0);
    case 12:
        return QColor(255, 0, 255);
    case 13:
        return QColor(0, 255, 255);
    default:
        return QColor(255, 255, 255);
    }
}

// Type 11 has no text because it is drawn as the marker icon.
QString SensorGraphPainter::MarkerLabel(int type) {
    switch (type) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
        return QStringLiteral("G");
    case 5:
        return QStringLiteral("M");
    case 6:
        return QString::fromUtf8("\xE2\x80\xBB"); // reference mark
    case 7:
        return QStringLiteral("P");
    case 8:
        return QStringLiteral("#");
    case 9:
        return QStringLiteral("O");
    case 10:
        return QStringLiteral("R");
    case 12:
        return QString::fromUtf8("\xE2\x96\xB2"); // up triangle
    case 13:
        return QString::fromUtf8("\xE2\x96\xBC"); // down triangle
    default:
        return {};
    }
}

QColor SensorGraphPainter::BarColor(int channel) {
    return SensorArt::CurveColor(channel);
}

QImage SensorGraphPainter::Paint(
    const GraphScene& scene,
    std::array<std::vector<GraphMarkerPoint>, playcore::kEventChannelCount>* points) const {
    // Cleared before any early return, so the caller never keeps points from a previous paint.
    if (points != nullptr) {
        for (auto& list : *points) {
            list.clear();
        }
    }
    // An empty client gives a null image.
    if (scene.client.isEmpty()) {
        return {};
    }
    const int width = scene.client.width();
    const int height = scene.client.height();
    QImage image(scene.client, QImage::Format_RGB32);
    image.fill(SensorArt::GraphBase());
    QPainter p(&image);

    // A step of 0 or less lays the tiles edge to edge.
    const int tileStep = scene.tileStep > 0 ? scene.tileStep : strip_.width();
    for (int x : TileXs(width, strip_.width(), tileStep)) {
        p.drawImage(x, 0, strip_);
    }

    // The left margin is not part of the plot.
    const int plotWidth = width - scene.leftMargin;
    if (scene.samples == nullptr || scene.frameMap == nullptr || scene.samples->empty() ||
        plotWidth <= 0) {
        return image;
    }
    const std::vector<playcore::AccelSample>& samples = *scene.samples;
    const playcore::SensorPositions positions(samples.size(), *scene.frameMap);
    const double ppp = PixelsPerPosition(plotWidth, positions.count(), scene.timeFactor);
    // With no usable scale only the background is returned.
    if (ppp <= 0.0) {
        return image;
    }
    const GraphBands bands = BandsForStrip(strip_.height());

    // Bars: one stroke where a value's bar changes.
    p.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
    for (int channel = 0; channel < 3; ++channel) {
        if (!scene.flags.drawn(channel)) {
            continue;
        }
        const QColor color = BarColor(channel);
        const int baseline = bands.baseline[channel];
        // Starting at 0 means a leading run of zero-height values draws nothing.
        int lastHeight = 0;
        for (int32_t i = 0; i < positions.count(); ++i) {
            const int32_t s = positions.SampleAt(i);
            if (s < 0) {
                continue;
            }
            const int d = BarHeight(samples[static_cast<size_t>(s)].v[static_cast<size_t>(channel)],
                                    bands.scale);
            // Unchanged heights are skipped, so a flat run leaves only its first stroke.
            if (d == lastHeight) {
                continue;
            }
            lastHeight = d;
            const int x = scene.leftMargin + PositionX(i, ppp) + 1;
            // Stops at the first stroke past the right edge; the remaining positions of this
            // channel are not looked at.
            if (x >= width) {
                break;
            }
            const int shown = ClampBar(d, bands.limit);
            if (shown > 0) {
                // Both cases include the baseline row. With baseline 50, a height of 3 fills rows
                // 48..50 and -3 fills rows 50..52.
                p.fillRect(QRect(x, baseline - shown + 1, 1, shown), color);
            } else if (shown < 0) {
                p.fillRect(QRect(x, baseline, 1, -shown), color);
            }
        }
    }

    const playcore::GraphMarks marks = scene.events != nullptr
                                           ? playcore::CollectGraphMarks(*scene.events, scene.flags)
                                           : playcore::GraphMarks{};

    // Blocks of type 8 over the foot of the graph. Neighbouring blocks meet
    // without overlapping, so a run is veiled evenly.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // One pixel wider than the truncated scale: 2.5 pixels per position gives 3.
    const int blockWidth = static_cast<int>(ppp) + 1;
    int blockEnd = 0;
    for (int32_t position : marks.blocks) {
        const int x = scene.leftMargin + PositionX(position, ppp);
        // Starting at the previous block's end avoids overlap. Blocks at x 10 and 12, each 3 wide,
        // fill 10..12 and 13..14.
        const int from = std::max(x, blockEnd);
        const int to = std::min(x + blockWidth, width);
        if (from < to) {
            p.fillRect(QRect(from, height - kBlockHeight, to - from, kBlockHeight), BlockColor());
            blockEnd = to;
        }
    }

    // Markers: a line over the whole height and the type's label.
    p.setFont(labelFont_);
    const int labelHeight = QFontMetrics(labelFont_).height();
    for (const playcore::EventEntry& m : marks.markers) {
        const int x = scene.leftMargin + PositionX(m.position, ppp);
        // A marker past the right edge ends the loop and is not collected.
        if (x >= width) {
            break;
        }
        if (points != nullptr) {
            (*points)[static_cast<size_t>(m.channel)].push_back({x, m.type});
        }
        // Lines are OR-ed like the bars; the label that follows is painted over them.
        p.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
        p.fillRect(QRect(x, 0, 1, height), MarkerColor(m.type));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        const int row = playcore::MarkerRow(m.type);
        // Row 0 puts the label 5 pixels above the foot. With height 100 and a 13-pixel font it
        // sits at y 82.
        const int y = row > 0 ? LabelRowY(row, dpiScale_) : height - 5 - labelHeight;
        // Type 11 shows the marker icon instead of text.
        if (m.type == 11) {
            p.drawImage(x + 1, y, icon_);
        } else {
            p.setPen(Qt::white);
            p.drawText(QRect(x + 1, y, 40, labelHeight), Qt::AlignLeft | Qt::AlignTop,
                       MarkerLabel(m.type));
        }
    }
    return image;
}

} // namespace kestrel
