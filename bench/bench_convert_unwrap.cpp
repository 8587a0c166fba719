// Cost of one picture's unwrapping and retouching in the conversion engine,
// for the camera's 2880 x 2880 picture (the map is built once per run).
#include "player/MovieConverter.h"
#include "player/PictureRetouch.h"
#include "player/UnwrapMap.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// Extra zero bytes at the end of each plane, so that reads by the sampler past the last texel stay
// inside the vector.
constexpr size_t kPadding = 64;

struct Planes {
    Planes(int w, int h) : width(w), height(h) {
        // Chroma is half size, rounded up: 2881 rows give 1441.
        const int cw = (w + 1) / 2;
        const int ch = (h + 1) / 2;
        // Padded like FFmpeg's frames: the sampler reads texel pairs as words.
        y.resize(static_cast<size_t>(w) * static_cast<size_t>(h) + kPadding);
        u.resize(static_cast<size_t>(cw) * static_cast<size_t>(ch) + kPadding);
        v.resize(u.size());
        // A fixed seed gives the same random input on every run.
        std::mt19937 rng(7);
        for (auto* p : {&y, &u, &v}) {
            for (uint8_t& b : *p) {
                b = static_cast<uint8_t>(rng());
            }
        }
        // The view points into this object's own vectors, so they must not be resized after this.
        view.plane[0] = y.data();
        view.plane[1] = u.data();
        view.plane[2] = v.data();
        view.stride[0] = w;
        view.stride[1] = cw;
        view.stride[2] = cw;
        view.width = w;
        view.height = h;
    }
    int width;
    int height;
    std::vector<uint8_t> y, u, v;
    player::YuvPicture view;
};

void BM_UnwrapFrame(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    Planes src(size, size);
    Planes out(player::kConvertWidth, player::kConvertHeight);
    player::UnwrapMap map;
    // The map is built before the timed loop, so only Apply is measured.
    map.Build(size, size, src.view.stride[0], src.view.stride[1], player::kConvertWidth,
              player::kConvertHeight, player::kConvertBandRows);
    for (auto _ : state) {
        map.Apply(src.view, out.view, player::kConvertBandRows, player::kConvertHeight);
        // Keeps the compiler from dropping the unwrap, whose output is never read.
        benchmark::DoNotOptimize(out.y.data());
    }
}
BENCHMARK(BM_UnwrapFrame)->Arg(2880)->Arg(1440)->Unit(benchmark::kMillisecond);

void BM_BuildMap(benchmark::State& state) {
    player::UnwrapMap map;
    for (auto _ : state) {
        // Fixed strides wider than the picture (2944 > 2880 luma, 1472 > 1440 chroma), so the
        // build time does not depend on a Planes allocation.
        map.Build(2880, 2880, 2944, 1472, player::kConvertWidth, player::kConvertHeight,
                  player::kConvertBandRows);
    }
}
BENCHMARK(BM_BuildMap)->Unit(benchmark::kMillisecond);

// A large region pixelated: a quarter of the visible panorama.
void BM_PixelateQuarter(benchmark::State& state) {
    Planes out(player::kConvertWidth, player::kConvertHeight);
    const player::MaskRect r{0, 320, 960, 640};
    for (auto _ : state) {
        // Each pass pixelates the previous pass's output, so only the first pass sees random data.
        player::Pixelate(out.view, r, player::kConvertBandRows);
        benchmark::DoNotOptimize(out.y.data());
    }
}
BENCHMARK(BM_PixelateQuarter)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
