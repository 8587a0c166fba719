// The context's pictures apart from the movie: the overlay text drawn over
// it and the snapshot of the picture shown, encoded to a file.
#include "PlayerOpsShared.h"

#include "player/CPlayer.h"
#include "player/CVideoWindow.h"
#include "player/D3DPresentEngine.h"

#include "playcore/AtomicOutputFile.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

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

bool SaveSnapshot(PlayerContext& ctx, const std::string& path, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error != nullptr) {
            *error = why;
        }
        return false;
    };
    QImage image;
    {
        ContextLock lock(ctx);
        D3DPresentEngine* engine = EngineOf(ctx);
        if (engine == nullptr) {
            return fail("no movie is open");
        }
        image = engine->GetCurrentImage();
    }
    if (image.isNull()) {
        return fail("no picture is shown");
    }
    // The picture is this call's own copy: encoding and writing it needs no
    // lock. It is encoded in memory first, so that every byte of the file
    // goes through the all-or-nothing writer: a full disk or a pulled card
    // leaves nothing under the final name and says why.
    const bool png = QString::fromStdString(path).endsWith(".png", Qt::CaseInsensitive);
    QByteArray encoded;
    {
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, png ? "png" : "jpeg");
        if (!png) {
            writer.setQuality(95);
        }
        if (!writer.write(image)) {
            return fail("cannot encode the picture: " + writer.errorString().toStdString());
        }
    }
    playcore::AtomicOutputFile file;
    if (!file.Open(path) || !file.Write(encoded.constData(), static_cast<size_t>(encoded.size())) ||
        !file.Commit()) {
        return fail(file.error());
    }
    return true;
}

} // namespace player::ops
