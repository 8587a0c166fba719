/*
 * Computes where the video is drawn inside a client rectangle. A zoom factor scales the client
 * about a point, then a pan shifts it. With keep-aspect set, the result is narrowed to the video's
 * aspect and centred. The function returns false for an empty client, for no zoom and no
 * keep-aspect, or for crossed edges.
 */
#include "player/PlayerOps.h"

namespace player {

bool ComputeZoomRect(const ZoomRect& client, const ZoomPan& zoom, int videoWidth, int videoHeight,
                     ZoomRect* out) {
    ZoomRect r = client;
    const int cw = client.right - client.left;
    const int ch = client.bottom - client.top;
    if (cw <= 0 || ch <= 0) {
        return false;
    }
    if (zoom.zoom == 0.0f) {
        if (zoom.keepAspect == 0) {
            return false; // nothing set
        }
        // Keep-aspect without a zoom: the whole view, letterboxed.
    } else {
        const float z = zoom.zoom;
        // For example, client 0..800, zoom 1.5 and pointX 200 give h = 400 and fx = 0.25, so right
        // = 1100 and left = -100: the width becomes 1200, and the point stays at x 200.
        const int h = static_cast<int>(static_cast<float>(cw) * (z - 1.0f));
        const float fx = static_cast<float>(zoom.pointX) / static_cast<float>(cw);
        const int right = client.right + static_cast<int>((1.0f - fx) * static_cast<float>(h));
        const int left = client.left - static_cast<int>(fx * static_cast<float>(h));
        const int v = static_cast<int>(static_cast<float>(ch) * (z - 1.0f));
        const float fy = static_cast<float>(zoom.pointY) / static_cast<float>(ch);
        const int bottom = client.bottom + static_cast<int>((1.0f - fy) * static_cast<float>(v));
        const int top = client.top - static_cast<int>(fy * static_cast<float>(v));
        // Crossed edges, which a negative zoom can give, are refused.
        if (right < left || bottom < top) {
            return false;
        }
        r = {left + zoom.panX, top + zoom.panY, right + zoom.panX, bottom + zoom.panY};
    }
    if (zoom.keepAspect != 0 && videoWidth > 0 && videoHeight > 0) {
        const double videoAspect = static_cast<double>(videoWidth) / videoHeight;
        const int w = r.right - r.left;
        const int h = r.bottom - r.top;
        // This compares the client's aspect, not r's. For an 800x600 client and 1920x1080 video it
        // narrows the height instead: nh = 450, so top moves down 75.
        if (static_cast<double>(cw) / ch > videoAspect) {
            const int nw = static_cast<int>(h * videoAspect);
            r.left += (w - nw) / 2;
            r.right = r.left + nw;
        } else {
            const int nh = static_cast<int>(w / videoAspect);
            r.top += (h - nh) / 2;
            r.bottom = r.top + nh;
        }
        r.right += 2;
        r.bottom += 2;
    }
    *out = r;
    return true;
}

} // namespace player
