// Renderer throughput over a 12-megapixel picture, inline with tiles of 256: an empty mod list
// (cutting and writing back tiles only) and one trivial point mod, on 1 to 8 tile threads.
// Reports megapixels per second, and at the end the speed-up from 1 to 8 threads.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "engine/ImageMod.h"
#include "engine/ImageModderMulti.h"
#include "base/TilePool.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// Inverts every sample: the cheapest mod that touches every pixel.
class InvertMod : public ImageMod {
public:
    InvertMod() : ImageMod("Invert", "") {}
    ImageMod* newInstance() const override { return new InvertMod; }
    void apply(FlexImage<float>* image, const TileContext* = nullptr) override {
        float* d = image->data;
        const std::size_t n = image->sampleCount();
        for (std::size_t k = 0; k < n; k++) d[k] = 255.0f - d[k];
    }
};

FlexImage<unsigned char>& picture() {
    static FlexImage<unsigned char>* p = [] {
        auto* img = new FlexImage<unsigned char>(kWidth, kHeight, 3);
        for (std::size_t i = 0; i < img->sampleCount(); i++) img->data[i] = static_cast<unsigned char>(i * 31 % 253);
        return img;
    }();
    return *p;
}

void renderList(benchmark::State& state, const GrowArray<ImageMod*>& list) {
    setTilePoolThreads(static_cast<int>(state.range(0)));
    FlexImage<unsigned char>& p = picture();
    ImageModderMulti renderer(false, false, 256, 0.9f);
    for (auto _ : state) {
        renderer.render(list, &p, -1, 0);
        benchmark::ClobberMemory();
    }
    state.counters["MP/s"] = benchmark::Counter(
        static_cast<double>(kWidth) * kHeight / 1e6 * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
    setTilePoolThreads(0);
}

void BM_RenderEmptyList(benchmark::State& state) {
    GrowArray<ImageMod*> none;
    renderList(state, none);
}

void BM_RenderInvert(benchmark::State& state) {
    InvertMod invert;
    GrowArray<ImageMod*> list;
    list.push(&invert);
    renderList(state, list);
}

// The tile pool's own cost in a render of an empty chain: the same number of tasks as the render
// has tiles, each doing nothing, dispatched and joined as a render dispatches them. Reported as a
// share of the empty-chain render on the same threads ("pool_share_%").
void emptyTask(void*, int) {}

void BM_PoolShareOfEmptyChain(benchmark::State& state) {
    setTilePoolThreads(static_cast<int>(state.range(0)));
    FlexImage<unsigned char>& p = picture();
    ImageModderMulti renderer(false, false, 256, 0.9f);
    GrowArray<ImageMod*> none;
    renderer.render(none, &p, -1, 0);  // warm: tiles allocated, threads started
    const int tasks = renderer.sourceGrid.cellCount();
    double renderSeconds = 0.0, poolSeconds = 0.0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        renderer.render(none, &p, -1, 0);
        auto t1 = std::chrono::steady_clock::now();
        parallelFor(tasks, emptyTask, nullptr, true);
        auto t2 = std::chrono::steady_clock::now();
        renderSeconds += std::chrono::duration<double>(t1 - t0).count();
        poolSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["tasks"] = tasks;
    state.counters["pool_share_%"] = renderSeconds > 0.0 ? 100.0 * poolSeconds / renderSeconds : 0.0;
    setTilePoolThreads(0);
}

BENCHMARK(BM_PoolShareOfEmptyChain)->ArgName("threads")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderEmptyList)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderInvert)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints as the console does and remembers each run's time, for the speed-up lines at the end.
class SpeedupReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* name : {"BM_RenderEmptyList", "BM_RenderInvert"}) {
            auto one = times.find(std::string(name) + "/threads:1/real_time");
            auto eight = times.find(std::string(name) + "/threads:8/real_time");
            if (one != times.end() && eight != times.end() && eight->second > 0.0)
                std::printf("%s: speed-up from 1 to 8 threads: %.2fx\n", name, one->second / eight->second);
        }
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SpeedupReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
