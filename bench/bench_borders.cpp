// Borders at save size: the geometry step (the photo cropped, scaled and placed in the bordered
// canvas) and the pixel pass of the border through the tiled renderer, for a 12-megapixel photo
// saved at 2000 pixels. Reports megapixels of canvas per second.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "catalogue/ModCatalogue.h"
#include "bench/BenchPictures.h"
#include "engine/ImageLoaderSaver.h"
#include "engine/ImageModderMulti.h"
#include "engine/MultiImageLoaderSaver.h"
#include "styles/borders/BorderList.h"

namespace {

struct Fixture {
    GrowArray<ImageMod*> borders;
    FlexImage<unsigned char> photo;
    Fixture() {
        static MultiImageLoaderSaver loader;
        globalImageLoader = &loader;
        buildBorderCatalog(borders);
        photo.resize(4000, 3000, 3);
        for (std::size_t i = 0; i < photo.sampleCount(); i++) photo.data[i] = static_cast<unsigned char>(i * 7);
    }
    ImageModBorder* border(int index) { return dynamic_cast<ImageModBorder*>(borders.theArray[index]); }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Indices in the border list: White, White Sq, Cinema, Insta, 35mm Bleed, 16:9.
const int kBorders[] = {2, 5, 7, 9, 14, 22};

void BM_BorderGeometry(benchmark::State& state) {
    Fixture& f = fixture();
    ImageModBorder* border = f.border(static_cast<int>(state.range(0)));
    state.SetLabel(border->displayName.c_str());
    double pixels = 0;
    QuietStdout quiet;
    for (auto _ : state) {
        std::unique_ptr<FlexImage<unsigned char>> canvas(renderFinalCanvas(f.photo, border, 2000, nullptr));
        pixels += static_cast<double>(canvas->width) * canvas->height;
    }
    state.counters["MP/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
}

void BM_BorderPixels(benchmark::State& state) {
    Fixture& f = fixture();
    ImageModBorder* border = f.border(static_cast<int>(state.range(0)));
    state.SetLabel(border->displayName.c_str());
    QuietStdout quiet;
    std::unique_ptr<FlexImage<unsigned char>> canvas(renderFinalCanvas(f.photo, border, 2000, nullptr));
    ImageModderMulti renderer(false, false, 256, 0.9f);
    double pixels = 0;
    for (auto _ : state) {
        // A fresh clone per render, as the application's chain gives: the frame is loaded and
        // scaled once per render.
        std::unique_ptr<ImageMod> clone(cloneMod(*border));
        GrowArray<ImageMod*> chain;
        chain.push(clone.get());
        renderer.render(chain, canvas.get(), -1, 0);
        pixels += static_cast<double>(canvas->width) * canvas->height;
    }
    state.counters["MP/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
}

void borderArguments(benchmark::internal::Benchmark* b) {
    for (int index : kBorders) b->Arg(index);
}

BENCHMARK(BM_BorderGeometry)->Apply(borderArguments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BorderPixels)->Apply(borderArguments)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
