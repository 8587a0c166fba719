// One of the information panel's three toggles (ids 38600 to 38602): a
// 15 x 15 check image in its curve's colour.
#pragma once

#include <QAbstractButton>

namespace kestrel {

class CInfoToggle : public QAbstractButton {
    Q_OBJECT
public:
    CInfoToggle(QWidget* parent, int column);

    int column() const { return column_; }
    QSize sizeHint() const override { return QSize(15, 15); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int column_;
};

} // namespace kestrel
