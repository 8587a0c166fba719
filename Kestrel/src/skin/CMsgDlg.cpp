/*
 * Measures the message text, derives a fixed window layout from that size, and builds a modal
 * skinned dialog whose buttons, Escape and close end it with a result code. The free functions
 * need no window: the constructor feeds MeasureMessageText into ComputeMsgDlgLayout and places the
 * label and both buttons from the result. Button 2 is always created but stays hidden for
 * single-button types.
 */
#include "skin/CMsgDlg.h"

#include "skin/CSkinTextButton.h"
#include "skin/SkinArt.h"
#include "skin/UiResources.h"

#include <QLabel>
#include <QPainter>

namespace kestrel {

namespace {

// Local command ids given to the two buttons, sent through RouteCommand and matched in OnCommand.
constexpr int kButton1 = 1;
constexpr int kButton2 = 2;

} // namespace

QSize MeasureMessageText(const QString& text, const QFontMetrics& metrics) {
    int width = 0;
    int height = 0;
    // Every piece adds one font height, including the empty piece after a trailing newline, so
    // "a\nbb\n" counts three lines.
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Drops the CR left by CRLF line ends so it adds no width.
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        width = std::max(width, metrics.horizontalAdvance(line));
        height += metrics.height();
    }
    return QSize(width, height);
}

MsgDlgLayout ComputeMsgDlgLayout(QSize textSize, int type) {
    MsgDlgLayout l;
    // E.g. a 200 x 45 text gives a 280 x 185 window, a 240 x 90 text box at (40, 15) and the right
    // button at (165, 140); a second button sits at (50, 140).
    l.window = QSize(textSize.width() + 80, textSize.height() + 140);
    l.text = QRect(40, 15, textSize.width() + 40, textSize.height() + 45);
    const QRect right(l.window.width() - 115, l.window.height() - 45, 100, 30);
    // Any type other than 1 or 4 gets the single-button layout; button2 keeps an empty rect and
    // stays hidden.
    if (type == MB_OKCANCEL || type == MB_YESNO) {
        l.button2 = right;
        l.button2Visible = true;
        l.button1 = right.translated(-115, 0);
    } else {
        l.button1 = right;
    }
    if (type == MB_YESNO) {
        l.button1TextId = 191; // "はい"
        l.button2TextId = 192; // "いいえ"
    }
    return l;
}

// Every type other than Yes/No maps to OK/Cancel, so Escape on MB_OK gives IDCANCEL.
int MsgBoxResultFor(int type, bool firstButton) {
    if (type == MB_YESNO) {
        return firstButton ? IDYES : IDNO;
    }
    return firstButton ? IDOK : IDCANCEL;
}

CMsgDlg::CMsgDlg(QWidget* parent, const UiResources& ui, const QString& text,
                 const QString& caption, int type)
    : CSkinDialog(parent, ui), type_(type) {
    setModal(true);
    setFont(ui.Font(10));
    setWindowTitle(caption);
    // The text is measured with the same font the label uses, so the computed box fits it.
    layout_ = ComputeMsgDlgLayout(MeasureMessageText(text, QFontMetrics(ui.Font(10))), type);
    setFixedSize(layout_.window);

    label_ = new QLabel(this);
    label_->setFont(ui.Font(10));
    label_->setText(QString(text).remove(QLatin1Char('\r')));
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_->setAutoFillBackground(false);
    label_->setStyleSheet(QStringLiteral("color: black; background: white;"));
    label_->setGeometry(layout_.text);

    // Button 2 is built even when hidden, so button2() never returns null.
    button1_ = new CSkinTextButton(this, kButton1, ui.Text(layout_.button1TextId));
    button1_->setFont(ui.Font(10));
    button1_->setGeometry(layout_.button1);
    RouteCommand(button1_);
    button2_ = new CSkinTextButton(this, kButton2, ui.Text(layout_.button2TextId));
    button2_->setFont(ui.Font(10));
    button2_->setGeometry(layout_.button2);
    button2_->setVisible(layout_.button2Visible);
    RouteCommand(button2_);

    // Runs after setFixedSize because CentreOver centres using the current width and height.
    CentreOver(parent);
}

// QDialog calls reject for Escape and window close, so both give button 2's result.
void CMsgDlg::reject() {
    done(MsgBoxResultFor(type_, false));
}

void CMsgDlg::OnCommand(int commandId) {
    if (commandId == kButton1) {
        done(MsgBoxResultFor(type_, true));
    } else if (commandId == kButton2) {
        done(MsgBoxResultFor(type_, false));
    }
}

void CMsgDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(236, 238, 242));
    // White covers all but the bottom 60 pixels, leaving a grey strip behind the buttons; the
    // caption is painted last, on top.
    p.fillRect(QRect(0, 0, width(), height() - 60), Qt::white);
    PaintCaption(p);
}

} // namespace kestrel
