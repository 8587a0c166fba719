/*
 * Computes every rectangle of the main window's layouts from fixed pixel numbers and keeps no
 * state. The caption buttons, volume slider and bottom-button row are placed first for all
 * windowed layouts. Each layout then sets the view and the video rectangle and stacks the position
 * slider, info panel, controller, graph and file manager off the video's edges. Full screen, the
 * map window, the separate movie window and the progress bar are derived in the same way from a
 * rectangle the caller passes in.
 */
#include "shell/MainLayout.h"

namespace kestrel {

namespace {

// Buttons are 32 pixels square and start 43 pixels apart, which leaves an 11-pixel gap between
// neighbours.
constexpr int kButtonSize = 32;
constexpr int kButtonPitch = 43;
// The height of each black band above and below a panorama view in the small layout.
constexpr int kPanoramaBand = 45;

// Slot 0 begins at x = 20 + extra, and the row's top is 35 pixels above the client bottom; slot 2
// of a 1120 x 700 client gives (106, 665, 32, 32).
QRect BottomButtonRect(QSize client, int slot, int extra) {
    return QRect(20 + kButtonPitch * slot + extra, client.height() - 35, kButtonSize, kButtonSize);
}

void PlaceCommonControls(LayoutGeometry& g, QSize client) {
    const int right = client.width();
    // The caption buttons hang from the right edge: close spans right - 57 to right - 11, with
    // layout and then minimise directly to its left, so a 1120-wide client puts close at x 1063.
    g.captionButtons[CapClose] = QRect(right - 57, 0, 46, 18);
    g.captionButtons[CapLayout] = QRect(right - 83, 0, 26, 18);
    g.captionButtons[CapMinimise] = QRect(right - 109, 0, 26, 18);
    g.volumeSlider = {QRect(right - 120, client.height() - 30, 100, 20), true};
    // Indices above 12 shift 30 pixels right, opening a gap after the map button; index 13 starts
    // at 20 + 559 + 30 = 609.
    for (int i = 0; i < kBottomButtonCount; ++i) {
        g.bottomButtons[static_cast<size_t>(i)] = {BottomButtonRect(client, i, i > 12 ? 30 : 0),
                                                   true};
    }
}

// x + width and y + height: the exclusive right and bottom edges.
int RightOf(QRect r) {
    return r.x() + r.width();
}
int BottomOf(QRect r) {
    return r.y() + r.height();
}

} // namespace

LayoutGeometry ComputeWindowedLayout(Layout layout, bool panorama, QSize client) {
    LayoutGeometry g;
    PlaceCommonControls(g, client);
    const int clientBottom = client.height();

    switch (layout) {
    case Layout::Small: {
        // In panorama the view is 1106 wide and 322 high between the two bands, while the video
        // rectangle spans view and bands (26 to 438) but keeps the 732 width, so the controls
        // below stay in the narrow column.
        if (panorama) {
            g.view = QRect(7, 71, 1106, 322);
            g.blackBands = {QRect(7, 26, 1106, 45), QRect(7, 393, 1106, 45)};
            g.video = QRect(7, 71 - kPanoramaBand, 732, 322 + 2 * kPanoramaBand);
        } else {
            g.view = QRect(7, 26, 732, 411);
            g.video = QRect(7, 26, 732, 411);
        }
        const QRect& v = g.video;
        g.positionSlider = {QRect(v.x(), BottomOf(v), v.width(), 10), true};
        g.infoPanel = {QRect(v.x(), BottomOf(v) + 10, v.width() - 140, 120), true};
        g.controller = {QRect(RightOf(v) - 140, BottomOf(v) + 10, 140, 120), true};
        // The graph fills from 130 pixels under the video to 40 above the client bottom; without
        // panorama its height is 700 - 437 - 170 = 93.
        g.graph = {QRect(v.x(), BottomOf(v) + 130, v.width(), clientBottom - BottomOf(v) - 170),
                   true};
        // Without panorama the column starts one pixel below the video's top, at 27. With
        // panorama, adding 411 gives 438, under the lower band of the wide view, which leaves a
        // height of 700 - 40 - 438 = 222.
        const int fmTop = v.y() + 1 + (panorama ? 411 : 0);
        g.fileManager = {QRect(RightOf(v), fmTop, 374, clientBottom - 40 - fmTop), true};
        // Only the small layout sets this; the other layouts keep the default false.
        g.mapAllowed = true;
        break;
    }
    case Layout::Medium: {
        // The medium layout ignores panorama; its info panel runs down to 50 pixels above the
        // client bottom, 700 - 50 - 527 = 123 high.
        g.view = QRect(7, 26, 866, 491);
        g.video = g.view;
        const QRect& v = g.video;
        g.positionSlider = {QRect(v.x(), BottomOf(v), v.width(), 10), true};
        g.infoPanel = {
            QRect(v.x(), BottomOf(v) + 10, v.width(), clientBottom - 50 - (BottomOf(v) + 10)),
            true};
        g.controller = {QRect(RightOf(v) - 140, BottomOf(v) + 10, 140, 120), false};
        g.graph = {QRect(v.x(), BottomOf(v) + 130, v.width(), 0), false};
        g.fileManager = {QRect(RightOf(v), v.y() + 1, 240, clientBottom - 40 - (v.y() + 1)), true};
        break;
    }
    case Layout::Large: {
        g.view = QRect(7, 26, 1106, 626);
        g.video = g.view;
        const QRect& v = g.video;
        g.positionSlider = {QRect(v.x(), BottomOf(v), v.width(), 10), true};
        const int infoTop = BottomOf(v) - 5;
        // The info panel spans the client less 5-pixel margins and starts 5 pixels above the
        // video's bottom edge.
        g.infoPanel = {QRect(5, infoTop, client.width() - 10, clientBottom - 38 - infoTop), false};
        g.controller = {QRect(RightOf(v) - 140, BottomOf(v) + 10, 140, 120), false};
        g.graph = {QRect(v.x(), BottomOf(v), v.width(), 0), false};
        g.fileManager = {QRect(RightOf(v), v.y() + 1, 0, 0), false};
        // Still image, join, browse, delete, settings and CSV have no room; the
        // remaining buttons close up from the left.
        int slot = 0;
        // Hidden buttons keep their rectangles from PlaceCommonControls with visible cleared. The
        // other 12 take consecutive slots without the 30-pixel gap, so the camera button lands in
        // slot 11.
        for (int i = 0; i < kBottomButtonCount; ++i) {
            Placement& p = g.bottomButtons[static_cast<size_t>(i)];
            const bool hidden = i == BtnStill || i == BtnJoin || (i >= BtnBrowse && i <= BtnCsv);
            if (hidden) {
                p.visible = false;
            } else {
                p = {BottomButtonRect(client, slot, 0), true};
                ++slot;
            }
        }
        break;
    }
    }
    return g;
}

FullScreenGeometry ComputeFullScreen(QRect monitor, bool panorama) {
    FullScreenGeometry g;
    g.window = monitor;
    const int w = monitor.width();
    const int h = monitor.height();
    if (panorama) {
        // The height is truncated; on a 1920 x 1080 monitor it is 559, the top is 260 and the
        // lower band 261, so an odd pixel left over goes to the bottom band.
        const int viewHeight = static_cast<int>(w / 3.43);
        const int top = (h - viewHeight) / 2;
        g.view = QRect(0, top, w, viewHeight);
        g.blackBands = {QRect(0, 0, w, top), QRect(0, top + viewHeight, w, h - top - viewHeight)};
    } else {
        g.view = QRect(0, 0, w, h);
    }
    return g;
}

QRect MapWindowRect(QPoint mainWindowScreenTopLeft, QRect video) {
    // Fixed 374 x 430; with the window at (100, 100) and the non-panorama small video, the corner
    // is (839, 126).
    return QRect(mainWindowScreenTopLeft + QPoint(RightOf(video), video.y()), QSize(374, 430));
}

QRect SeparateMovieWindowRect(QRect fm) {
    const int width = fm.width() - 4;
    // The height is truncated by integer division; a 374-wide file manager gives 370 x 207,
    // aligned to its bottom-left corner.
    const int height = width * 411 / 732;
    return QRect(fm.x(), BottomOf(fm) - height, width, height);
}

QRect ProgressBarRect(QRect view, Layout layout, bool panorama) {
    int bottom = BottomOf(view);
    // 45 pixels lower puts the bar's bottom edge at 438, the bottom of the lower band.
    if (layout == Layout::Small && panorama) {
        bottom += 45;
    }
    return QRect(view.x(), bottom - 22, view.width(), 22);
}

QPoint ZoomResetCentre(QSize viewSize) {
    return QPoint(viewSize.width() / 2, viewSize.height() / 2);
}

Layout NextLayout(Layout layout) {
    // Cycles Small, Medium, Large; Large or any other value falls through to Small.
    switch (layout) {
    case Layout::Small:
        return Layout::Medium;
    case Layout::Medium:
        return Layout::Large;
    case Layout::Large:
        break;
    }
    return Layout::Small;
}

int LayoutTooltipTextId(Layout layout) {
    // The text names the layout the next click selects, so Large, which leads back to Small, falls
    // through to 18.
    switch (NextLayout(layout)) {
    case Layout::Medium:
        return 8;
    case Layout::Large:
        return 7;
    case Layout::Small:
        break;
    }
    return 18;
}

} // namespace kestrel
