/*
 * Builds every child window of the main window into a KestrelChildren record, almost all of them
 * hidden so that a later layout pass sets their geometry and visibility. The off-screen surface
 * and the separate movie window are held by unique_ptr, the others by plain pointers. Each child
 * gets an object name by which it can be found. Nothing is built when the main window's client
 * area is empty.
 */
#include "shell/KestrelChildren.h"

#include "panels/CGSensorDlg.h"
#include "panels/CInfoDlg.h"
#include "shell/CBlankStatic.h"
#include "shell/CContainerDialog.h"
#include "shell/CPanelHost.h"
#include "shell/CSettingDlg.h"
#include "skin/CLogoDlg.h"
#include "skin/COffScreenDC.h"
#include "skin/CSkinButton.h"
#include "skin/CSkinProgressBarCtrl.h"
#include "skin/CSkinSliderCtrl.h"
#include "skin/SkinArt.h"
#include "skin/UiResources.h"
#include "views/CControllerDlg.h"
#include "views/CMovieDialog.h"
#include "views/CMovieStatic.h"

#include <QGuiApplication>
#include <QScreen>
#include <QToolTip>

namespace kestrel {

// These are defaulted out of line so the unique_ptr members are destroyed where COffScreenDC and
// CMovieDialog are complete types.
KestrelChildren::KestrelChildren() = default;
KestrelChildren::~KestrelChildren() = default;

const std::array<BottomButtonSpec, kBottomButtonCount>& BottomButtonTable() {
    // This is built once on the first call. Entry i belongs to command kFirstBottomCommand + i and
    // to object name bottomButton<i>.
    static const std::array<BottomButtonSpec, kBottomButtonCount> table{{
        {BmpStart, 20},
        {BmpPrevious, 13},
        {BmpPlay, 12},
        {BmpSlow, 17},
        {BmpFast, 4},
        {BmpNext, 9},
        {BmpStill, 19},
        {BmpJoin, 1},
        {BmpEnlarge, 21},
        {BmpDisplayMode, 152},
        {BmpFlip, 5},
        {BmpMirror, 175},
        {BmpMap, 155},
        {BmpBrowse, 10},
        {BmpDelete, 3},
        {BmpSettings, 16},
        {BmpCsv, 2},
        {BmpCamera, 166},
    }};
    return table;
}

QString MovieViewName(int camera) {
    return QStringLiteral("movieView%1").arg(camera);
}

QString BottomButtonName(int index) {
    return QStringLiteral("bottomButton%1").arg(index);
}

QString CaptionButtonName(int index) {
    return QStringLiteral("captionButton%1").arg(index);
}

bool CreateChildWindows(QWidget* main, const UiResources& ui, MovieViewOwner* owner, int shown,
                        KestrelChildren& c) {
    // With nothing created, views[0] stays null, so created() is false and the layouter's guarded
    // methods return early.
    if (main->rect().isEmpty()) {
        return false;
    }
    QScreen* screen = main->screen() != nullptr ? main->screen() : QGuiApplication::primaryScreen();
    // The surface gets the longer side of the screen, which is 1920 for the 1920 x 1080 size used
    // when no screen is known.
    const QSize screenSize = screen != nullptr ? screen->size() : QSize(1920, 1080);
    c.offScreen = std::make_unique<COffScreenDC>(std::max(screenSize.width(), screenSize.height()));

    c.fileManager = new CPanelHost(main, QStringLiteral("fileManager"));
    c.fileManager->hide();

    c.mapWindow = new CContainerDialog(main, ui);
    c.mapWindow->setObjectName(QStringLiteral("mapWindow"));
    c.mapWindow->hide();
    c.mapWindow->setWindowTitle(ui.Text(151));
    c.mapWindow->resize(374, 430);
    // The map page's host comes with the map; until then the logo panel fills the window.
    c.logo = new CLogoDlg(c.mapWindow);
    c.logo->setObjectName(QStringLiteral("logo"));
    c.logo->setGeometry(0, 20, 370, 406);
    c.logo->hide();

    QToolTip::setFont(ui.Font(9));

    c.movieWindow = std::make_unique<CMovieDialog>(ui);
    c.movieWindow->setObjectName(QStringLiteral("movieWindow"));
    c.movieWindow->hide();
    c.movieWindow->setWindowTitle(ui.Text(151));
    c.movieWindow->resize(640, 380);
    for (int camera = 0; camera < 2; ++camera) {
        // The shown camera's view goes into main, and the layouter sets its geometry. The other
        // view fills the movie window below a 20-pixel top strip: shown = 0 puts camera 1 at (0,
        // 20), 640 x 360, inside the 640 x 380 window.
        QWidget* parent = camera == shown ? main : static_cast<QWidget*>(c.movieWindow.get());
        auto* view = new CMovieStatic(parent, ui, owner, camera);
        view->setObjectName(MovieViewName(camera));
        view->hide();
        if (camera != shown) {
            view->setGeometry(0, 20, 640, 360);
        }
        c.views[static_cast<size_t>(camera)] = view;
    }

    c.graph = new CPanelHost(main, QStringLiteral("graph"));
    c.graph->hide();
    c.info = new CPanelHost(main, QStringLiteral("info"));
    c.info->hide();
    c.graphDlg = new CGSensorDlg(c.graph, ui, main);
    c.graph->SetContent(c.graphDlg);
    // Layout 2 draws the panel's status strip on the main window itself.
    c.infoDlg = new CInfoDlg(c.info, ui, main, main);
    c.info->SetContent(c.infoDlg);
    c.controller = new CControllerDlg(main, ui);
    c.controller->setObjectName(QStringLiteral("controller"));
    c.controller->hide();
    c.controller->RestartWorker();

    c.positionSlider = new CSkinSliderCtrl(main, kPositionSliderId);
    c.positionSlider->setObjectName(QStringLiteral("positionSlider"));
    c.positionSlider->SetImages(BmpSliderFilled, BmpSliderEmpty, BmpSliderThumb,
                                BmpSliderThumbPressed);
    c.positionSlider->hide();
    c.volumeSlider = new CSkinSliderCtrl(main, kVolumeSliderId);
    c.volumeSlider->setObjectName(QStringLiteral("volumeSlider"));
    c.volumeSlider->SetImages(BmpVolumeFilled, BmpVolumeEmpty, BmpVolumeThumb,
                              BmpVolumeThumbPressed);
    c.volumeSlider->SetRange(0, 65535);
    c.volumeSlider->hide();

    c.progress = new CSkinProgressBarCtrl(main);
    c.progress->setObjectName(QStringLiteral("progressBar"));
    c.progress->setFont(ui.Font(10));
    c.progress->SetRange(0, 100);
    // The bar is pinned along the bottom edge, across main's full width at its current size.
    c.progress->setGeometry(0, main->height() - CSkinProgressBarCtrl::kHeight, main->width(),
                            CSkinProgressBarCtrl::kHeight);
    c.progress->hide();

    const auto& table = BottomButtonTable();
    for (int i = 0; i < kBottomButtonCount; ++i) {
        const BottomButtonSpec& entry = table[static_cast<size_t>(i)];
        // Button i sends command kFirstBottomCommand + i, so the first button sends 38000. Every
        // bottom button is 32 x 32.
        auto* b = new CSkinButton(main, kFirstBottomCommand + i, QSize(32, 32), entry.bitmap);
        b->SetTexts(ui.Text(entry.tipTextId));
        b->setObjectName(BottomButtonName(i));
        b->hide();
        c.bottomButtons[static_cast<size_t>(i)] = b;
    }
    // Caption buttons are indexed by CapClose, CapLayout and CapMinimise and, unlike the other
    // children, are not hidden here.
    c.captionButtons[CapClose] = new CSkinButton(main, CmdClose, QSize(46, 18), BmpCaptionClose);
    c.captionButtons[CapClose]->SetTexts(ui.Text(0));
    c.captionButtons[CapLayout] = new CSkinButton(main, CmdLayout, QSize(26, 18), BmpCaptionLayout);
    c.captionButtons[CapLayout]->SetTexts(ui.Text(8));
    c.captionButtons[CapMinimise] =
        new CSkinButton(main, CmdMinimise, QSize(26, 18), BmpCaptionMinimise);
    c.captionButtons[CapMinimise]->SetTexts(ui.Text(137));
    // Names follow array index, not creation order.
    for (int i = 0; i < static_cast<int>(c.captionButtons.size()); ++i) {
        c.captionButtons[static_cast<size_t>(i)]->setObjectName(CaptionButtonName(i));
    }

    c.blank = new CBlankStatic(main);
    c.blank->setObjectName(QStringLiteral("blank"));
    c.blank->hide();
    // settings, filer and mapHost are not set here and stay null.
    return true;
}

} // namespace kestrel
