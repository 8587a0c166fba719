/*
 * Warps a picture through a fixed mapping given by the grid UnwrapTexCoord(i, j) of kUnwrapColumns
 * x kUnwrapRows cells, and converts RGB colours to YUV for painting. Build samples the grid once
 * per output pixel. For luma and for half-size chroma, it stores a source offset and two 8-bit
 * fractions. Apply then only fetches four texels per sample and blends them, on any range of rows
 * from firstRow on, so the work can be split by rows. Matches tells whether a built map still fits
 * a source's sizes and strides.
 */
#include "player/UnwrapMap.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace player {

// Y'CbCr from 8-bit RGB with BT.709 or BT.601 weights. Limited range puts Y in 16..235 and chroma
// in 16..240. White gives Y 235 limited or 255 full, with both chroma values 128.
YuvColor YuvFromRgb(uint8_t r, uint8_t g, uint8_t b, bool bt709, bool fullRange) {
    const double kr = bt709 ? 0.2126 : 0.299;
    const double kb = bt709 ? 0.0722 : 0.114;
    const double y = (kr * r + (1.0 - kr - kb) * g + kb * b) / 255.0;
    const double pb = (b / 255.0 - y) / (2.0 * (1.0 - kb));
    const double pr = (r / 255.0 - y) / (2.0 * (1.0 - kr));
    auto clamp8 = [](double v) {
        // Rounds to the nearest integer and clamps to 0..255.
        return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    };
    if (fullRange) {
        return YuvColor{clamp8(y * 255.0), clamp8(128.0 + pb * 255.0), clamp8(128.0 + pr * 255.0)};
    }
    return YuvColor{clamp8(16.0 + y * 219.0), clamp8(128.0 + pb * 224.0),
                    clamp8(128.0 + pr * 224.0)};
}

namespace {

// The grid's vertices, computed once per map instead of three times per
// output sample.
class VertexTable {
public:
    // Holds (columns + 1) x (rows + 1) vertices in rows by j.
    VertexTable() : table_(static_cast<size_t>(kUnwrapColumns + 1) * (kUnwrapRows + 1)) {
        for (int j = 0; j <= kUnwrapRows; ++j) {
            for (int i = 0; i <= kUnwrapColumns; ++i) {
                table_[Index(i, j)] = UnwrapTexCoord(i, j);
            }
        }
    }
    TexCoord operator()(int i, int j) const { return table_[Index(i, j)]; }

private:
    static size_t Index(int i, int j) {
        return static_cast<size_t>(j) * (kUnwrapColumns + 1) + static_cast<size_t>(i);
    }
    std::vector<TexCoord> table_;
};

template <typename Vertex>
TexCoord Interpolate(double x, double y, int width, int height, const Vertex& vertex) {
    // Maps the output position to grid units, clamped to the grid. i and j stop at the last cell,
    // so at the right or bottom edge s or t reaches 1.0: x = width gives gx = columns, i = columns
    // - 1 and s = 1.
    const double gx = std::clamp(x * kUnwrapColumns / width, 0.0, double{kUnwrapColumns});
    const double gy = std::clamp(y * kUnwrapRows / height, 0.0, double{kUnwrapRows});
    const int i = std::min(static_cast<int>(gx), kUnwrapColumns - 1);
    const int j = std::min(static_cast<int>(gy), kUnwrapRows - 1);
    const double s = gx - i;
    const double t = gy - j;
    // Cells are drawn as (i, j) (i+1, j) (i, j+1) and (i, j+1) (i+1, j)
    // (i+1, j+1): the diagonal runs from the top-right to the bottom-left.
    const TexCoord v10 = vertex(i + 1, j);
    const TexCoord v01 = vertex(i, j + 1);
    // Points in the upper-left triangle blend from v00 along both edges. For example, s = 0.25, t
    // = 0.5 lies in it. s = 0.75, t = 0.5 does not; that point blends from v11 with a = 0.25 and b
    // = 0.5.
    if (s + t <= 1.0) {
        const TexCoord v00 = vertex(i, j);
        return TexCoord{static_cast<float>(v00.u + s * (v10.u - v00.u) + t * (v01.u - v00.u)),
                        static_cast<float>(v00.v + s * (v10.v - v00.v) + t * (v01.v - v00.v))};
    }
    const TexCoord v11 = vertex(i + 1, j + 1);
    const double a = 1.0 - s;
    const double b = 1.0 - t;
    return TexCoord{static_cast<float>(v11.u + a * (v01.u - v11.u) + b * (v10.u - v11.u)),
                    static_cast<float>(v11.v + a * (v01.v - v11.v) + b * (v10.v - v11.v))};
}

} // namespace

