/*
 * Paints the widget's whole rectangle black on every paint event.
 */
#include "shell/CBlankStatic.h"

#include <QPainter>

namespace kestrel {

void CBlankStatic::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
}

} // namespace kestrel
