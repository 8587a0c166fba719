/*
 * Renders the overlay's characters in a Qt font into a glyph atlas whose cell size is copied from
 * the built-in atlas. It picks a bold pixel size that fits, paints each character white on black
 * into a grayscale image, and copies that image's rows into one coverage buffer, with one cell per
 * character in kOverlayCharacters order.
 */
#include "tools/OverlayAtlas.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace kestrel {

std::shared_ptr<const player::GlyphAtlas> RenderOverlayAtlas(const QFont& font) {
    const player::GlyphAtlas reference = player::BuiltInGlyphAtlas(player::kOverlayDotScale);
    auto atlas = std::make_shared<player::GlyphAtlas>();
    atlas->cellWidth = reference.cellWidth;
    atlas->cellHeight = reference.cellHeight;
    const int w = atlas->cellWidth;
    const int h = atlas->cellHeight;

    // The largest pixel size at which the widest character fits its cell.
    QFont f = font;
    f.setBold(true);
    f.setPixelSize(h);
    // Sizes shrink from the cell height. The first size whose widest character leaves two pixels
    // of width spare and whose height fits is kept; if none fits, the loop ends at size 7.
    for (int size = h; size > 6; --size) {
        f.setPixelSize(size);
        const QFontMetrics m(f);
        int widest = 0;
        for (const char* c = player::kOverlayCharacters; *c != '\0'; ++c) {
            widest = std::max(widest, m.horizontalAdvance(QLatin1Char(*c)));
        }
        if (widest <= w - 2 && m.height() <= h) {
            break;
        }
    }
    f.setStyleStrategy(QFont::PreferAntialias);

    const std::size_t cell = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    // The sizeof count includes the array's terminating zero, hence the minus one; a 24 x 36 cell
    // takes 864 bytes per character.
    atlas->coverage.assign(cell * (sizeof player::kOverlayCharacters - 1), 0);
    std::size_t index = 0;
    for (const char* c = player::kOverlayCharacters; *c != '\0'; ++c, ++index) {
        QImage image(w, h, QImage::Format_Grayscale8);
        image.fill(0);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, QString(QLatin1Char(*c)));
        }
        for (int y = 0; y < h; ++y) {
            std::memcpy(atlas->coverage.data() + index * cell + static_cast<std::size_t>(y * w),
                        image.constScanLine(y), static_cast<std::size_t>(w));
        }
    }
    return atlas;
}

} // namespace kestrel