// The same interpolation, reading vertices straight from UnwrapTexCoord without a table.
TexCoord GridTexCoord(double x, double y, int width, int height) {
    return Interpolate(x, y, width, height, [](int i, int j) { return UnwrapTexCoord(i, j); });
}

// Rounds a source position to 1/256 texel. It stores the offset of the upper-left texel and the
// two fractions, fx in the low 16 bits and fy in the high 16.
void UnwrapMap::MakeTap(double px, double py, int width, int height, int stride, uint32_t* offset,
                        uint32_t* weight) {
    auto axis = [](double p, int size, int* base, uint32_t* w) {
        // 1/256 texel steps, as the filtering units of graphics cards.
        const long fixed = std::lround(p * 256.0);
        // For example, p = 3.3 gives fixed 845, texel 3 and fraction 77. In a row of 4 texels, p =
        // 3.0 gives i = 3, which is clamped to i = 2 with f = 256, exactly texel 3. A negative
        // position, or an axis under two texels, takes texel 0 with no fraction.
        long i = fixed >> 8;
        long f = fixed & 255;
        if (size < 2 || fixed < 0) {
            i = 0;
            f = 0;
        } else if (i >= size - 1) {
            i = size - 2;
            f = 256;
        }
        *base = static_cast<int>(i);
        *w = static_cast<uint32_t>(f);
    };
    int x0 = 0;
    int y0 = 0;
    uint32_t fx = 0;
    uint32_t fy = 0;
    axis(px, width, &x0, &fx);
    axis(py, height, &y0, &fy);
    *offset = static_cast<uint32_t>(y0) * static_cast<uint32_t>(stride) + static_cast<uint32_t>(x0);
    *weight = fx | (fy << 16);
}

void UnwrapMap::Build(int srcWidth, int srcHeight, int lumaStride, int chromaStride, int outWidth,
                      int outHeight, int firstRow) {
    srcWidth_ = srcWidth;
    srcHeight_ = srcHeight;
    lumaStride_ = lumaStride;
    chromaStride_ = chromaStride;
    outWidth_ = outWidth;
    outHeight_ = outHeight;
    // Rows are handled in even pairs so that a chroma row is never split; for example, firstRow 5
    // becomes 4.
    firstRow_ = firstRow & ~1;
    const int cw = (srcWidth + 1) / 2;
    const int ch = (srcHeight + 1) / 2;
    // Neighbour steps fall to 0 on a one-texel axis, so Bilinear reads the same texel again
    // instead of a next one.
    lumaDx_ = srcWidth > 1 ? 1 : 0;
    lumaDy_ = srcHeight > 1 ? lumaStride : 0;
    chromaDx_ = cw > 1 ? 1 : 0;
    chromaDy_ = ch > 1 ? chromaStride : 0;

    const VertexTable vertex;
    const size_t width = static_cast<size_t>(outWidth);
    // The tables hold only rows from firstRow_ on.
    luma_.Resize(static_cast<size_t>(outHeight - firstRow_) * width);
    for (int y = firstRow_; y < outHeight; ++y) {
        const size_t row = static_cast<size_t>(y - firstRow_) * width;
        for (int x = 0; x < outWidth; ++x) {
            // Output pixel centres map to source texel centres: u = 0.5 on a 1920-wide source
            // gives 960 - 0.5 = 959.5, halfway between texels 959 and 960.
            const TexCoord t = Interpolate(x + 0.5, y + 0.5, outWidth, outHeight, vertex);
            MakeTap(t.u * srcWidth - 0.5, t.v * srcHeight - 0.5, srcWidth, srcHeight, lumaStride,
                    &luma_.offset[row + static_cast<size_t>(x)],
                    &luma_.weight[row + static_cast<size_t>(x)]);
        }
    }
    const int outCw = (outWidth + 1) / 2;
    const int outCh = (outHeight + 1) / 2;
    const int firstCRow = firstRow_ / 2;
    const size_t cwidth = static_cast<size_t>(outCw);
    chroma_.Resize(static_cast<size_t>(outCh - firstCRow) * cwidth);
    for (int cy = firstCRow; cy < outCh; ++cy) {
        const size_t row = static_cast<size_t>(cy - firstCRow) * cwidth;
        for (int cx = 0; cx < outCw; ++cx) {
            // The centre of chroma sample (cx, cy) is luma position (2cx + 1, 2cy + 1), the middle
            // of its 2 x 2 block, mapped into the half-size source planes.
            const TexCoord t =
                Interpolate(2.0 * cx + 1.0, 2.0 * cy + 1.0, outWidth, outHeight, vertex);
            MakeTap(t.u * cw - 0.5, t.v * ch - 0.5, cw, ch, chromaStride,
                    &chroma_.offset[row + static_cast<size_t>(cx)],
                    &chroma_.weight[row + static_cast<size_t>(cx)]);
        }
    }
}

