// Throughput of the tone and colour adjustments at a typical strength over a 12-megapixel
// picture: the float apply on the whole picture on one thread ("apply/..."), and a render
// through the tiled renderer on 8 tile threads ("render8/..."). Reports megapixels per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/ImageModderMulti.h"
#include "base/TilePool.h"
#include "tests/adjustments/AdjustmentCases.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
constexpr double kMegapixels = kWidth * static_cast<double>(kHeight) / 1e6;

const FlexImage<float>& floatPicture() {
    static FlexImage<float>* p = [] {
        auto* img = new FlexImage<float>();
        adjcases::fillTestTile(*img, kWidth, kHeight);
        return img;
    }();
    return *p;
}

// Derived from floatPicture on first use and then kept. The cast drops the fraction, so samples
// must already lie in 0..255.
const FlexImage<unsigned char>& bytePicture() {
    static FlexImage<unsigned char>* p = [] {
        auto* img = new FlexImage<unsigned char>(kWidth, kHeight, 3);
        const FlexImage<float>& f = floatPicture();
        for (std::size_t i = 0; i < img->sampleCount(); i++)
            img->data[i] = static_cast<unsigned char>(f.data[i]);
        return img;
    }();
    return *p;
}

std::unique_ptr<ImageMod> typicalMod(const adjcases::Case& c) {
    std::unique_ptr<ImageMod> mod(adjcases::prototype(c.typeName)->newInstance());
    c.typical(*mod);
    return mod;
}

// Times a single apply call over all 12 megapixels, made directly on the benchmark's thread
// without the tile pool.
void applyWhole(benchmark::State& state, const adjcases::Case* c) {
    std::unique_ptr<ImageMod> mod = typicalMod(*c);
    FlexImage<float> work;
    for (auto _ : state) {
        state.PauseTiming();
        // The mod works in place, so each iteration starts from a fresh copy, made while the clock
        // is stopped.
        copyImage(work, floatPicture(), true);
        state.ResumeTiming();
        mod->apply(&work, nullptr);
        benchmark::DoNotOptimize(work.data);
    }
    // kIsRate divides the total by the elapsed time: 3 iterations are 36 megapixels, so 1.5
    // seconds would report 24 MP/s.
    state.counters["MP/s"] =
        benchmark::Counter(kMegapixels * state.iterations(), benchmark::Counter::kIsRate);
}

void renderTiled(benchmark::State& state, const adjcases::Case* c) {
    std::unique_ptr<ImageMod> mod = typicalMod(*c);
    GrowArray<ImageMod*> list;
    // The list holds a borrowed pointer; mod keeps ownership and has to outlive the render calls.
    list.push(mod.get());
    // Eight threads means seven pool workers plus this one, which takes tiles of its own loop.
    setTilePoolThreads(8);
    ImageModderMulti renderer(false, false, 256, 0.5f);
    FlexImage<unsigned char> work(kWidth, kHeight, 3);
    for (auto _ : state) {
        state.PauseTiming();
        // Both pictures have 4000 x 3000 x 3 one-byte samples, so the sample count is also the
        // byte count. The first call builds the source picture here, outside the timed part.
        std::memcpy(work.data, bytePicture().data, work.sampleCount());
        state.ResumeTiming();
        renderer.render(list, &work, 0, 0);
    }
    state.counters["MP/s"] =
        benchmark::Counter(kMegapixels * state.iterations(), benchmark::Counter::kIsRate);
    // Returns the pool to its default size so that later benchmarks do not inherit eight threads.
    setTilePoolThreads(0);
}

// Initialising this constant registers the benchmarks before main runs. The address of each case
// is kept until its benchmark executes, so the container behind cases() must live that long.
const bool registered = [] {
    for (const adjcases::Case& c : adjcases::cases()) {
        benchmark::RegisterBenchmark((std::string("apply/") + c.typeName).c_str(), applyWhole, &c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
        // Real time matters here because the calling thread's CPU time would leave out the work
        // done by the pool's threads.
        benchmark::RegisterBenchmark((std::string("render8/") + c.typeName).c_str(), renderTiled, &c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
