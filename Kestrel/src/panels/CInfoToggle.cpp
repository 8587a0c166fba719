/*
 * A checkable 15 by 15 button that takes no focus; it paints the SensorArt toggle image for its
 * column and current checked state.
 */
#include "panels/CInfoToggle.h"

#include "skin/SensorArt.h"

#include <QPainter>

namespace kestrel {

CInfoToggle::CInfoToggle(QWidget* parent, int column) : QAbstractButton(parent), column_(column) {
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    resize(15, 15);
}

void CInfoToggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, SensorArt::Toggle(column_, isChecked()));
}

} // namespace kestrel