// The taps hold offsets built from the strides, so any change of source size or stride needs a new
// Build; a map that was never built never matches.
bool UnwrapMap::Matches(int srcWidth, int srcHeight, int lumaStride, int chromaStride) const {
    return !luma_.offset.empty() && srcWidth == srcWidth_ && srcHeight == srcHeight_ &&
           lumaStride == lumaStride_ && chromaStride == chromaStride_;
}

namespace {

// Two-step blend in fixed point, with weights from 0 to 256: top and bottom carry 8 fraction bits,
// v carries 16, and adding 1 << 15 rounds. For example, a = 10, b = 20, fx = 128 gives top 3840,
// and with fy = 0 the result is 15.
inline uint8_t Bilinear(const uint8_t* p, int dx, int dy, uint32_t weight) {
    const int fx = static_cast<int>(weight & 0xffff);
    const int fy = static_cast<int>(weight >> 16);
    const int a = p[0];
    const int b = p[dx];
    const int c = p[dy];
    const int d = p[dy + dx];
    const int top = (a << 8) + (b - a) * fx;
    const int bottom = (c << 8) + (d - c) * fx;
    const int v = (top << 8) + (bottom - top) * fy;
    return static_cast<uint8_t>((v + (1 << 15)) >> 16);
}

using RowSampler = void (*)(const uint8_t*, const uint32_t*, const uint32_t*, int, int, int,
                            uint8_t*);

void SampleRowPlain(const uint8_t* plane, const uint32_t* offset, const uint32_t* weight, int count,
                    int dx, int dy, uint8_t* dst) {
    for (int x = 0; x < count; ++x) {
        dst[x] = Bilinear(plane + offset[x], dx, dy, weight[x]);
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Eight samples at a time: each texel pair is gathered as one 32-bit load,
// its two bytes spread into 16-bit lanes and weighted by one multiply-add.
__attribute__((target("avx2"))) void SampleRowAvx2(const uint8_t* plane, const uint32_t* offset,
                                                   const uint32_t* weight, int count, int dx,
                                                   int dy, uint8_t* dst) {
    // The vector path reads each texel pair as neighbouring bytes, so it needs dx = 1; other steps
    // use the plain loop.
    if (dx != 1) {
        SampleRowPlain(plane, offset, weight, count, dx, dy, dst);
        return;
    }
    // Each gather uses byte offsets (scale 1) and loads four bytes starting at the tap.
    const auto* base = reinterpret_cast<const int*>(plane);
    // The shuffle keeps bytes 0 and 1 of each 32-bit lane as 16-bit values; -128 sets the high
    // bit, which zeroes a byte.
    const __m256i pairs =
        _mm256_setr_epi8(0, -128, 1, -128, 4, -128, 5, -128, 8, -128, 9, -128, 12, -128, 13, -128,
                         0, -128, 1, -128, 4, -128, 5, -128, 8, -128, 9, -128, 12, -128, 13, -128);
    const __m256i low16 = _mm256_set1_epi32(0xffff);
    const __m256i full = _mm256_set1_epi32(256);
    const __m256i half = _mm256_set1_epi32(1 << 15);
    const __m256i rows = _mm256_set1_epi32(dy);
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m256i off =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offset + x)); // NOLINT
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weight + x));
        const __m256i top = _mm256_i32gather_epi32(base, off, 1);
        const __m256i bottom = _mm256_i32gather_epi32(base, _mm256_add_epi32(off, rows), 1);
        const __m256i fx = _mm256_and_si256(w, low16);
        const __m256i fy = _mm256_srli_epi32(w, 16);
        // Pairs (256 - fx, fx) so that one multiply-add gives a * (256 - fx) + b * fx, the same
        // top value as Bilinear.
        const __m256i wx = _mm256_or_si256(_mm256_sub_epi32(full, fx), _mm256_slli_epi32(fx, 16));
        const __m256i upper = _mm256_madd_epi16(_mm256_shuffle_epi8(top, pairs), wx);
        const __m256i lower = _mm256_madd_epi16(_mm256_shuffle_epi8(bottom, pairs), wx);
        // Blends vertically as Bilinear does, then rounds and shifts back to 8 bits; the
        // saturating packs only narrow values that already fit 0..255.
        const __m256i v = _mm256_add_epi32(_mm256_mullo_epi32(upper, _mm256_sub_epi32(full, fy)),
                                           _mm256_mullo_epi32(lower, fy));
        const __m256i r = _mm256_srli_epi32(_mm256_add_epi32(v, half), 16);
        const __m128i r16 =
            _mm_packus_epi32(_mm256_castsi256_si128(r), _mm256_extracti128_si256(r, 1));
        const __m128i r8 = _mm_packus_epi16(r16, r16);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x), r8);
    }
    // Handles the samples left over when count is not a multiple of eight.
    SampleRowPlain(plane, offset + x, weight + x, count - x, dx, dy, dst + x);
}
#endif

