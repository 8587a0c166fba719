/*
 * Paints a text button's face itself, choosing flat colours from the button's current state rather
 * than using an image strip, then centres the caption on top.
 */
#include "skin/CSkinTextButton.h"

#include <QPainter>

namespace kestrel {

CSkinTextButton::CSkinTextButton(QWidget* parent, int commandId, const QString& caption, QSize size)
    : CSkinButton(parent, commandId, size, 0) {
    setText(caption);
}

void CSkinTextButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int index = CurrentImageIndex();
    QColor face = index == ImageDown    ? QColor(30, 90, 210)
                  : index == ImageHover ? QColor(90, 120, 170)
                                        : QColor(70, 76, 88);
    // The disabled check overrides the colour chosen above; any index other than down or hover
    // gets the normal grey face.
    if (index == ImageDisabled) {
        face = QColor(160, 160, 160);
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(30, 32, 38));
    p.setBrush(face);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

} // namespace kestrel
