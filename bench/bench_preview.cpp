// Latency of the main page's preview update after an Amount change: the page's requestPreview
// (tiny render started on its worker, the half-size picture rendered inline and put on screen)
// on a 640 x 960 screen with a 640 x 960 photo, for every default style. The target is one frame
// (16.7 ms). Runs the real world manager and page in a headless GL context; the full-size render
// is never started because no frame is drawn.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/MainInterfacePage.h"
#include "app/PVWorldManager.h"
#include "engine/ImageModVariable.h"
#include "engine/ImageModderMulti.h"
#include "services/PlatformFiles.h"
#include "services/ScriptedSystemFunctions.h"
#include "services/UserDefaults.h"
#include "base/ThreadObject.h"
#include "scene/ResourcePaths.h"
#include "testsupport/GLContext.h"

namespace {

PVWorldManager* world = nullptr;

FlexImage<unsigned char>* rampPhoto(int w, int h) {
    auto* photo = new FlexImage<unsigned char>(w, h, 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            unsigned char* p = photo->data + ((size_t)y * w + x) * 3;
            p[0] = (unsigned char)(x * 255 / (w - 1));
            p[1] = (unsigned char)(y * 255 / (h - 1));
            p[2] = (unsigned char)((x * 7 + y * 13) % 256);
        }
    return photo;
}

void BM_PreviewAfterAmountChange(benchmark::State& state, std::string style) {
    world->selectStyleByName(GrowString(style.c_str()));
    world->refreshMainPage();
    MainInterfacePage& page = *world->mainInterfacePage;
    ImageModVariable* amount = world->sliderTarget ? world->sliderTarget->findVariable(GrowString("Amount")) : nullptr;
    int i = 0;
    for (auto _ : state) {
        if (amount) {
            amount->value = amount->sliderMin + (amount->sliderMax - amount->sliderMin) * ((i++ % 2) ? 0.6f : 0.5f);
            world->sliderTarget->variablesChanged();
        }
        page.requestPreview();
    }
    page.tinyRenderer->waitUntilDone();
    state.counters["half_px"] = page.halfPreviewImage->width * page.halfPreviewImage->height;
}

std::vector<std::string> defaultStyles() {
    std::vector<std::string> names;
    std::string folder = std::string(VV_BENCH_RESOURCES) + "/Default Styles/";
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".pvf") == 0) names.push_back(n.substr(0, n.size() - 4));
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    if (!gltest::makeCurrent(640, 960)) {
        std::fprintf(stderr, "no headless GL context: %s\n", gltest::failureReason().c_str());
        return 1;
    }
    char pattern[] = "/tmp/vv-bench-preview-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const std::string root = pattern;
    setDocumentsDirectory((root + "/docs/").c_str());
    setConfigDirectory((root + "/config/").c_str());
    reloadUserDefaults();
    setBundleResourceDirectory(VV_BENCH_RESOURCES);
    static ScriptedSystemFunctions platform;
    setSystemFunctions(&platform);

    // The start-up's report and the page's master messages are not the benchmark's output.
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1);
    world = new PVWorldManager(640, 960, 1.0f);
    world->resized();
    world->imageLoaded(rampPhoto(640, 960));
    std::fflush(stdout);
    if (saved >= 0) dup2(saved, 1);
    if (null >= 0) close(null);

    for (const std::string& name : defaultStyles())
        benchmark::RegisterBenchmark(("PreviewAfterAmountChange/" + name).c_str(), BM_PreviewAfterAmountChange, name)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    delete world;
    setSystemFunctions(nullptr);
    std::string rm = "rm -rf '" + root + "'";
    if (std::system(rm.c_str()) != 0) return 1;
    return 0;
}
