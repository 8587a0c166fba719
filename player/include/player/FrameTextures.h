// The decoded frame as the projection models sample it: either two planes
// (NV12: Y and interleaved UV at half size), a single-channel and a
// two-channel 8-bit texture, converted to RGB in the shader with the frame's
// own colour matrix and range (YuvColor); or one RGBA texture. The textures belong to the caller
// and must stay alive while they are set.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace player {

enum class FrameFormat { Rgba, Nv12 };

// How a frame's Y'CbCr values turn into RGB: the matrix, given by its luma
// weights of red and blue, and the range (limited: luma 16..235, chroma
// 16..240; full: 0..255).
struct YuvColor {
    double kr = 0.2126; // BT.709 unless set
    double kb = 0.0722;
    bool fullRange = false;

    static YuvColor Bt601(bool full = false) { return {0.299, 0.114, full}; }
    static YuvColor Bt709(bool full = false) { return {0.2126, 0.0722, full}; }
    static YuvColor Bt2020(bool full = false) { return {0.2627, 0.0593, full}; }
    bool operator==(const YuvColor&) const = default;

    // The conversion as the shader applies it: rgb = matrix * (yuv - offset),
    // yuv as sampled (0..1); the matrix column-major, as OpenGL takes it.
    struct Shader {
        std::array<float, 9> matrix;
        std::array<float, 3> offset;
    };
    Shader ShaderTerms() const;
};

struct FrameTextures {
    FrameFormat format = FrameFormat::Rgba;
    unsigned int planes[2] = {0, 0}; // GL texture names; unused planes 0
    int width = 0;                   // frame size in pixels (luma size)
    int height = 0;
    YuvColor color; // for the YUV formats

    bool Valid() const;
};

// Textures owned by this object, filled from frames in memory (still pictures,
// software-decoded frames). Needs the current OpenGL context for every call,
// including release(); the destructor does not touch OpenGL.
class CFrameUploader {
public:
    CFrameUploader() = default;
    CFrameUploader(const CFrameUploader&) = delete;
    CFrameUploader& operator=(const CFrameUploader&) = delete;

    // rgba: width x height pixels of R, G, B, A bytes, rows top first.
    bool UploadRgba(const uint8_t* rgba, int width, int height, int bytesPerLine);
    // Planar 4:2:0: chroma planes (width + 1) / 2 x (height + 1) / 2, in the
    // given colour matrix and range. Uploaded as Y + interleaved chroma
    // (`FrameFormat::Nv12`), which draws with one texture fetch less.
    bool UploadYuv420p(const uint8_t* y, int yStride, const uint8_t* u, int uStride,
                       const uint8_t* v, int vStride, int width, int height,
                       const YuvColor& color = YuvColor());
    bool UploadNv12(const uint8_t* y, int yStride, const uint8_t* uv, int uvStride, int width,
                    int height, const YuvColor& color = YuvColor());

    const FrameTextures& Textures() const { return textures_; }
    // Deletes the textures in their own context; in another one they are
    // only forgotten.
    void Release();

private:
    bool Plane(int index, int internalFormat, int format, int width, int height,
               const uint8_t* data, int stride, int bytesPerPixel);
    FrameTextures textures_;
    std::vector<uint8_t> chroma_;   // planar chroma interleaved for upload
    int sizes_[2][3] = {};          // per plane: width, height, internal format of the storage
    const void* context_ = nullptr; // the QOpenGLContext the textures belong to
};

} // namespace player
