// The context's pictures apart from the movie: the overlay text drawn over
// it and the snapshot of the picture shown, encoded to a file.
#include "PlayerOpsShared.h"

#include "player/CPlayer.h"
#include "player/CVideoWindow.h"
#include "player/D3DPresentEngine.h"

#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>

namespace player::ops {

bool ShowOverlayText(PlayerContext& ctx, const QString& text) {
    ContextLock lock(ctx);
    if (!ctx.renderer || ctx.renderer->Engine() == nullptr || ctx.videoWindow == nullptr) {
        return false;
    }
    QImage bitmap(300, 120, QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(Qt::black);
    {
        QPainter p(&bitmap);
        p.setFont(ctx.overlayFont);
        p.setPen(QColor(0, 255, 0));
        p.drawText(bitmap.rect(), Qt::TextWordWrap, text);
    }
    ctx.overlayBitmap = bitmap;
    int vw = 0;
    int vh = 0;
    GetVideoSize(ctx, &vw, &vh);
    const double W = ctx.videoWindow->width();
    const double H = ctx.videoWindow->height();
    if (vw <= 0 || vh <= 0 || W <= 0 || H <= 0) {
        return false;
    }
    double rx = W / vw;
    double ry = H / vh;
    if (ctx.zoom.keepAspect == 0) {
        rx = ry = std::min(rx, ry);
    }
    const int w = static_cast<int>(300 * rx);
    const int h = static_cast<int>(120 * ry);
    const QRectF where(QPointF(1.0 - w / W, 1.0 - h / H), QPointF(1.0, 1.0));
    ctx.renderer->Engine()->SetOverlay(bitmap, where, 0.8f);
    return true;
}

int HideOverlayText(PlayerContext& ctx) {
    ContextLock lock(ctx);
    if (D3DPresentEngine* engine = EngineOf(ctx)) {
        engine->ClearOverlay();
    }
    return 1;
}

bool SaveSnapshot(PlayerContext& ctx, const std::string& path) {
    QImage image;
    {
        ContextLock lock(ctx);
        D3DPresentEngine* engine = EngineOf(ctx);
        if (engine == nullptr) {
            return false;
        }
        image = engine->GetCurrentImage();
    }
    if (image.isNull()) {
        return false;
    }
    // The picture is this call's own copy: encoding and writing it needs no
    // lock.
    const QString name = QString::fromStdString(path);
    const bool png = name.endsWith(".png", Qt::CaseInsensitive);
    // Written under a temporary name and renamed when complete.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QImageWriter writer(&file, png ? "png" : "jpeg");
    if (!png) {
        writer.setQuality(95);
    }
    if (!writer.write(image)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace player::ops
