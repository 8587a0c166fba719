/*
 * Shows an update notice in a fixed 640 x 360 dialog. RichText turns the notice's segments into
 * escaped HTML with links, and ShowNotice loads that into the label, centres the dialog and shows
 * it. Link clicks go to a replaceable opener. The text button, the skin close button and Escape
 * all end in OnCommand(kCloseId), which sets closed_ and hides the dialog, so the same dialog can
 * show a later notice.
 */
#include "shell/CUpdateDialog.h"

#include "skin/CSkinTextButton.h"
#include "skin/UiResources.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

namespace kestrel {

namespace {

constexpr QSize kNoticeSize(640, 360);

QString EscapedWithBreaks(const std::string& text) {
    QString html = QString::fromStdString(text).toHtmlEscaped();
    // CRLF is replaced first so that each pair becomes one break instead of two; lone LFs follow
    // and stray CRs are dropped. For example, "a\r\nb\rc" becomes "a<br>bc".
    html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    html.remove(QLatin1Char('\r'));
    return html;
}

} // namespace

CUpdateDialog::CUpdateDialog(QWidget* parent, const UiResources& ui)
    : CSkinDialog(parent, ui), opener_([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
    setFont(ui.Font(9));
    setWindowTitle(ui.Text(108));
    setFixedSize(kNoticeSize);

    link_ = new QLabel(this);
    link_->setObjectName(QStringLiteral("link%1").arg(kLinkId));
    link_->setFont(ui.Font(9));
    link_->setTextFormat(Qt::RichText);
    link_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    link_->setWordWrap(true);
    link_->setOpenExternalLinks(false);
    link_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    link_->setAutoFillBackground(false);
    connect(link_, &QLabel::linkActivated, this,
            [this](const QString& target) { opener_(QUrl(target)); });

    close_ = new CSkinTextButton(this, kCloseId, ui.Text(0));
    close_->setFont(ui.Font(9));
    RouteCommand(close_);
    CreateCloseButton(kCloseId);
    PlaceControls();
    hide();
}

QString CUpdateDialog::RichText(const playcore::UpdateNotice& notice) {
    // pre-wrap keeps runs of spaces while still wrapping long lines.
    QString html = QStringLiteral("<div style=\"white-space:pre-wrap\">");
    for (const playcore::NoticeSegment& segment : notice.segments) {
        if (segment.link) {
            const QString address = QString::fromStdString(segment.text).toHtmlEscaped();
            // A link segment's text is both the target and the visible text, so the address
            // clicked is the one shown.
            html += QStringLiteral("<a href=\"%1\">%1</a>").arg(address);
        } else {
            html += EscapedWithBreaks(segment.text);
        }
    }
    html += QStringLiteral("</div>");
    return html;
}

void CUpdateDialog::ShowNotice(const QString& richText, QWidget* over) {
    // Reset so that closedByUser only reports a close of this showing.
    closed_ = false;
    link_->setText(richText);
    QScreen* screen = over != nullptr ? over->screen() : nullptr;
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen != nullptr) {
        move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
}

void CUpdateDialog::PlaceControls() {
    const QRect client = rect();
    // The label is inset 10 pixels at the sides, starting at y 30 and leaving 50 pixels below. At
    // 640 x 360 this gives a 620 x 280 label, and the 100 x 30 button sits at (530, 320).
    link_->setGeometry(10, 30, client.width() - 20, client.height() - 80);
    close_->setGeometry(client.right() + 1 - 110, client.bottom() + 1 - 40, 100, 30);
}

void CUpdateDialog::OnCommand(int commandId) {
    if (commandId == kCloseId) {
        closed_ = true;
        hide();
    }
}

void CUpdateDialog::reject() {
    OnCommand(kCloseId);
}

void CUpdateDialog::resizeEvent(QResizeEvent* event) {
    CSkinDialog::resizeEvent(event);
    PlaceControls();
}

void CUpdateDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    // The white area stops 50 pixels above the bottom, so the close button stands on the window
    // colour.
    p.fillRect(QRect(0, 0, width(), height() - 50), Qt::white);
    PaintCaption(p);
}

} // namespace kestrel
