/*
 * Builds and drives the shader programs a frame is drawn with. Create compiles one program per
 * frame format, each from the same source with a different FORMAT define. It also makes two
 * samplers and records the current context, which then owns them. Begin picks the program for the
 * frame's format, loads the YUV colour terms for NV12 and binds the planes and samplers to units 0
 * and 1. SetMatrix writes into the program Begin bound, and End unbinds everything. IsCreated only
 * holds in the recording context. BeginScene and EndScene set and reset the depth and stencil
 * state around a scene.
 */
#include "CFrameProgram.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>

#include <cstdio>

namespace player {

namespace {

// The sources carry no #version line; Header prepends the one that fits the current context.
const char* const kVertexBody = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aTexCoord;
uniform mat4 uMatrix;
out vec2 vTexCoord;
void main() {
    vTexCoord = aTexCoord;
    gl_Position = uMatrix * vec4(aPosition, 1.0);
}
)";

// One variant per frame format (FORMAT 0 RGBA, 1 Y + interleaved UV), so
// that no fragment pays for a branch on the format.
const char* const kFragmentBody = R"(
in vec2 vTexCoord;
out vec4 fragColor;
uniform sampler2D uPlane0;
uniform sampler2D uPlane1;
uniform mat3 uYuvToRgb;
uniform vec3 uYuvOffset;
void main() {
#if FORMAT == 0
    fragColor = vec4(texture(uPlane0, vTexCoord).rgb, 1.0);
#else
    float y = texture(uPlane0, vTexCoord).r;
    vec2 c = texture(uPlane1, vTexCoord).rg;
    // The frame's own matrix and range (YuvColor::ShaderTerms).
    vec3 rgb = uYuvToRgb * (vec3(y, c) - uYuvOffset);
    fragColor = vec4(clamp(rgb, 0.0, 1.0), 1.0);
#endif
}
)";

// Returns null when no context is current, and every caller here returns early on null.
QOpenGLExtraFunctions* Gl() {
    QOpenGLContext* ctx = QOpenGLContext::currentContext();
    return ctx != nullptr ? ctx->extraFunctions() : nullptr;
}

// GLSL ES gives fragment shaders no default float precision, so only they get the precision line.
QByteArray Header(bool fragment) {
    QOpenGLContext* ctx = QOpenGLContext::currentContext();
    if (ctx != nullptr && ctx->isOpenGLES()) {
        return fragment ? QByteArray("#version 300 es\nprecision highp float;\n")
                        : QByteArray("#version 300 es\n");
    }
    return QByteArray("#version 330 core\n");
}

} // namespace

bool CurrentContextSupportsProjection() {
    QOpenGLContext* ctx = QOpenGLContext::currentContext();
    if (ctx == nullptr) {
        return false;
    }
    const QSurfaceFormat f = ctx->format();
    // This encodes versions as, for example, 3.3 to 33 and ES 3.0 to 30, matching the 330 core and
    // 300 es headers.
    const int version = f.majorVersion() * 10 + f.minorVersion();
    return ctx->isOpenGLES() ? version >= 30 : version >= 33;
}

CFrameProgram::CFrameProgram() = default;
CFrameProgram::~CFrameProgram() = default; // GL objects are freed by Release()

bool CFrameProgram::Create() {
    // Starts from nothing, so calling Create again replaces the old objects instead of keeping
    // them.
    Release();
    QOpenGLExtraFunctions* gl = Gl();
    if (gl == nullptr || !CurrentContextSupportsProjection()) {
        return false;
    }
    for (int f = 0; f < kFormats; ++f) {
        auto program = std::make_unique<QOpenGLShaderProgram>();
        // The define goes after the header because #version must come first in a shader.
        const QByteArray define = "#define FORMAT " + QByteArray::number(f) + "\n";
        if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex,
                                              Header(false) + QByteArray(kVertexBody)) ||
            !program->addShaderFromSourceCode(QOpenGLShader::Fragment,
                                              Header(true) + define + QByteArray(kFragmentBody)) ||
            !program->link()) {
            std::fprintf(stderr, "projection shader: %s\n", qPrintable(program->log()));
            // A failure in the second format also drops the first program, so IsCreated stays
            // false.
            Release();
            return false;
        }
        matrixLocations_[f] = program->uniformLocation("uMatrix");
        colorMatrixLocations_[f] = program->uniformLocation("uYuvToRgb");
        colorOffsetLocations_[f] = program->uniformLocation("uYuvOffset");
        // The plane samplers are fixed once to units 0 and 1, the units Begin binds the planes to.
        program->bind();
        program->setUniformValue("uPlane0", 0);
        program->setUniformValue("uPlane1", 1);
        program->release();
        programs_[f] = std::move(program);
    }
    context_ = QOpenGLContext::currentContext();
    // Sampler objects carry clamp and linear filtering, so the plane textures need no parameters
    // of their own.
    gl->glGenSamplers(kPlanes, samplers_);
    for (unsigned int s : samplers_) {
        gl->glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl->glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    // Any queued GL error fails Create, including ones left by earlier calls.
    return NoGlError();
}

