// A QApplication for the viewer's tests. Without a display (and without an
// explicit platform) the tests run on the offscreen platform; under a display
// server (xvfb in scripts/test) they use it, OpenGL video windows included.
#pragma once

#include "TestSupport.h"
#include "panels/CGoogleMapDlg2.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QString>
#include <cstdlib>
#include <filesystem>

namespace kestreltest {

// Points XDG_CONFIG_HOME at `folder`, so a viewer started without a settings
// file in its start directory keeps its settings there.
inline void UseConfigHome(const std::filesystem::path& folder) {
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder.string()));
}

inline QApplication& App() {
    // A viewer whose start directory holds no settings file writes them to
    // the user's configuration folder: one of its own for this process,
    // never the real one of whoever runs the tests.
    // A test that needs a fresh one calls UseConfigHome after this.
    static testsupport::TempDir configHome;
    static const bool isolated = [] {
        UseConfigHome(configHome.path());
        return true;
    }();
    (void)isolated;
    // The main window hosts the map's web engine; virtual displays have no GPU.
    kestrel::CGoogleMapDlg2::PrepareEnvironment();
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }
    static int argc = 1;
    static char name[] = "kestrel_test";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// BRIVONA_BUILD_DIR/artifacts/kestrel/<name>.png, for a person to look at.
inline QString SaveArtifact(const QImage& image, const QString& name) {
    const QString dir = QStringLiteral(BRIVONA_BUILD_DIR) + QStringLiteral("/artifacts/kestrel");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    image.save(path);
    return path;
}

} // namespace kestreltest
