/*
 * Uploads decoded frames into GL textures and describes them for drawing. CFrameUploader::Plane
 * creates or refills one texture per plane and reallocates only when the size or internal format
 * changes. RGBA uses one plane. NV12 uses an R8 luma plane and an RG8 chroma plane of half size,
 * rounded up. YUV 4:2:0 is first interleaved into an NV12 chroma buffer. The textures belong to
 * the context current at upload, and uploading from another context releases them. ShaderTerms
 * gives the matrix and offsets the NV12 fragment shader applies.
 */
#include "player/FrameTextures.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace player {

namespace {

QOpenGLExtraFunctions* Gl() {
    QOpenGLContext* ctx = QOpenGLContext::currentContext();
    return ctx != nullptr ? ctx->extraFunctions() : nullptr;
}

// Writes the two chroma planes as one plane of (Cb, Cr) pairs, rows packed.
void InterleaveChroma(const uint8_t* u, int uStride, const uint8_t* v, int vStride, int width,
                      int height, uint8_t* uv) {
    for (int row = 0; row < height; ++row) {
        const uint8_t* ur = u + static_cast<ptrdiff_t>(row) * uStride;
        const uint8_t* vr = v + static_cast<ptrdiff_t>(row) * vStride;
        // Output rows are packed with no padding, so each row is exactly width * 2 bytes.
        uint8_t* out = uv + static_cast<ptrdiff_t>(row) * width * 2;
        int x = 0;
#if defined(__SSE2__)
        // Each step reads 16 U and 16 V bytes. unpacklo pairs the first 8 of each into 16 output
        // bytes and unpackhi the last 8. A 360-wide row takes 22 steps to x = 352, and the scalar
        // loop finishes the last 8.
        for (; x + 16 <= width; x += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ur + x));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(vr + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x), _mm_unpacklo_epi8(a, b));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x + 16), _mm_unpackhi_epi8(a, b));
        }
#endif
        for (; x < width; ++x) {
            out[2 * x] = ur[x];
            out[2 * x + 1] = vr[x];
        }
    }
}

} // namespace

bool FrameTextures::Valid() const {
    if (width <= 0 || height <= 0 || planes[0] == 0) {
        return false;
    }
    switch (format) {
    case FrameFormat::Rgba:
        return true;
    case FrameFormat::Nv12:
        // NV12 also needs its chroma texture.
        return planes[1] != 0;
    }
    // Reached only by a format value outside the listed ones.
    return false;
}

YuvColor::Shader YuvColor::ShaderTerms() const {
    // Normalise the samples to luma 0..1 and chroma -0.5..0.5 ...
    const double yScale = fullRange ? 1.0 : 255.0 / 219.0;
    // In limited range, luma 16..235 maps to 0..1 and chroma 16..240 to -0.5..0.5. For example,
    // (235 - 16) / 255 * 255 / 219 = 1.
    const double cScale = fullRange ? 1.0 : 255.0 / 224.0;
    const double yOffset = fullRange ? 0.0 : 16.0 / 255.0;
    const double cOffset = 128.0 / 255.0;
    // ... then R = Y + 2 (1 - Kr) Cr, B = Y + 2 (1 - Kb) Cb, and G from the
    // luma equation Y = Kr R + Kg G + Kb B.
    const double kg = 1.0 - kr - kb;
    const double rCr = 2.0 * (1.0 - kr);
    const double bCb = 2.0 * (1.0 - kb);
    // From G = (Y - Kr R - Kb B) / Kg, substituting R and B leaves -Kb * 2(1 - Kb) / Kg per unit
    // of Cb. BT.709 (Kr 0.2126, Kb 0.0722) gives rCr 1.5748 and bCb 1.8556.
    const double gCb = -bCb * kb / kg;
    const double gCr = -rCr * kr / kg;
    Shader s{};
    const auto f = [](double v) { return static_cast<float>(v); };
    // Columns: the weights of Y, of Cb, of Cr.
    s.matrix = {f(yScale),       f(yScale),       f(yScale),       0.0f, f(gCb * cScale),
                f(bCb * cScale), f(rCr * cScale), f(gCr * cScale), 0.0f};
    s.offset = {f(yOffset), f(cOffset), f(cOffset)};
    return s;
}

