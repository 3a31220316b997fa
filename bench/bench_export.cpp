// The export of every default style at 12 megapixels, phase by phase as a save does it: decode the
// photo, render the style on the final-render canvas (border geometry, then the chain), encode the
// JPEG, write the photo's metadata. Also the processing alone on 1 and 8 tile threads (with the
// speed-up printed at the end), the renderer's overhead on an empty chain, and a half-size
// preview update on a 640 x 960 master. `bench_export --speedup_pairs=N [STYLE] [--ceiling]`
// measures the speed-ups in back-to-back pairs instead (see speedupPairs), with --ceiling also
// against what this machine gives the same work on 8 threads (see concurrentRate).
//
// The photo is $VV_BENCH_PHOTO when set (a real camera JPEG, for the metadata phase), otherwise a
// synthetic 4000 x 3000 JPEG written once into the temporary folder. Default styles are read from
// the build tree's resources.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/ModCatalogue.h"
#include "bench/BenchPictures.h"
#include "engine/ImageLoaderSaver.h"
#include "engine/ImageModCompound.h"
#include "engine/ImageModderMulti.h"
#include "engine/ImageWriter.h"
#include "engine/MultiImageLoaderSaver.h"
#include "engine/PhotoMetadata.h"
#include "engine/Resample.h"
#include "engine/StyleDocument.h"
#include "base/TilePool.h"
#include "styles/borders/BorderList.h"
#include "styles/borders/ImageModBorder.h"
#include "styles/borders/ImageModBorderFile.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
constexpr double kMegapixels = kWidth * static_cast<double>(kHeight) / 1e6;

const std::string kStyles = std::string(VV_BENCH_RESOURCES) + "/Default Styles/";

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

