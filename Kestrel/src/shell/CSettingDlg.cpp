/*
 * Builds the settings dialog at fixed pixel positions in three groups. The first holds the
 * parking-impact toggle, the second the viewer text and a link to the download page, and the third
 * the version with the build year. Toggle flips the held state and posts UM_SETTING_CHANGED to the
 * main window. The close button and Escape both end the dialog with result 2, which hides it and
 * keeps the toggle's state. Link clicks go through a replaceable opener instead of the label's own
 * link handling.
 */
#include "shell/CSettingDlg.h"

#include "shell/AppMessage.h"
#include "skin/CSkinCheckButton.h"
#include "skin/UiResources.h"

#include <QDesktopServices>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include <playcore/Settings.h>
#include <playcore/UpdateCheck.h>
#include <playcore/Version.h>

namespace kestrel {

namespace {

// Turns left, top, right and bottom edges into a rectangle whose width is r - l. For example, (40,
// 60, 200, 80) gives 160 x 20 at (40, 60).
QRect FromEdges(int l, int t, int r, int b) {
    return QRect(l, t, r - l, b - t);
}

QGroupBox* MakeGroup(QWidget* parent, const QString& title, QRect r, const QFont& font) {
    auto* group = new QGroupBox(title, parent);
    group->setFont(font);
    group->setGeometry(r);
    // Lowered so the controls placed inside the group later are drawn over its frame.
    group->lower();
    return group;
}

} // namespace

QString BuildYearFromDate(const char* buildDate) {
    const QString date = QString::fromLatin1(buildDate);
    const int space = date.lastIndexOf(QLatin1Char(' '));
    // For "May  8 2023" the last space comes before "2023", and that is returned. A text with no
    // space is returned whole.
    return space < 0 ? date : date.mid(space + 1);
}

QString VersionText(const QString& version, const QString& year) {
    return QStringLiteral("BrivonaS  Ver.%1\nCopyright (C) %2 Brivona Works. All rights reserved.")
        .arg(version, year);
}

QUrl ViewerDownloadUrl(const std::string& serverBase) {
    const std::string address = playcore::UpdateUrl(serverBase, playcore::update::kViewerPagePath);
    // An empty address from UpdateUrl gives a default QUrl, which is invalid. The constructor
    // tests it with isValid and then leaves the link empty.
    return address.empty() ? QUrl() : QUrl(QString::fromStdString(address));
}

CSettingDlg::CSettingDlg(QWidget* mainWindow, const UiResources& ui)
    : CSkinDialog(mainWindow, ui), mainWindow_(mainWindow),
      opener_([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
    setFont(ui.Font(10));
    setWindowTitle(ui.Text(124));
    setFixedSize(720, 480);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(240, 240, 240));
    setPalette(pal);
    const int f = kDialogFrame;

    // The right edge is 710 - 2 * 3 = 704, inside the dialog's 720 width.
    MakeGroup(this, ui.Text(129), FromEdges(10, 30, 710 - 2 * f, 100), ui.Font(10));
    toggle_ = new CSkinCheckButton(this, kToggleId, QSize(160, 20), ui.Text(126));
    toggle_->setFont(ui.Font(10));
    toggle_->setGeometry(FromEdges(40, 60, 200, 80));
    RouteCommand(toggle_);

    MakeGroup(this, ui.Text(185), FromEdges(10, 110, 710 - 2 * f, 350), ui.Font(10));
    viewerText_ = new QLabel(this);
    viewerText_->setFont(ui.Font(10));
    viewerText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    viewerText_->setText(ui.Text(210) + QStringLiteral("\n\n") + ui.Text(211) +
                         QStringLiteral("BrivonaS"));
    viewerText_->setGeometry(FromEdges(15, 140, 705, 490));

    // The page lives on the update server; without one configured there is
    // no page to send the user to, and the link stays empty rather than dead.
    link_ = new QLabel(this);
    link_->setFont(ui.Font(9));
    const QUrl page = ViewerDownloadUrl(
        ui.settings().Read(playcore::settings::kUpdate, playcore::settings::kServer));
    if (page.isValid()) {
        const QString address = page.toString();
        // The address is HTML-escaped so that quotes or ampersands cannot break the anchor. The
        // same text serves as both the target and the visible link.
        link_->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(address.toHtmlEscaped()));
    }
    link_->setTextFormat(Qt::RichText);
    // External opening is off so that linkActivated fires and opener_ handles the click.
    link_->setOpenExternalLinks(false);
    link_->setGeometry(FromEdges(15, 240, 705, 255));
    connect(link_, &QLabel::linkActivated, this,
            [this](const QString& target) { opener_(QUrl(target)); });

    MakeGroup(this, ui.Text(128), QRect(10, 360, 700 - 2 * f, 100), ui.Font(10));
    versionText_ = new QLabel(this);
    versionText_->setFont(ui.Font(10));
    versionText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // __DATE__ is the compile date, so the year shown is the year of the build.
    versionText_->setText(
        VersionText(QString::fromLatin1(playcore::kProgramVersion), BuildYearFromDate(__DATE__)));
    versionText_->setGeometry(FromEdges(20, 380, 700 - 2 * f, 450));

    // parkingImpact_ starts true, so the toggle starts held.
    toggle_->SetHeld(parkingImpact_);
    CreateCloseButton(kCloseId);
    // The dialog is created hidden; ShowCentred is what shows it.
    hide();
}

void CSettingDlg::ShowCentred() {
    setFixedSize(720, 480);
    QScreen* screen = mainWindow_ != nullptr ? mainWindow_->screen() : nullptr;
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    // When no screen can be found, the dialog keeps its position.
    if (screen != nullptr) {
        const QRect area = screen->geometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
}

void CSettingDlg::Toggle() {
    parkingImpact_ = !parkingImpact_;
    toggle_->SetHeld(parkingImpact_);
    // wParam is 0, and lParam is 1 when parking impact is now on and 0 when it is off.
    PostAppMessage(mainWindow_, UM_SETTING_CHANGED, 0, parkingImpact_ ? 1 : 0);
}

void CSettingDlg::OnCommand(int commandId) {
    if (commandId == kToggleId) {
        Toggle();
    } else if (commandId == kCloseId) {
        done(2);
    }
}

void CSettingDlg::reject() {
    done(2);
}

void CSettingDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Fills with the light grey window colour set in the constructor, then paints the skin
    // caption.
    p.fillRect(rect(), palette().window());
    PaintCaption(p);
}

} // namespace kestrel
