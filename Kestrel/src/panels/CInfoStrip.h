// The status strip of the information panel's third layout: a see-through
// area at the foot of the main window on which the panel draws its caption,
// date and speed over the main window's own background. It takes no mouse
// input, so the window under it stays draggable.
#pragma once

#include <QWidget>
#include <functional>

namespace kestrel {

class CInfoStrip : public QWidget {
    Q_OBJECT
public:
    CInfoStrip(QWidget* parent, std::function<void(QPainter&)> paint);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::function<void(QPainter&)> paint_;
};

} // namespace kestrel