std::vector<std::string> styleNames() {
    std::vector<std::string> names;
    if (DIR* d = opendir(kStyles.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".pvf") == 0) names.push_back(n.substr(0, n.size() - 4));
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void installLoader() {
    static MultiImageLoaderSaver loader;
    globalImageLoader = &loader;
}

const std::string& photoPath() {
    static std::string path = [] {
        if (const char* p = std::getenv("VV_BENCH_PHOTO")) return std::string(p);
        std::string p = "/tmp/vv-bench-export-12mp.jpg";
        if (access(p.c_str(), R_OK) != 0) {
            FlexImage<unsigned char> img;
            fillSynthetic(img, kWidth, kHeight);
            saveJpegFile(img, p.c_str(), 90);
        }
        return p;
    }();
    return path;
}

const FlexImage<unsigned char>& decodedPhoto() {
    static FlexImage<unsigned char>* p = [] {
        installLoader();
        auto* img = new FlexImage<unsigned char>();
        loadImageFile(*img, photoPath().c_str());
        return img;
    }();
    return *p;
}

// A default style as the application applies it at full strength: its mods with the borders
// taken out, the style's last border put last.
struct StyleChain {
    GrowArray<ImageMod*> mods;   // owned
    GrowArray<ImageMod*> chain;  // into mods
    ImageModBorder* border = nullptr;
    explicit StyleChain(const std::string& name) {
        readStyleFile(GrowString((kStyles + name + ".pvf").c_str()), mods, allModPrototypes());
        ImageMod* b = nullptr;
        for (int i = 0; i < mods.numThings; i++) {
            if (mods.theArray[i]->getModKind() == kModBorder) b = mods.theArray[i];
            else chain.push(mods.theArray[i]);
        }
        if (b) chain.push(b);
        border = dynamic_cast<ImageModBorder*>(b);
    }
    ~StyleChain() { deleteModList(mods); }
    bool hasFrameImage() const { return dynamic_cast<ImageModBorderFile*>(border) != nullptr; }
};

// The processing of one export: the final canvas, then the chain on it. Returns the canvas, so
// that freeing it falls outside the caller's timing.
std::unique_ptr<FlexImage<unsigned char>> processOnce(const StyleChain& style, const FlexImage<unsigned char>& photo,
                                                      ImageModderMulti& renderer) {
    const FlexImage<unsigned char>* start = nullptr;
    std::unique_ptr<FlexImage<unsigned char>> canvas(prepareFinalCanvas(photo, style.border, -1, nullptr, style.chain, &start));
    renderer.render(style.chain, canvas.get(), 0, 0, start);
    return canvas;
}

// decode -> canvas + chain -> JPEG -> metadata, each phase reported in milliseconds per run.
void exportStyle(benchmark::State& state, std::string name) {
    installLoader();
    StyleChain style(name);
    setTilePoolThreads(static_cast<int>(state.range(0)));
    ImageModderMulti renderer(false, false, 256, 0.9f);
    const std::string out = "/tmp/vv-bench-export-out.jpg";
    double decode = 0, render = 0, encode = 0, metadata = 0;
    for (auto _ : state) {
        Clock::time_point t = Clock::now();
        FlexImage<unsigned char> photo;
        loadImageFile(photo, photoPath().c_str());
        decode += msSince(t);
        t = Clock::now();
        std::unique_ptr<FlexImage<unsigned char>> canvas = processOnce(style, photo, renderer);
        render += msSince(t);
        t = Clock::now();
        saveJpegFile(*canvas, out.c_str(), 92);
        encode += msSince(t);
        t = Clock::now();
        writePhotoMetadata(out, photo.metadata, canvas->width, canvas->height);
        metadata += msSince(t);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["decode_ms"] = decode / n;
    state.counters["render_ms"] = render / n;
    state.counters["encode_ms"] = encode / n;
    state.counters["metadata_ms"] = metadata / n;
    state.counters["MP/s"] = benchmark::Counter(kMegapixels * n, benchmark::Counter::kIsRate);
    setTilePoolThreads(0);
    std::remove(out.c_str());
}

// The processing alone: canvas geometry and chain on the decoded photo.
void processStyle(benchmark::State& state, std::string name) {
    installLoader();
    StyleChain style(name);
    const FlexImage<unsigned char>& photo = decodedPhoto();
    setTilePoolThreads(static_cast<int>(state.range(0)));
    ImageModderMulti renderer(false, false, 256, 0.9f);
    for (auto _ : state) {
        std::unique_ptr<FlexImage<unsigned char>> canvas = processOnce(style, photo, renderer);
        benchmark::DoNotOptimize(canvas->data);
    }
    state.counters["MP/s"] = benchmark::Counter(kMegapixels * state.iterations(), benchmark::Counter::kIsRate);
    setTilePoolThreads(0);
}

// The renderer with nothing to do over the 12 MP picture, against one plain copy of its bytes:
// the cost of tiling, the tile pool and the write-back.
void emptyChain(benchmark::State& state) {
    const FlexImage<unsigned char>& photo = decodedPhoto();
    setTilePoolThreads(static_cast<int>(state.range(0)));
    ImageModderMulti renderer(false, false, 256, 0.9f);
    GrowArray<ImageMod*> none;
    FlexImage<unsigned char> work(photo.width, photo.height, photo.channels);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.data, photo.data, work.sampleCount());
        state.ResumeTiming();
        renderer.render(none, &work, 0, 0);
    }
    setTilePoolThreads(0);
}

// A slider move on the main page: the style over a half-size (320 x 480) picture of a 640 x 960
// master, on the pool of all threads.
void previewUpdate(benchmark::State& state, std::string name) {
    installLoader();
    StyleChain style(name);
    FlexImage<unsigned char> master;
    fillSynthetic(master, 640, 960);
    ImageModderMulti renderer(false, false, 256, 0.9f);
    FlexImage<unsigned char> work(320, 480, 3);
    for (auto _ : state) {
        std::unique_ptr<FlexImage<unsigned char>> canvas(renderFinalCanvas(master, style.border, 480, nullptr));
        renderer.render(style.chain, canvas.get(), 0, 0);
        benchmark::DoNotOptimize(canvas->data);
    }
}

