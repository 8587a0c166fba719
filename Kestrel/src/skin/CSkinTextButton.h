// A skinned push button with a text caption (the message box's buttons, the
// notice window's close button): the skin face of its state with the caption
// centred on top, 100 x 30 by default.
#pragma once

#include "skin/CSkinButton.h"

namespace kestrel {

class CSkinTextButton : public CSkinButton {
    Q_OBJECT
public:
    CSkinTextButton(QWidget* parent, int commandId, const QString& caption,
                    QSize size = QSize(100, 30));

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace kestrel
