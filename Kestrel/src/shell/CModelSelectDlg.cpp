/*
 * Builds the modal, always-on-top product choice with two skin buttons named after the products.
 * Each button is routed so that its command id reaches OnCommand, which ends the dialog with that
 * id as its result. Any other id, such as the close button's, gives the second product, so the
 * result is always one of the two ids. The dialog is centred on the parent's screen, or on the
 * primary screen when there is no parent.
 */
#include "shell/CModelSelectDlg.h"

#include "skin/CSkinButton.h"
#include "skin/UiResources.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

namespace kestrel {

namespace {

// A wide text button drawn on the skin face.
class LabelButton : public CSkinButton {
public:
    LabelButton(QWidget* parent, int id, QSize size, const QString& caption)
        : CSkinButton(parent, id, size, 0) {
        setText(caption);
    }

protected:
    // The skin face is painted first and the caption is drawn centred over it, white when enabled
    // and grey 127 when disabled.
    void paintEvent(QPaintEvent* event) override {
        CSkinButton::paintEvent(event);
        QPainter p(this);
        p.setPen(isEnabled() ? Qt::white : QColor(127, 127, 127));
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
};

} // namespace

CModelSelectDlg::CModelSelectDlg(QWidget* parent, const UiResources& ui) : CSkinDialog(parent, ui) {
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setModal(true);
    setFont(ui.Font(10));
    setWindowTitle(ui.Text(208));
    setFixedSize(640, 135);

    auto* text = new QLabel(this);
    text->setFont(ui.Font(10));
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setText(QStringLiteral("\n") + ui.Text(209));
    text->setGeometry(190, 20, 560, 208);
    // The label is tall enough to cover the buttons' row, so it is lowered to let the buttons stay
    // on top and take the clicks.
    text->lower();

    const int f = kDialogFrame;
    // With the frame of 3, each button is 212 wide; the second starts at 332, which leaves 30
    // pixels after the first one (90 + 212 = 302).
    const QSize size(215 - f, 32);
    ok_ = new LabelButton(this, ProductTR80A, size, QStringLiteral("TR80A"));
    ok_->setFont(ui.Font(10));
    ok_->move(90, 78);
    RouteCommand(ok_);
    cancel_ = new LabelButton(this, ProductTR80B, size, QStringLiteral("TR80B"));
    cancel_->setFont(ui.Font(10));
    cancel_->move(335 - f, 78);
    RouteCommand(cancel_);
    // The close button sends the second product's id, the same result that reject gives for
    // Escape.
    CreateCloseButton(ProductTR80B);

    QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
    }
}

void CModelSelectDlg::OnCommand(int commandId) {
    // Only ProductTR80A keeps its id; every other command ends the dialog as ProductTR80B.
    done(commandId == ProductTR80A ? ProductTR80A : ProductTR80B);
}

} // namespace kestrel
