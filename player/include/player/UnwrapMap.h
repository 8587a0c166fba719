// The unwrapping of the fisheye picture into the conversion's panorama as a
// precomputed sampling map.
//
// The panorama is covered by a grid of 960 x 480 cells whose vertices carry
// the texture coordinates of UnwrapTexCoord; inside a cell each of its two
// triangles interpolates them linearly, and the picture is sampled
// bilinearly with clamped edges and 1/256 texel weights, as a graphics card
// draws that grid. Every output pixel's two source texels rows and weights
// are computed once per source geometry, so a frame costs four loads and a
// few multiplies per output sample. Luma is sampled at pixel centres, chroma
// at the centre of its 2 x 2 block.
#pragma once

#include "player/ProjectionGeometry.h"
#include "player/YuvPicture.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace player {

// The texture coordinate the grid gives at a point of the output (x, y in
// output pixels, pixel centres at +0.5), for an output of width x height.
TexCoord GridTexCoord(double x, double y, int width, int height);

class UnwrapMap {
public:
    // Builds the map for a source of srcWidth x srcHeight with the given line
    // sizes, for output rows firstRow .. outHeight - 1 (firstRow even).
    void Build(int srcWidth, int srcHeight, int lumaStride, int chromaStride, int outWidth,
               int outHeight, int firstRow);
    bool Matches(int srcWidth, int srcHeight, int lumaStride, int chromaStride) const;

    // Samples output rows [rowBegin, rowEnd) (even bounds, within the map's
    // rows) of `out` from `src`, which must have the geometry of Build. Like
    // FFmpeg's frames, the source planes must be readable two bytes past
    // their last sample (texel pairs are loaded four bytes at a time).
    void Apply(const YuvPicture& src, const YuvPicture& out, int rowBegin, int rowEnd) const;

    int firstRow() const { return firstRow_; }

private:
    // Per output sample, in two arrays so that vector loads take eight at
    // once: the top-left texel (row * stride + column) and the weights of
    // the right and the lower texel (0..256) as fx | fy << 16.
    struct Taps {
        std::vector<uint32_t> offset;
        std::vector<uint32_t> weight;
        void Resize(size_t n) {
            offset.resize(n);
            weight.resize(n);
        }
    };
    static void MakeTap(double px, double py, int width, int height, int stride, uint32_t* offset,
                        uint32_t* weight);

    Taps luma_;
    Taps chroma_;
    int srcWidth_ = 0;
    int srcHeight_ = 0;
    int lumaStride_ = 0;
    int chromaStride_ = 0;
    int outWidth_ = 0;
    int outHeight_ = 0;
    int firstRow_ = 0;
    // Steps to the right and lower texel (0 when the plane is one texel wide
    // or high, so nothing outside it is read).
    int lumaDx_ = 1, lumaDy_ = 0, chromaDx_ = 1, chromaDy_ = 0;
};

} // namespace player