// The tile geometry of every default style at 12 MP (final renderer, tiles of 256) and on the
// main page's half-size preview (320 x 480, tiles of 128): the render margin, the renderer's tile
// shape (strips of whole rows without a margin), the tiles the grid uses against the nominal
// ceil(W / tile width) x ceil(H / tile height) (the grid grows a tile whose core would be smaller
// than the margin), the largest block of cells a parked tile waits for (9 is the plain
// 3 x 3 rule) and the most tiles parked at once when the cells are taken in order, with their
// memory. Printed once; the timing is that of computing the table.
void tileGeometry(benchmark::State& state) {
    struct Size {
        const char* name;
        int width, height, tile;
    };
    const Size sizes[] = {{"12 MP", kWidth, kHeight, 256}, {"preview", 320, 480, 128}};
    static bool printed = false;
    int grownStyles = 0, maxWait = 0, maxParked = 0;
    for (auto _ : state) {
        for (const Size& size : sizes) {
            FlexImage<unsigned char> picture(size.width, size.height, 4);
            for (const std::string& name : styleNames()) {
                StyleChain style(name);
                long long margin = 0;
                for (int k = 0; k < style.chain.numThings; k++)
                    margin += std::max(0, style.chain.theArray[k]->getTileMargin(size.width, size.height, 1.0f));
                TileGrid grid;
                const int used = static_cast<int>(std::min<long long>(margin, std::max(size.width, size.height)));
                const TileShape shape = renderTileShape(size.width, size.tile, used);
                grid.setup(&picture, shape, used, nullptr);
                const int nominalCols = (size.width + shape.width - 1) / shape.width;
                const int nominalRows = (size.height + shape.height - 1) / shape.height;
                const bool grown = grid.cols < nominalCols || grid.rows < nominalRows;
                int wait = 0, parked = 0, peak = 0;
                std::vector<int> writeAfter(grid.cellCount());  // the cell whose taking releases it
                for (int r = 0; r < grid.rows; r++)
                    for (int c = 0; c < grid.cols; c++) {
                        const int block = (grid.colWaitLast[c] - grid.colWaitFirst[c] + 1) *
                                          (grid.rowWaitLast[r] - grid.rowWaitFirst[r] + 1);
                        wait = std::max(wait, block);
                        writeAfter[r * grid.cols + c] = grid.rowWaitLast[r] * grid.cols + grid.colWaitLast[c];
                    }
                for (int taken = 0; taken < grid.cellCount(); taken++) {
                    parked++;
                    for (int cell = 0; cell <= taken; cell++)
                        if (writeAfter[cell] == taken) parked--;
                    peak = std::max(peak, parked);
                }
                if (!printed)
                    std::printf("tiles %-8s %-12s margin %3lld  %4dx%-4d tiles %3dx%-3d (nominal %3dx%-3d)%s  wait block %2d "
                                "cells  parked at most %3d (%.1f MB)\n",
                                size.name, name.c_str(), margin, shape.width, shape.height, grid.cols, grid.rows,
                                nominalCols, nominalRows,
                                grown ? " grown" : "      ", wait, peak,
                                peak * static_cast<double>(grid.tileWidth) * grid.tileHeight * 3 * sizeof(float) / 1e6);
                if (grown) grownStyles++;
                maxWait = std::max(maxWait, wait);
                maxParked = std::max(maxParked, peak);
            }
        }
        printed = true;
    }
    state.counters["grown_styles"] = grownStyles / static_cast<double>(state.iterations());
    state.counters["max_wait_cells"] = maxWait;
    state.counters["max_parked"] = maxParked;
}

