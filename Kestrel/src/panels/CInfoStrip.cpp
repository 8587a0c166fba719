/*
 * A see-through widget that ignores the mouse and hands all of its painting to the callback given
 * at construction; with an empty callback it paints nothing.
 */
#include "panels/CInfoStrip.h"

#include <QPainter>

namespace kestrel {

CInfoStrip::CInfoStrip(QWidget* parent, std::function<void(QPainter&)> paint)
    : QWidget(parent), paint_(std::move(paint)) {
    setObjectName(QStringLiteral("CInfoStrip"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void CInfoStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (paint_) {
        paint_(p);
    }
}

} // namespace kestrel
