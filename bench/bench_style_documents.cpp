// Reading style documents: the time readStyleFile takes (file read, element tree, mods built from
// the program's prototypes) for generated documents that grow along one dimension — free
// attributes of one mod, mods of one kind, the text of one element — and for the default styles.
// A reader linear in the document's size takes the same time per megabyte (counter MB) at every
// size.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "catalogue/ModCatalogue.h"
#include "engine/StyleDocument.h"

namespace {

std::string attributesDocument(int count) {
    std::string text = "<filter version=\"3\">\n  <mod name=\"Dariz\" version=\"2\" enabled=\"1\">\n";
    for (int i = 0; i < count; i++)
        text += "    <attr name=\"key" + std::to_string(i) + "\">value of attribute " + std::to_string(i) +
                "</attr>\n";
    return text + "  </mod>\n</filter>\n";
}

std::string modsDocument(int count) {
    std::string text = "<filter version=\"3\">\n";
    for (int i = 0; i < count; i++)
        text += "  <mod name=\"Exposure\" version=\"1\" enabled=\"1\">\n"
                "    <var name=\"Amount\" type=\"float\">0.100000</var>\n  </mod>\n";
    return text + "</filter>\n";
}

std::string textDocument(std::size_t bytes) {
    std::string text = "<filter version=\"3\">\n  <mod name=\"Dariz\" version=\"2\" enabled=\"1\">\n"
                       "    <attr name=\"note\">";
    text.append(bytes, 'x');
    return text + "</attr>\n  </mod>\n</filter>\n";
}

void readDocument(benchmark::State& state, const std::string& text) {
    char path[] = "/tmp/bench_style_documentXXXXXX";
    int fd = mkstemp(path);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        state.SkipWithError("cannot write the document");
        return;
    }
    close(fd);
    const GrowArray<ImageMod*>& catalogue = allModPrototypes();
    for (auto _ : state) {
        GrowArray<ImageMod*> mods;
        readStyleFile(GrowString(path), mods, catalogue);
        benchmark::DoNotOptimize(mods.numThings);
        deleteModList(mods);
    }
    unlink(path);
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}

void BM_ReadAttributes(benchmark::State& state) {
    readDocument(state, attributesDocument(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ReadAttributes)->Arg(1000)->Arg(10000)->Arg(37843)->Arg(99990)->Unit(benchmark::kMillisecond);

void BM_ReadMods(benchmark::State& state) {
    readDocument(state, modsDocument(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ReadMods)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_ReadOneLongText(benchmark::State& state) {
    readDocument(state, textDocument(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_ReadOneLongText)->Arg(1 << 20)->Arg(15 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