const bool registered = [] {
    benchmark::RegisterBenchmark("tile_geometry", tileGeometry)->Unit(benchmark::kMillisecond)->Iterations(1);
    for (const std::string& name : styleNames()) {
        benchmark::RegisterBenchmark(("export/" + name).c_str(), exportStyle, name)
            ->ArgName("threads")
            ->Arg(8)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
    }
    for (const std::string& name : styleNames()) {
        benchmark::RegisterBenchmark(("process/" + name).c_str(), processStyle, name)
            ->ArgName("threads")
            ->Arg(1)
            ->Arg(8)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(2)
            ->Repetitions(5);
    }
    benchmark::RegisterBenchmark("empty_chain", emptyChain)
        ->ArgName("threads")
        ->Arg(1)
        ->Arg(8)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    for (const std::string& name : styleNames())
        benchmark::RegisterBenchmark(("preview_640x960_half/" + name).c_str(), previewUpdate, name)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    return true;
}();

// Prints as the console does, then the speed-up of every style from 1 to 8 threads (best of the
// five repetitions against best).
class SpeedupReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                // The best of the repetitions: on a shared machine the slower ones measure others.
                // Keyed by the name up to the thread count ("process/Mono/threads:8").
                const std::string name = r.benchmark_name();
                const std::size_t cut = name.find('/', name.find("/threads:") + 1);
                const std::string key = name.substr(0, cut);
                auto at = times.find(key);
                const double t = r.GetAdjustedRealTime();
                if (at == times.end() || t < at->second) times[key] = t;
            }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const std::string& name : styleNames()) {
            const std::string base = "process/" + name;
            auto one = times.find(base + "/threads:1");
            auto eight = times.find(base + "/threads:8");
            if (one != times.end() && eight != times.end() && eight->second > 0) {
                StyleChain style(name);
                std::printf("speed-up 1 -> 8 threads, %s: %.2f%s\n", name.c_str(), one->second / eight->second,
                            style.hasFrameImage() ? " (frame image border: serialised by design)" : "");
            }
        }
    }

private:
    std::map<std::string, double> times;
};

// --speedup_pairs=N: for every style, N pairs of one 1-thread and one 8-thread processing run
// back to back (each the best of two renders), and the median and range of the pairs' ratios.
// The two runs of a pair see the same state of a shared machine, whose single-thread speed can
// drift by half within minutes; the best-of-repetitions figures of the benchmarks cannot tell
// that drift from scaling.
double processMs(const StyleChain& style, const FlexImage<unsigned char>& photo, ImageModderMulti& renderer) {
    double best = 0;
    for (int k = 0; k < 2; k++) {
        const Clock::time_point t = Clock::now();
        std::unique_ptr<FlexImage<unsigned char>> canvas = processOnce(style, photo, renderer);
        const double ms = msSince(t);
        best = k == 0 ? ms : std::min(best, ms);
    }
    return best;
}

// The machine's own ceiling for the same work: kCeilingThreads independent single-thread renders
// of the style at once (each its own chain, renderer and canvas; the photo shared, read only).
// Nothing is shared but the machine (cores, caches, memory bus, the host's clock policy). Thread
// i renders a picture in T_i while all run, so perfectly balanced threads would render one
// picture in 1 / sum(1 / T_i): the ceiling of a speed-up is T1 * sum(1 / T_i), what this machine
// gives the work on 8 threads. Returns sum(1 / T_i) in 1/ms, the best of two rounds.
constexpr int kCeilingThreads = 8;
double concurrentRate(const std::string& name, const FlexImage<unsigned char>& photo) {
    setTilePoolThreads(1);  // every render's loops run on its own thread alone
    std::vector<std::unique_ptr<StyleChain>> styles;
    std::vector<std::unique_ptr<ImageModderMulti>> renderers;
    for (int i = 0; i < kCeilingThreads; i++) {
        styles.push_back(std::make_unique<StyleChain>(name));
        renderers.push_back(std::make_unique<ImageModderMulti>(false, false, 256, 0.9f));
    }
    double best = 0;
    for (int k = 0; k < 2; k++) {
        std::mutex m;
        std::condition_variable cv;
        bool go = false;
        Clock::time_point t;
        std::vector<double> ms(kCeilingThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kCeilingThreads; i++)
            threads.emplace_back([&, i] {
                {
                    std::unique_lock<std::mutex> lock(m);
                    cv.wait(lock, [&] { return go; });
                }
                std::unique_ptr<FlexImage<unsigned char>> canvas = processOnce(*styles[i], photo, *renderers[i]);
                ms[i] = msSince(t);
            });
        usleep(20000);  // let every thread reach the wait
        {
            std::lock_guard<std::mutex> lock(m);
            t = Clock::now();
            go = true;
        }
        cv.notify_all();
        for (std::thread& th : threads) th.join();
        double rate = 0;
        for (double v : ms) rate += 1.0 / v;
        best = std::max(best, rate);
    }
    return best;
}

