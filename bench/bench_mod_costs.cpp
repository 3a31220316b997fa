// What one mod of each kind costs to render, the measure behind the style documents' cost budget
// (styleCostOf): every prototype of the catalogue rendered alone on one thread over a 1200 x 900
// picture, with its class defaults and with every float variable at the top of its slider
// ("max"). Prints milliseconds, the tile margin and the budget's points of the mod, so that the
// points can be checked against the time (points per ms should stay within a small factor).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "catalogue/ModCatalogue.h"
#include "engine/ImageModderMulti.h"
#include "engine/StyleDocument.h"
#include "base/TilePool.h"

namespace {

constexpr int kWidth = 1200, kHeight = 900;

void fillPicture(FlexImage<unsigned char>& img) {
    for (std::size_t i = 0; i < img.sampleCount(); i++) img.data[i] = static_cast<unsigned char>(i * 37 % 251);
}

void setToSliderTop(ImageMod& mod) {
    for (int i = 0; i < mod.variables.numThings; i++) {
        ImageModVariable& v = *mod.variables.theArray[i];
        if (v.getKind() != kVariableFloat) continue;
        float top = v.sliderMax;
        if (v.clampMax && top > v.max) top = v.max;
        if (top > 1.0e5f) continue;  // no real slider
        v.value = top;
    }
}

void renderMod(benchmark::State& state, const ImageMod* prototype, bool top) {
    setTilePoolThreads(1);
    ImageMod* mod = prototype->newInstance();
    mod->copyFrom(*prototype);
    if (top) setToSliderTop(*mod);
    GrowArray<ImageMod*> list;
    list.push(mod);
    FlexImage<unsigned char> original(kWidth, kHeight, 3), picture(kWidth, kHeight, 3);
    fillPicture(original);
    ImageModderMulti renderer(false, false, 256, 0.9f);
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(original.data, original.data + original.sampleCount(), picture.data);
        state.ResumeTiming();
        renderer.render(list, &picture, -1, 0);
        benchmark::ClobberMemory();
    }
    state.counters["margin"] = mod->getTileMargin(kWidth, kHeight, 1.0f);
    state.counters["points"] = static_cast<double>(styleCostOf(list));
    delete mod;
    setTilePoolThreads(0);
}

}  // namespace

int main(int argc, char** argv) {
    const GrowArray<ImageMod*>& catalogue = allModPrototypes();
    for (int i = 0; i < catalogue.numThings; i++) {
        const ImageMod* prototype = catalogue.theArray[i];
        std::string name(prototype->typeName.c_str());
        for (bool top : {false, true})
            benchmark::RegisterBenchmark((name + (top ? "/max" : "/default")).c_str(),
                                         [prototype, top](benchmark::State& s) { renderMod(s, prototype, top); })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.05);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
