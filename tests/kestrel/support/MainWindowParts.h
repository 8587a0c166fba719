// The main window's parts as a person meets them: found by their object
// names among the window's children, or in the separate movie window it
// owns (the view of the camera not shown lives there). One main window per
// test; a part that is missing ends the test program with its name.
#pragma once

#include "files/CFilerContainerDlg.h"
#include "panels/CGSensorDlg.h"
#include "panels/CInfoDlg.h"
#include "shell/CContainerDialog.h"
#include "shell/CPanelHost.h"
#include "shell/CSettingDlg.h"
#include "shell/KestrelChildren.h"
#include "skin/CSkinButton.h"
#include "skin/CSkinProgressBarCtrl.h"
#include "skin/CSkinSliderCtrl.h"
#include "views/CControllerDlg.h"
#include "views/CMovieDialog.h"
#include "views/CMovieStatic.h"
#include "views/CameraPort.h"

#include <QApplication>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace kestreltest {

// The part of `window` named `name` of type T.
template <class T> T* Part(QWidget& window, const QString& name) {
    if (T* found = window.findChild<T*>(name)) {
        return found;
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != &window && top->objectName() == QStringLiteral("movieWindow")) {
            if (T* found = top->findChild<T*>(name)) {
                return found;
            }
            if (top->objectName() == name) {
                if (T* self = qobject_cast<T*>(top)) {
                    return self;
                }
            }
        }
    }
    std::fprintf(stderr, "the main window has no part named %s\n", qPrintable(name));
    std::abort();
}

inline kestrel::CMovieStatic* View(QWidget& window, int camera) {
    return Part<kestrel::CMovieStatic>(window, kestrel::MovieViewName(camera));
}
// The movie view the main window itself shows.
inline kestrel::CMovieStatic* ShownView(QWidget& window) {
    for (int camera = 0; camera < 2; ++camera) {
        kestrel::CMovieStatic* view = View(window, camera);
        if (view->parentWidget() == &window) {
            return view;
        }
    }
    std::fprintf(stderr, "the main window shows no movie view\n");
    std::abort();
}
// The camera whose view the main window shows.
inline int ShownCamera(QWidget& window) {
    return ShownView(window)->camera();
}
// The play state and speed code of the movie in a camera's view, as the
// view's camera reports them (closed and normal speed without a movie).
inline player::PlayState CameraPlayState(QWidget& window, int camera) {
    return View(window, camera)->cameraPort()->PlayState();
}
inline int CameraSpeedCode(QWidget& window, int camera) {
    return View(window, camera)->cameraPort()->SpeedCode();
}
inline kestrel::CSkinButton* BottomButtonAt(QWidget& window, int index) {
    return Part<kestrel::CSkinButton>(window, kestrel::BottomButtonName(index));
}
inline kestrel::CSkinButton* CaptionButtonAt(QWidget& window, int index) {
    return Part<kestrel::CSkinButton>(window, kestrel::CaptionButtonName(index));
}
inline kestrel::CSkinSliderCtrl* PositionSlider(QWidget& window) {
    return Part<kestrel::CSkinSliderCtrl>(window, QStringLiteral("positionSlider"));
}
inline kestrel::CSkinSliderCtrl* VolumeSlider(QWidget& window) {
    return Part<kestrel::CSkinSliderCtrl>(window, QStringLiteral("volumeSlider"));
}
inline kestrel::CSkinProgressBarCtrl* ProgressBar(QWidget& window) {
    return Part<kestrel::CSkinProgressBarCtrl>(window, QStringLiteral("progressBar"));
}
// The file manager's area and the file manager window inside it.
inline kestrel::CPanelHost* FileManager(QWidget& window) {
    return Part<kestrel::CPanelHost>(window, QStringLiteral("fileManager"));
}
inline kestrel::CFilerContainerDlg* Filer(QWidget& window) {
    return Part<kestrel::CFilerContainerDlg>(window, QStringLiteral("fileManagerWindow"));
}
inline kestrel::CGSensorDlg* Graph(QWidget& window) {
    return Part<kestrel::CGSensorDlg>(window, QStringLiteral("CGSensorDlg"));
}
inline kestrel::CInfoDlg* InfoPanel(QWidget& window) {
    return Part<kestrel::CInfoDlg>(window, QStringLiteral("CInfoDlg"));
}
inline kestrel::CControllerDlg* Controller(QWidget& window) {
    return Part<kestrel::CControllerDlg>(window, QStringLiteral("controller"));
}
inline kestrel::CContainerDialog* MapWindow(QWidget& window) {
    return Part<kestrel::CContainerDialog>(window, QStringLiteral("mapWindow"));
}
inline kestrel::CSettingDlg* SettingsDialog(QWidget& window) {
    return Part<kestrel::CSettingDlg>(window, QStringLiteral("settingsDialog"));
}

// The parts a test reads together, looked up once.
struct WindowParts {
    std::array<kestrel::CMovieStatic*, 2> views{};
    std::array<kestrel::CSkinButton*, kestrel::kBottomButtonCount> bottomButtons{};
    std::array<kestrel::CSkinButton*, 3> captionButtons{}; // kestrel::CaptionButton order
    kestrel::CPanelHost* fileManager = nullptr;
    kestrel::CPanelHost* graph = nullptr;
    kestrel::CPanelHost* info = nullptr;
    kestrel::CGSensorDlg* graphDlg = nullptr;
    kestrel::CInfoDlg* infoDlg = nullptr;
    kestrel::CSkinSliderCtrl* positionSlider = nullptr;
    kestrel::CContainerDialog* mapWindow = nullptr;
    kestrel::CMovieDialog* movieWindow = nullptr;
};

inline WindowParts FindParts(QWidget& window) {
    WindowParts p;
    for (int camera = 0; camera < 2; ++camera) {
        p.views[static_cast<size_t>(camera)] = View(window, camera);
    }
    for (int i = 0; i < kestrel::kBottomButtonCount; ++i) {
        p.bottomButtons[static_cast<size_t>(i)] = BottomButtonAt(window, i);
    }
    for (int i = 0; i < 3; ++i) {
        p.captionButtons[static_cast<size_t>(i)] = CaptionButtonAt(window, i);
    }
    p.fileManager = FileManager(window);
    p.graph = Part<kestrel::CPanelHost>(window, QStringLiteral("graph"));
    p.info = Part<kestrel::CPanelHost>(window, QStringLiteral("info"));
    p.graphDlg = Graph(window);
    p.infoDlg = InfoPanel(window);
    p.positionSlider = PositionSlider(window);
    p.mapWindow = MapWindow(window);
    p.movieWindow = Part<kestrel::CMovieDialog>(window, QStringLiteral("movieWindow"));
    return p;
}

} // namespace kestreltest
