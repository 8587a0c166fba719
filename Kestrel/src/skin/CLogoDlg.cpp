/*
 * Shows the skin's logo across the whole panel and changes visibility only through a message it
 * posts to itself, so RequestShow never shows or hides the panel inside the caller's own handling.
 */
#include "skin/CLogoDlg.h"

#include "shell/AppMessage.h"
#include "skin/SkinArt.h"

#include <QPainter>

namespace kestrel {

CLogoDlg::CLogoDlg(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CLogoDlg::RequestShow(bool show) {
    PostAppMessage(this, UM_LOGO_SHOW, 0, show ? 1 : 0);
}

bool CLogoDlg::event(QEvent* e) {
    if (const AppMessage* m = AsAppMessage(e); m != nullptr && m->id() == UM_LOGO_SHOW) {
        // Any nonzero lParam shows the panel; RequestShow only posts 1 or 0.
        setVisible(m->lParam() != 0);
        return true;
    }
    return QWidget::event(e);
}

void CLogoDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    SkinArt::PaintLogo(p, rect());
}

} // namespace kestrel
