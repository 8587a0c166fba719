/*
 * Decides whether the projection models can run. It creates an OpenGL context of the required
 * level on an offscreen surface, makes it current and checks the version it actually got.
 */
#include "shell/GlCapability.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

namespace kestrel {

bool ProjectionModelsCanRun() {
    // The headless platforms can make a context but cannot compose an OpenGL
    // widget into a window.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        return false;
    }
    QSurfaceFormat format;
    // Asks for OpenGL ES 3.0 when Qt uses GLES, and for desktop OpenGL 3.3 core otherwise.
    if (QOpenGLContext::openGLModuleType() == QOpenGLContext::LibGLES) {
        format.setRenderableType(QSurfaceFormat::OpenGLES);
        format.setVersion(3, 0);
    } else {
        format.setRenderableType(QSurfaceFormat::OpenGL);
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
    }
    QOpenGLContext context;
    context.setFormat(format);
    if (!context.create()) {
        return false;
    }
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) {
        return false;
    }
    // The format is read from the created context, which may differ from the request. A 3.2
    // context gives false; 4.1 or ES 3.0 gives true.
    const QSurfaceFormat got = context.format();
    // Released before the context and the surface are destroyed at the end of scope.
    context.doneCurrent();
    if (got.renderableType() == QSurfaceFormat::OpenGLES) {
        return got.majorVersion() >= 3;
    }
    return got.majorVersion() > 3 || (got.majorVersion() == 3 && got.minorVersion() >= 3);
}

} // namespace kestrel