void CFrameProgram::Release() {
    QOpenGLExtraFunctions* gl = Gl();
    // Sampler names of another context are only forgotten.
    if (gl != nullptr && samplers_[0] != 0 && context_ == QOpenGLContext::currentContext()) {
        gl->glDeleteSamplers(kPlanes, samplers_);
    }
    context_ = nullptr;
    // samplers_[0] serves as the created mark for IsCreated and the next Release.
    samplers_[0] = samplers_[1] = 0;
    for (auto& p : programs_) {
        p.reset(); // Qt defers the deletion when no context is current
    }
    bound_ = nullptr;
}

bool CFrameProgram::IsCreated() const {
    return programs_[0] && programs_[1] && samplers_[0] != 0 &&
           context_ == QOpenGLContext::currentContext();
}

bool CFrameProgram::Begin(const FrameTextures& frame) {
    QOpenGLExtraFunctions* gl = Gl();
    if (gl == nullptr || !IsCreated() || !frame.Valid()) {
        return false;
    }
    // Index 0 is the RGBA program and index 1 is NV12; an unlisted format would stay at RGBA with
    // one plane.
    int format = 0;
    int planes = 1;
    switch (frame.format) {
    case FrameFormat::Rgba:
        break;
    case FrameFormat::Nv12:
        format = 1;
        planes = 2;
        break;
    }
    if (!programs_[format]->bind()) {
        return false;
    }
    bound_ = programs_[format].get();
    boundMatrix_ = matrixLocations_[format];
    if (format != 0) {
        const YuvColor::Shader terms = frame.color.ShaderTerms();
        // GL_FALSE means the nine floats are read column by column, which is the layout
        // ShaderTerms fills.
        gl->glUniformMatrix3fv(colorMatrixLocations_[format], 1, GL_FALSE, terms.matrix.data());
        gl->glUniform3fv(colorOffsetLocations_[format], 1, terms.offset.data());
    }
    for (int i = 0; i < kPlanes; ++i) {
        gl->glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
        // Unused units get the first plane so that no sampler reads an unbound unit.
        gl->glBindTexture(GL_TEXTURE_2D, frame.planes[i < planes ? i : 0]);
        gl->glBindSampler(static_cast<GLuint>(i), samplers_[i]);
    }
    // Leaves unit 0 active, as the rest of the drawing expects.
    gl->glActiveTexture(GL_TEXTURE0);
    return true;
}

// glUniform writes to the program in use, so this only takes effect between Begin and End;
// elsewhere bound_ is null and nothing is written.
void CFrameProgram::SetMatrix(const Matrix4& m) {
    QOpenGLExtraFunctions* gl = Gl();
    if (gl != nullptr && bound_ != nullptr) {
        gl->glUniformMatrix4fv(boundMatrix_, 1, GL_FALSE, m.data());
    }
}

void CFrameProgram::End() {
    QOpenGLExtraFunctions* gl = Gl();
    if (gl == nullptr) {
        return;
    }
    // Runs downwards so unit 0 is the active unit afterwards.
    for (int i = kPlanes - 1; i >= 0; --i) {
        gl->glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        gl->glBindSampler(static_cast<GLuint>(i), 0);
    }
    if (bound_ != nullptr) {
        bound_->release();
        bound_ = nullptr;
    }
}

void BeginScene(int viewWidth, int viewHeight) {
    QOpenGLExtraFunctions* gl = Gl();
    if (gl == nullptr) {
        return;
    }
    gl->glViewport(0, 0, viewWidth, viewHeight);
    gl->glDisable(GL_CULL_FACE);
    gl->glDisable(GL_BLEND);
    // Depth uses LEQUAL, so a fragment at the same depth as one already drawn still passes the
    // depth test.
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDepthFunc(GL_LEQUAL);
    gl->glDepthMask(GL_TRUE);
    // Each pixel takes the first fragment that reaches it: the stencil counts
    // writes and only a pixel still at 0 accepts one.
    gl->glEnable(GL_STENCIL_TEST);
    // With GL_EQUAL against 0 and GL_INCR on pass, a pixel's stencil becomes 1 after its first
    // write and rejects every later fragment.
    gl->glStencilFunc(GL_EQUAL, 0, 0xFF);
    gl->glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    gl->glStencilMask(0xFF);
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl->glClearDepthf(1.0f);
    gl->glClearStencil(0);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void EndScene() {
    QOpenGLExtraFunctions* gl = Gl();
    if (gl == nullptr) {
        return;
    }
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_STENCIL_TEST);
}

bool NoGlError() {
    QOpenGLExtraFunctions* gl = Gl();
    if (gl == nullptr) {
        return false;
    }
    bool ok = true;
    // The loop stops after 16 reads even if errors keep coming.
    for (int i = 0; i < 16; ++i) { // a context may queue several
        const GLenum e = gl->glGetError();
        if (e == GL_NO_ERROR) {
            break;
        }
        ok = false;
    }
    return ok;
}

} // namespace player
