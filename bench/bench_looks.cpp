// Throughput of the camera looks over a 12-megapixel picture, each at its catalogue version with
// Amount 1 and a remix value, rendered through the tiled renderer (tiles of 256, with the look's
// own margin) on 1 and on 8 tile threads. Reports megapixels per second, and at the end the
// speed-up from 1 to 8 threads of every look.
//
// To add a look, add its type name to kLooks; it is taken from the catalogue.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "catalogue/ModCatalogue.h"
#include "engine/ImageModderMulti.h"
#include "base/TilePool.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
constexpr double kMegapixels = kWidth * static_cast<double>(kHeight) / 1e6;

// The looks measured, in catalogue order.
const char* const kLooks[] = {
    "1958",    "1962",     "1974",     "1983",  "Autochrome", "Colorcross", "Dariz",
    "Instant", "Italiano", "Lolo",     "Magazine", "Matte",   "Mono",       "Poolside",
    "Silver",  "Skater",   "Wedding",  "Hipster", "Plastic",  "Saloon",
};

const FlexImage<unsigned char>& bytePicture() {
    static FlexImage<unsigned char>* p = [] {
        auto* img = new FlexImage<unsigned char>(kWidth, kHeight, 3);
        for (int y = 0; y < kHeight; y++)
            for (int x = 0; x < kWidth; x++) {
                unsigned char* s = img->data + (static_cast<std::size_t>(y) * kWidth + x) * 3;
                s[0] = static_cast<unsigned char>((x * 7 + y * 3) % 256);
                s[1] = static_cast<unsigned char>((y / 3 + 40) % 256);
                s[2] = static_cast<unsigned char>((x / 5 + y / 7 + 128) % 256);
            }
        return img;
    }();
    return *p;
}

std::unique_ptr<ImageMod> catalogueLook(const char* typeName) {
    const GrowArray<ImageMod*>& all = allModPrototypes();
    for (int i = all.numThings - 1; i >= 0; i--)
        if (all.theArray[i]->typeName.equals(GrowString(typeName))) {
            std::unique_ptr<ImageMod> look(cloneMod(*all.theArray[i]));
            look->variables.theArray[1]->value = 37.0f;
            return look;
        }
    return nullptr;
}

void renderLook(benchmark::State& state, const char* typeName) {
    std::unique_ptr<ImageMod> look = catalogueLook(typeName);
    if (!look) {
        state.SkipWithError("not in the catalogue");
        return;
    }
    GrowArray<ImageMod*> list;
    list.push(look.get());
    setTilePoolThreads(static_cast<int>(state.range(0)));
    ImageModderMulti renderer(false, false, 256, 0.5f);
    FlexImage<unsigned char> work(kWidth, kHeight, 3);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.data, bytePicture().data, work.sampleCount());
        state.ResumeTiming();
        renderer.render(list, &work, 0, 0);
    }
    state.counters["MP/s"] =
        benchmark::Counter(kMegapixels * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["margin"] = look->getTileMargin(kWidth, kHeight, 1.0f);
    setTilePoolThreads(0);
}

const bool registered = [] {
    for (const char* name : kLooks)
        benchmark::RegisterBenchmark((std::string("look/") + name).c_str(), renderLook, name)
            ->ArgName("threads")
            ->Arg(1)
            ->Arg(8)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(2);
    return true;
}();

// Prints as the console does and remembers each run's time, for the speed-up lines at the end.
class SpeedupReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* name : kLooks) {
            std::string base = std::string("look/") + name;
            auto one = times.find(base + "/threads:1/iterations:2/real_time");
            auto eight = times.find(base + "/threads:8/iterations:2/real_time");
            if (one != times.end() && eight != times.end() && eight->second > 0)
                std::printf("speed-up 1 -> 8 threads, %s: %.2f\n", name,
                            one->second / eight->second);
        }
    }

private:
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
