// Throughput of the neighbourhood, position and output adjustments over a 12-megapixel picture,
// rendered inline with tiles of 256 on 8 tile threads (and 1 thread for the separable blur at
// radius 15), at a typical strength and at the strongest setting. Reports megapixels per second.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "adjustments/BlurSharpen.h"
#include "adjustments/CropOutputSize.h"
#include "adjustments/Dynamics.h"
#include "adjustments/Grain.h"
#include "adjustments/RadialBlur.h"
#include "adjustments/VignetteDiscolorLightLeak.h"
#include "adjustments/Watermark.h"
#include "engine/ImageLoaderSaver.h"
#include "engine/ImageModderMulti.h"
#include "engine/ImageWriter.h"
#include "engine/MultiImageLoaderSaver.h"
#include "base/TilePool.h"

namespace {

// Every case works on this one size: 12,000,000 pixels, or 36,000,000 bytes at three channels.
constexpr int kWidth = 4000, kHeight = 3000;

// Built on the first call and kept for the rest of the process. That call comes from the paused
// part of the loop in render, so filling the picture is not timed. Callers get a reference to the
// shared source, so they must copy from it and not write to it, or later benchmarks would start
// from a changed picture.
FlexImage<unsigned char>& picture() {
    static FlexImage<unsigned char>* p = [] {
        auto* img = new FlexImage<unsigned char>(kWidth, kHeight, 3);
        for (int y = 0; y < kHeight; y++)
            for (int x = 0; x < kWidth; x++) {
                // Rows are packed without padding, three bytes to a pixel: x = 1, y = 2 starts at
                // byte (2 * 4000 + 1) * 3 = 24003.
                unsigned char* q = img->data + (static_cast<size_t>(y) * kWidth + x) * 3;
                // The ramp stops at 254, since 3999 * 255 / 4000 truncates to 254, so the cast
                // never wraps.
                q[0] = static_cast<unsigned char>(x * 255 / kWidth);
                q[1] = static_cast<unsigned char>(y * 255 / kHeight);
                // Unlike the two smooth ramps, this channel changes by 7 from one pixel to the
                // next and wraps at 251, which gives the neighbourhood filters fine detail. For x
                // = 100, y = 50 it is 1350 % 251 = 95.
                q[2] = static_cast<unsigned char>((x * 7 + y * 13) % 251);
            }
        return img;
    }();
    return *p;
}

// A logo file for the watermark, written once.
const std::string& logoPath() {
    // The initialiser runs once, so both watermark cases share one file. The string is static, so
    // a pointer taken with c_str() stays valid after the caller returns.
    static const std::string path = [] {
        // Static because globalImageLoader keeps its address after this lambda has returned.
        // Nothing else in this benchmark installs a loader, so the watermark cases depend on
        // logoPath() being called before they render.
        static MultiImageLoaderSaver loader;
        globalImageLoader = &loader;
        FlexImage<unsigned char> logo(600, 200, 4);
        // 255 shares no factor with the four channels, so each channel, the fourth included, runs
        // through all values from 0 to 254 instead of staying constant.
        for (size_t i = 0; i < logo.sampleCount(); i++) logo.data[i] = static_cast<unsigned char>(i % 255);
        // The process id keeps two runs at the same time from writing the same file.
        std::string p = "/tmp/vv_bench_logo_" + std::to_string(getpid()) + ".png";
        savePngFile(logo, p.c_str());
        return p;
    }();
    return path;
}

// The measuring loop shared by all cases. The benchmark's argument is the thread count, and the
// mod stays owned by the caller, so it must outlive this call.
void render(benchmark::State& state, ImageMod& mod) {
    const int threads = static_cast<int>(state.range(0));
    setTilePoolThreads(threads);
    GrowArray<ImageMod*> list;
    list.push(&mod);
    // The renderer and the work buffer are made once, before the loop, so their construction is
    // left out of the timing.
    ImageModderMulti renderer(false, false, 256, 0.9f);
    FlexImage<unsigned char> work(kWidth, kHeight, 3);
    for (auto _ : state) {
        state.PauseTiming();
        // The render overwrites its input, so without a fresh copy the second iteration would blur
        // an already blurred picture. The copy is made while the clock is paused. sampleCount()
        // serves as a byte count because a sample is one byte.
        std::memcpy(work.data, picture().data, work.sampleCount());
        state.ResumeTiming();
        renderer.render(list, &work, -1, 0);
        // Makes the compiler treat the pixels written as used, so it cannot drop the stores.
        benchmark::ClobberMemory();
    }
    // The total is divided by the measured time: 10 iterations are 120 megapixels, and over 2
    // seconds that reports 60 MP/s.
    state.counters["MP/s"] = benchmark::Counter(
        static_cast<double>(kWidth) * kHeight / 1e6 * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
    // A plain number and not a rate: the margin the mod asks for at this picture size, shown
    // beside the speed to help explain it.
    state.counters["margin"] = mod.getTileMargin(kWidth, kHeight, 1.0f);
    // The thread count is a pool-wide setting, so it is put back here and does not carry over into
    // the next benchmark.
    setTilePoolThreads(0);
}

// The index is a position in the mod's own variable list and is not checked, so it must match the
// order in which that class sets up its variables.
void setValue(ImageMod& m, int i, float v) { m.variables.theArray[i]->value = v; }
void setChoice(ImageMod& m, int i, int c) { m.variables.theArray[i]->choiceIndex = c; }

// Takes a factory so that each case can build and adjust its own subclass before timing starts.
// The unique_ptr owns the result and deletes it through ImageMod once render has returned.
template <class Make>
void runMod(benchmark::State& state, Make make) {
    std::unique_ptr<ImageMod> mod(make());
    render(state, *mod);
}

// Blur
void BM_BlurGaussianRadius15(benchmark::State& s) {
    // 35.35 sits just under a step: 120 * 0.3535^2 = 14.996 rounds up to 15, while 35.4 would give
    // 15.04 and so 16.
    runMod(s, [] { return new ImageModBlur(35.35f, 100.0f); });  // R = ceil(120 a^2) = 15
}
void BM_BlurGaussianTypical(benchmark::State& s) { runMod(s, [] { return new ImageModBlur(25.0f, 100.0f); }); }
void BM_BlurGaussianMax(benchmark::State& s) { runMod(s, [] { return new ImageModBlur(100.0f, 100.0f); }); }
void BM_BlurBoxTypicalMix80(benchmark::State& s) {
    // Choice 2 selects the kernel, 1 for box and 2 for circle; the Gaussian cases leave it as
    // constructed. This is the only blur case whose second argument is below 100.
    runMod(s, [] { auto* m = new ImageModBlur(25.0f, 80.0f); setChoice(*m, 2, 1); return m; });
}
void BM_BlurBoxMax(benchmark::State& s) {
    runMod(s, [] { auto* m = new ImageModBlur(100.0f, 100.0f); setChoice(*m, 2, 1); return m; });
}
void BM_BlurCircleTypical(benchmark::State& s) {
    runMod(s, [] { auto* m = new ImageModBlur(25.0f, 100.0f); setChoice(*m, 2, 2); return m; });
}
void BM_BlurCircleMax(benchmark::State& s) {
    runMod(s, [] { auto* m = new ImageModBlur(100.0f, 100.0f); setChoice(*m, 2, 2); return m; });
}
// Sharpen
void BM_SharpenTypical(benchmark::State& s) { runMod(s, [] { return new ImageModSharpen(); }); }
void BM_SharpenMax(benchmark::State& s) {
    runMod(s, [] { auto* m = new ImageModSharpen(); setValue(*m, 0, 100.0f); return m; });
}
// Dynamics (its blur stays the constructor's, radius 45 at 4000 px)
void BM_DynamicsOverlayTypical(benchmark::State& s) {
    runMod(s, [] { auto* m = new ImageModDynamics(); setValue(*m, 0, 50.0f); return m; });
}
void BM_DynamicsLuminanceMax(benchmark::State& s) {
    // Changes the choice as well as the strength, so the gap to the overlay case is not due to
    // strength alone.
    runMod(s, [] { auto* m = new ImageModDynamics(); setValue(*m, 0, 100.0f); setChoice(*m, 2, 1); return m; });
}
// Radial blur
void BM_RadialGaussianTypical(benchmark::State& s) { runMod(s, [] { return new ImageModRadialBlur(0.5f, 1.0f); }); }
void BM_RadialGaussianMax(benchmark::State& s) { runMod(s, [] { return new ImageModRadialBlur(1.0f, 1.0f); }); }
void BM_RadialBoxTypical(benchmark::State& s) {
    // The kernel choice is at index 3 here, not 2 as in the plain blur.
    runMod(s, [] { auto* m = new ImageModRadialBlur(0.5f, 1.0f); setChoice(*m, 3, 1); return m; });
}
void BM_RadialCircleTypical(benchmark::State& s) {
    runMod(s, [] { auto* m = new ImageModRadialBlur(0.5f, 1.0f); setChoice(*m, 3, 2); return m; });
}
void BM_RadialCircleMax(benchmark::State& s) {
    runMod(s, [] { auto* m = new ImageModRadialBlur(1.0f, 1.0f); setChoice(*m, 3, 2); return m; });
}
// Grain
void BM_GrainV4Typical(benchmark::State& s) { runMod(s, [] { return new ImageModNoise(25.0f, 20.0f, 0.0f); }); }
// The second argument also drops from 20 to 0, so this differs from the typical case in more than
// strength.
void BM_GrainV4Max(benchmark::State& s) { runMod(s, [] { return new ImageModNoise(100.0f, 0.0f, 0.0f); }); }
void BM_GrainV1Typical(benchmark::State& s) {
    // Same arguments as the typical V4 case, so the two figures compare the versions directly.
    runMod(s, [] { auto* m = new ImageModNoise(25.0f, 20.0f, 0.0f); m->version = 1; return m; });
}
// Vignette, discolor, light leak
void BM_VignetteTypical(benchmark::State& s) { runMod(s, [] { return new ImageModVignette(0.65f, 50.0f, 0.75f); }); }
void BM_VignetteMax(benchmark::State& s) { runMod(s, [] { return new ImageModVignette(1.0f, 100.0f, 0.0f); }); }
void BM_DiscolorTypical(benchmark::State& s) {
    runMod(s, [] { return new ImageModDiscolor(makeColor(255, 127, 0), 1.0f, 0.0f, 1.0f, 1.0f); });
}
void BM_DiscolorMax(benchmark::State& s) {
    // Only the last two arguments differ from the typical case, 2 instead of 1.
    runMod(s, [] { return new ImageModDiscolor(makeColor(255, 127, 0), 1.0f, 0.0f, 2.0f, 2.0f); });
}
void BM_LightleakTypical(benchmark::State& s) { runMod(s, [] { return new ImageModLightleak(); }); }
// Watermark (the whole apply runs under the program-wide lock) and output size
void BM_WatermarkTypical(benchmark::State& s) {
    runMod(s, [] {
        auto* m = new ImageModImageOverlay();
        // Calling logoPath() here writes the file and installs the loader while the mod is being
        // built, before the timed loop.
        m->variables.theArray[0]->path = logoPath().c_str();
        return m;
    });
}
void BM_WatermarkMax(benchmark::State& s) {
    runMod(s, [] {
        auto* m = new ImageModImageOverlay();
        m->variables.theArray[0]->path = logoPath().c_str();
        setValue(*m, 3, 100.0f);
        setValue(*m, 4, 0.5f);
        setChoice(*m, 1, 8);
        return m;
    });
}
void BM_OutputSize(benchmark::State& s) { runMod(s, [] { return new ImageModSize(); }); }

}  // namespace

// The arguments 1 and 8 are thread counts, and this is the only case run with both, so it alone
// shows scaling. Real time is needed because the CPU time of the main thread would miss work done
// on the pool's threads.
BENCHMARK(BM_BlurGaussianRadius15)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlurGaussianTypical)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlurGaussianMax)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlurBoxTypicalMix80)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlurBoxMax)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlurCircleTypical)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
// Fixed at one pass instead of letting the library repeat it until the timing settles, so the
// figure is a single sample and varies more between runs.
BENCHMARK(BM_BlurCircleMax)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SharpenTypical)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SharpenMax)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DynamicsOverlayTypical)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DynamicsLuminanceMax)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RadialGaussianTypical)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RadialGaussianMax)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RadialBoxTypical)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
// Held to one pass even at the typical strength, unlike the Gaussian and box cases.
BENCHMARK(BM_RadialCircleTypical)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RadialCircleMax)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GrainV4Typical)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GrainV4Max)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GrainV1Typical)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VignetteTypical)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VignetteMax)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DiscolorTypical)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DiscolorMax)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LightleakTypical)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WatermarkTypical)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WatermarkMax)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OutputSize)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Supplies main(), which runs the cases registered above and accepts the library's usual options,
// such as a name filter.
BENCHMARK_MAIN();