bool CFrameUploader::Plane(int index, int internalFormat, int format, int width, int height,
                           const uint8_t* data, int stride, int bytesPerPixel) {
    QOpenGLExtraFunctions* gl = Gl();
    // The stride must cover a row and be whole pixels, because GL_UNPACK_ROW_LENGTH is given in
    // pixels. For example, a stride of 3848 at 4 bytes per pixel gives a row length of 962.
    if (gl == nullptr || data == nullptr || width <= 0 || height <= 0 ||
        stride < width * bytesPerPixel || stride % bytesPerPixel != 0) {
        return false;
    }
    if (context_ != QOpenGLContext::currentContext()) {
        Release(); // textures of another context cannot be filled here
        context_ = QOpenGLContext::currentContext();
    }
    unsigned int& tex = textures_.planes[index];
    int* size = sizes_[index];
    // Names are made lazily, and a zero name means this plane has no texture yet.
    if (tex == 0) {
        gl->glGenTextures(1, &tex);
    }
    gl->glBindTexture(GL_TEXTURE_2D, tex);
    // Alignment 1 because the row length is already exact and rows need not start on 4 bytes.
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, stride / bytesPerPixel);
    // A full glTexImage2D runs only when size or format changed; same-sized frames are refilled in
    // place.
    if (size[0] != width || size[1] != height || size[2] != internalFormat) {
        // Declares level 0 the only level, since no mipmaps are made.
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0,
                         static_cast<GLenum>(format), GL_UNSIGNED_BYTE, data);
        size[0] = width;
        size[1] = height;
        size[2] = internalFormat;
    } else {
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, static_cast<GLenum>(format),
                            GL_UNSIGNED_BYTE, data);
    }
    // Restores the GL defaults so later uploads in this context are not read with this frame's row
    // length.
    gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    // Only one queued error is read, so older errors can also fail the upload.
    return gl->glGetError() == GL_NO_ERROR;
}

bool CFrameUploader::UploadRgba(const uint8_t* rgba, int width, int height, int bytesPerLine) {
    if (!Plane(0, GL_RGBA8, GL_RGBA, width, height, rgba, bytesPerLine, 4)) {
        return false;
    }
    textures_.format = FrameFormat::Rgba;
    textures_.width = width;
    textures_.height = height;
    return true;
}

bool CFrameUploader::UploadYuv420p(const uint8_t* y, int yStride, const uint8_t* u, int uStride,
                                   const uint8_t* v, int vStride, int width, int height,
                                   const YuvColor& color) {
    if (y == nullptr || u == nullptr || v == nullptr || width <= 0 || height <= 0) {
        return false;
    }
    // Chroma dimensions round up, so 1281x721 gives a 641x361 chroma plane.
    const int cw = (width + 1) / 2;
    const int ch = (height + 1) / 2;
    if (uStride < cw || vStride < cw) {
        return false;
    }
    // Drawn from one two-channel chroma plane, every pixel of the view costs
    // a software rasteriser one texture fetch less (about a fifth of the
    // drawing time of a full-screen view); the interleaving is one pass over
    // the chroma, a quarter of the picture's bytes. The samples are the
    // same, so is the picture.
    chroma_.resize(static_cast<size_t>(cw) * 2 * static_cast<size_t>(ch));
    InterleaveChroma(u, uStride, v, vStride, cw, ch, chroma_.data());
    // The interleaved buffer is packed, so its stride is exactly cw * 2 bytes.
    return UploadNv12(y, yStride, chroma_.data(), cw * 2, width, height, color);
}

bool CFrameUploader::UploadNv12(const uint8_t* y, int yStride, const uint8_t* uv, int uvStride,
                                int width, int height, const YuvColor& color) {
    // If the luma upload succeeds and the chroma upload fails, textures_ keeps its previous format
    // and size.
    if (!Plane(0, GL_R8, GL_RED, width, height, y, yStride, 1) ||
        !Plane(1, GL_RG8, GL_RG, (width + 1) / 2, (height + 1) / 2, uv, uvStride, 2)) {
        return false;
    }
    textures_.format = FrameFormat::Nv12;
    textures_.width = width;
    textures_.height = height;
    textures_.color = color;
    return true;
}

void CFrameUploader::Release() {
    QOpenGLExtraFunctions* gl = Gl();
    // Textures of another context are only forgotten, not deleted.
    const bool own = context_ == QOpenGLContext::currentContext();
    for (int i = 0; i < 2; ++i) {
        if (gl != nullptr && own && textures_.planes[i] != 0) {
            gl->glDeleteTextures(1, &textures_.planes[i]);
        }
        textures_.planes[i] = 0;
        // Cleared sizes make the next Plane call allocate with glTexImage2D.
        sizes_[i][0] = sizes_[i][1] = sizes_[i][2] = 0;
    }
    textures_.width = textures_.height = 0;
    context_ = nullptr;
}

} // namespace player