int speedupPairs(int pairs, const char* only, bool ceiling) {
    installLoader();
    const FlexImage<unsigned char>& photo = decodedPhoto();
    for (const std::string& name : styleNames()) {
        if (only != nullptr && name.find(only) == std::string::npos) continue;
        StyleChain style(name);
        ImageModderMulti renderer(false, false, 256, 0.9f);
        std::vector<double> ratios, ceilings, shares;
        double one = 0, eight = 0;
        for (int p = 0; p < pairs; p++) {
            QuietStdout quiet;
            setTilePoolThreads(1);
            const double a = processMs(style, photo, renderer);
            setTilePoolThreads(8);
            const double b = processMs(style, photo, renderer);
            ratios.push_back(a / b);
            one += a;
            eight += b;
            if (ceiling) {
                // The single-thread run again right before, so that the ceiling's T1 is of the moment.
                setTilePoolThreads(1);
                const double a2 = processMs(style, photo, renderer);
                ceilings.push_back(a2 * concurrentRate(name, photo));
                shares.push_back(ratios.back() / ceilings.back());
            }
        }
        setTilePoolThreads(0);
        std::sort(ratios.begin(), ratios.end());
        std::printf("speed-up pairs %-12s 1 thread %7.1f ms, 8 threads %6.1f ms (means); ratio median %.2f, range %.2f-%.2f%s\n",
                    name.c_str(), one / pairs, eight / pairs, ratios[ratios.size() / 2], ratios.front(), ratios.back(),
                    style.hasFrameImage() ? " (frame image border)" : "");
        if (ceiling) {
            std::sort(ceilings.begin(), ceilings.end());
            std::sort(shares.begin(), shares.end());
            std::printf("machine ceiling %-12s %d single-thread renders at once: ceiling median %.2f, range %.2f-%.2f; "
                        "speed-up / ceiling median %.2f, range %.2f-%.2f\n",
                        name.c_str(), kCeilingThreads, ceilings[ceilings.size() / 2], ceilings.front(), ceilings.back(),
                        shares[shares.size() / 2], shares.front(), shares.back());
        }
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i++)
        if (std::strncmp(argv[i], "--speedup_pairs=", 16) == 0) {
            const int pairs = std::max(1, std::atoi(argv[i] + 16));
            bool ceiling = false;
            const char* only = nullptr;
            for (int j = i + 1; j < argc; j++) {
                if (std::strcmp(argv[j], "--ceiling") == 0) ceiling = true;
                else only = argv[j];
            }
            return speedupPairs(pairs, only, ceiling);
        }
    // The repetitions of all benchmarks run interleaved in a random order, unless told otherwise:
    // a slow spell of a shared machine then falls on 1- and 8-thread runs alike.
    std::vector<char*> args(argv, argv + argc);
    bool interleavingGiven = false;
    for (int i = 1; i < argc; i++) interleavingGiven |= std::strstr(argv[i], "random_interleaving") != nullptr;
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (!interleavingGiven) args.push_back(interleave);
    argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SpeedupReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