// Picks a row sampler from the running CPU's features.
RowSampler PickSampler() {
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx2")) {
        return &SampleRowAvx2;
    }
#endif
    return &SampleRowPlain;
}

} // namespace

void UnwrapMap::Apply(const YuvPicture& src, const YuvPicture& out, int rowBegin,
                      int rowEnd) const {
    // The sampler is static, so the CPU check runs on the first call only.
    static const RowSampler sample = PickSampler();
    // Moves the start down to an even row and clips the range to the built rows; rows above
    // firstRow_ are never written.
    rowBegin = std::max(rowBegin & ~1, firstRow_);
    rowEnd = std::min(rowEnd, outHeight_);
    const size_t width = static_cast<size_t>(outWidth_);
    for (int y = rowBegin; y < rowEnd; ++y) {
        const size_t row = static_cast<size_t>(y - firstRow_) * width;
        sample(src.plane[0], &luma_.offset[row], &luma_.weight[row], outWidth_, lumaDx_, lumaDy_,
               out.plane[0] + static_cast<ptrdiff_t>(y) * out.stride[0]);
    }
    const int outCw = (outWidth_ + 1) / 2;
    const size_t cwidth = static_cast<size_t>(outCw);
    const int firstCRow = firstRow_ / 2;
    // Chroma rows follow the luma range: luma 4 to 9 (end 10) gives chroma 2 to 4. An odd end such
    // as 9 still includes chroma row 4.
    for (int cy = rowBegin / 2; cy < (rowEnd + 1) / 2; ++cy) {
        const size_t row = static_cast<size_t>(cy - firstCRow) * cwidth;
        // Planes 1 and 2 share one tap table, since both have the same size and stride.
        for (int k = 1; k <= 2; ++k) {
            sample(src.plane[k], &chroma_.offset[row], &chroma_.weight[row], outCw, chromaDx_,
                   chromaDy_, out.plane[k] + static_cast<ptrdiff_t>(cy) * out.stride[k]);
        }
    }
}

} // namespace player
