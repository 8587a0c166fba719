/*
 * Draws a progress bar from a stored range and position, splitting the fill width and the label
 * text into free helpers, and paints the label in two clipped passes so it contrasts with both
 * parts of the bar.
 */
#include "skin/CSkinProgressBarCtrl.h"

#include <QPainter>
#include <cstdint>

namespace kestrel {

int ProgressFilledWidth(int width, int minimum, int maximum, int position) {
    // 64-bit arithmetic keeps width × position and the range from overflowing; e.g. width 200,
    // range 0 to 100, position 40 gives 80.
    const std::int64_t range = static_cast<std::int64_t>(maximum) - minimum;
    if (range < 1) {
        return 0;
    }
    return static_cast<int>(static_cast<std::int64_t>(width) * position / range);
}

QString ProgressText(int position) {
    // E.g. position 40 gives "40 %".
    return QStringLiteral("%1 %").arg(position);
}

CSkinProgressBarCtrl::CSkinProgressBarCtrl(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("progress bar"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CSkinProgressBarCtrl::SetRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    update();
}

void CSkinProgressBarCtrl::SetPos(int position) {
    position_ = position;
    update();
}

void CSkinProgressBarCtrl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int filled = ProgressFilledWidth(width(), minimum_, maximum_, position_);
    // Clamping to 0..width keeps positions outside the range from painting past the widget.
    const QRect filledRect(0, 0, std::max(0, std::min(filled, width())), height());
    p.fillRect(rect(), Qt::white);
    p.fillRect(filledRect, QColor(0, 0, 255));
    // The label box is 100 pixels wide and centred on the bar.
    const QRect textBox(width() / 2 - 50, 0, 100, height());
    const QString text = ProgressText(position_);
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    p.setFont(font());
    // Two passes: white where the text lies over the blue part, blue elsewhere.
    p.save();
    p.setClipRect(filledRect);
    p.setPen(Qt::white);
    p.drawText(textBox, flags, text);
    p.restore();
    p.save();
    // The second pass is clipped to the unfilled part, so every piece of each glyph is drawn once,
    // in one colour.
    p.setClipRegion(QRegion(rect()).subtracted(QRegion(filledRect)));
    p.setPen(QColor(0, 0, 255));
    p.drawText(textBox, flags, text);
    p.restore();
}

} // namespace kestrel
