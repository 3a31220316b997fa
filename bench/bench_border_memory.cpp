// Memory held by the frame borders after a session that uses every one of them as the application
// does: for each of the ten frame borders of the catalogue (the same prototype objects the
// application renders with), a preview of the screen-sized master, a chooser thumbnail and a save
// at full size of a 12 MP photo. Prints the resident memory before, after each border and at the
// end (after handing freed memory back to the system, so that it counts what is still held), and
// what the scaled-frame cache holds.
//
//   bench_border_memory [--size N]   (N: the save size, default -1 = the photo's own)
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench/BenchPictures.h"
#include "engine/ImageLoaderSaver.h"
#include "engine/ImageModderMulti.h"
#include "engine/MultiImageLoaderSaver.h"
#include "styles/borders/BorderList.h"
#include "styles/borders/ImageModBorder.h"
#include "styles/borders/ImageModBorderFile.h"

namespace {

// The resident memory once the allocator has returned what it can of what was freed.
long residentKb() {
    malloc_trim(0);
    return statusKb("VmRSS");
}

// The bytes allocated and not freed (heap and mapped chunks of every arena): what the program
// holds, apart from the allocator's own free lists.
double heldMb() {
    struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / 1048576.0;
}

// One render of the border over a canvas made for the given box, as the final render makes it.
void renderWith(ImageModBorder* border, const FlexImage<unsigned char>& photo, int size) {
    std::unique_ptr<FlexImage<unsigned char>> canvas(renderFinalCanvas(photo, border, size, nullptr));
    if (!canvas) return;
    GrowArray<ImageMod*> chain;
    chain.push(border);
    ImageModderMulti renderer(false, false, 256, 0.9f);
    renderer.render(chain, canvas.get(), -1, 0);
    chain.freeArray();
}

}  // namespace

int main(int argc, char** argv) {
    int saveSize = -1;
    for (int i = 1; i + 1 < argc; i++)
        if (std::strcmp(argv[i], "--size") == 0) saveSize = std::atoi(argv[i + 1]);

    static MultiImageLoaderSaver loader;
    globalImageLoader = &loader;
    FlexImage<unsigned char> photo;
    fillSynthetic(photo, 4000, 3000);
    FlexImage<unsigned char> master;
    fillSynthetic(master, 945, 709);  // the main page's screen-sized master of a 4:3 photo
    FlexImage<unsigned char> sample;
    fillSynthetic(sample, 200, 150);  // the chooser's sample picture

    GrowArray<ImageMod*> borders;
    appendBorderList(borders, frameResourceFolder());
    const double before = heldMb();
    std::printf("before: held %.1f MB, resident %.1f MB\n", before, residentKb() / 1024.0);
    int frames = 0;
    const int cycles = std::getenv("VV_BENCH_CYCLES") ? std::atoi(std::getenv("VV_BENCH_CYCLES")) : 1;
    for (int i = 0; i < borders.numThings * cycles; i++) {
        if (i > 0 && i % borders.numThings == 0) frames = 0;
        auto* frame = dynamic_cast<ImageModBorderFile*>(borders.theArray[i % borders.numThings]);
        if (frame == nullptr) continue;
        frames++;
        {
            QuietStdout quiet;
            renderWith(frame, master, 640);
            renderWith(frame, sample, 200);
            renderWith(frame, photo, saveSize);
        }
        std::printf("after %-14s held %6.1f MB, resident %6.1f MB, frames cached %d (%.1f MB)\n",
                    frame->displayName.c_str(), heldMb(), residentKb() / 1024.0, ImageModBorderFile::cachedFrameCount(),
                    ImageModBorderFile::cachedFrameBytes() / 1048576.0);
    }
    const double after = heldMb();
    std::printf("%d frame borders, each previewed, thumbnailed and saved: held %.1f MB, %.1f MB more than "
                "before (resident %.1f MB)\n",
                frames, after, after - before, residentKb() / 1024.0);
    for (int i = 0; i < borders.numThings; i++) delete borders.theArray[i];
    borders.freeArray();
    return 0;
}
