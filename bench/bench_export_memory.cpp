// Time and memory of a 12 MP export, phase by phase, as the application's save does it: decode
// the photo (and, apart, the three steps of the loader: the file decoded into a bitmap, the
// metadata read, the bitmap written into the image), build the final-render canvas, free the
// photo's pixels as soon as nothing reads them, run the chain, encode the JPEG, write the metadata.
//
// For every phase it prints the best time of a few runs, the peak resident memory during the
// phase (the kernel's high-water mark, reset before the phase through /proc/self/clear_refs) and
// the resident memory after it. The export phases run once in a fresh order so that their peaks
// are those of one save.
//
//   bench_export_memory [--style NAME] [--threads N] [--runs N] [PHOTO.jpg]
//
// The photo is the argument, else $VV_BENCH_PHOTO, else a synthetic 4000 x 3000 JPEG written once
// into the temporary folder. The style is a default style of the build tree (Dariz unless named;
// "none" renders an empty chain).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "catalogue/ModCatalogue.h"
#include "bench/BenchPictures.h"
#include "engine/ImageLoaderSaver.h"
#include "engine/ImageModderMulti.h"
#include "engine/ImageWriter.h"
#include "engine/MultiImageLoaderSaver.h"
#include "engine/PhotoMetadata.h"
#include "engine/StyleDocument.h"
#include "base/TilePool.h"
#include "styles/borders/BorderList.h"
#include "styles/borders/ImageModBorder.h"

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Sets the high-water mark of resident memory back to the current size. False on kernels that
// refuse it: the peaks printed are then those since the start.
bool resetPeak() {
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, "5", 1) == 1;
    ::close(fd);
    return ok;
}

bool peaksPerPhase = true;

struct Phase {
    Clock::time_point start;
    long rssBefore;
    Phase() {
        peaksPerPhase = resetPeak() && peaksPerPhase;
        rssBefore = statusKb("VmRSS");
        start = Clock::now();
    }
    void report(const char* name) const {
        const double ms = msSince(start);
        const long peak = statusKb("VmHWM");
        const long rss = statusKb("VmRSS");
        std::printf("  %-28s %9.2f ms   peak %7.1f MB   before %7.1f MB   after %7.1f MB\n", name, ms, peak / 1024.0,
                    rssBefore / 1024.0, rss / 1024.0);
    }
};

// The floor of the decode: libjpeg alone with the loader's settings (RGB out, the library's
// defaults otherwise) into a buffer of its own, one row per call, as a command-line decoder does.
// Milliseconds, or -1 when the file is not a JPEG that decodes.
double plainJpegDecode(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rbe");
    if (f == nullptr) return -1;
    unsigned char sig[2] = {0, 0};
    const bool jpeg = std::fread(sig, 1, 2, f) == 2 && sig[0] == 0xFF && sig[1] == 0xD8;
    std::rewind(f);
    if (!jpeg) {
        std::fclose(f);
        return -1;
    }
    Clock::time_point t = Clock::now();
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const std::size_t stride = std::size_t(cinfo.output_width) * cinfo.output_components;
    std::unique_ptr<unsigned char[]> pixels(new unsigned char[stride * cinfo.output_height]);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels.get() + std::size_t(cinfo.output_scanline) * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    const double ms = msSince(t);
    std::fclose(f);
    return ms;
}

std::string defaultPhoto() {
    if (const char* p = std::getenv("VV_BENCH_PHOTO")) return p;
    std::string p = "/tmp/vv-bench-export-memory-12mp.jpg";
    if (access(p.c_str(), R_OK) != 0) {
        FlexImage<unsigned char> img;
        fillSynthetic(img, 4000, 3000);
        saveJpegFile(img, p.c_str(), 90);
    }
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    std::string style = "Dariz", photo;
    int threads = 8, runs = 5;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--style") == 0 && i + 1 < argc) style = argv[++i];
        else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) threads = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else photo = argv[i];
    }
    if (photo.empty()) photo = defaultPhoto();
    const std::string stylePath = std::string(VV_BENCH_RESOURCES) + "/Default Styles/" + style + ".pvf";

    static MultiImageLoaderSaver loader;
    globalImageLoader = &loader;
    const GrowArray<ImageMod*>& catalogue = allModPrototypes();
    GrowArray<ImageMod*> mods, chain;
    // "none": an empty chain, which shows what the renderer's tiles alone hold.
    if (style != "none" && !readStyleFile(GrowString(stylePath.c_str()), mods, catalogue)) {
        std::fprintf(stderr, "cannot read the style %s\n", stylePath.c_str());
        return 1;
    }
    ImageMod* border = nullptr;
    for (int i = 0; i < mods.numThings; i++) {
        if (mods.theArray[i]->getModKind() == kModBorder) border = mods.theArray[i];
        else chain.push(mods.theArray[i]);
    }
    if (border != nullptr) chain.push(border);
    setTilePoolThreads(threads);

    std::printf("photo %s, style %s, %d threads, rss at start %.1f MB%s\n", photo.c_str(), style.c_str(),
                tilePoolThreads(), statusKb("VmRSS") / 1024.0,
                resetPeak() ? "" : " (peaks cannot be reset: each is the peak since the start)");

    // The loader's steps apart, best of the runs (time), then the whole load.
    double best[5] = {1e30, 1e30, 1e30, 1e30, 1e30};
    int width = 0, height = 0;
    for (int r = 0; r < runs; r++) {
        Clock::time_point t = Clock::now();
        DecodedBitmap bitmap;
        if (!decodeImageFile(photo.c_str(), bitmap)) {
            std::fprintf(stderr, "cannot decode %s\n", photo.c_str());
            return 1;
        }
        best[0] = std::min(best[0], msSince(t));
        t = Clock::now();
        int orientation = 1;
        std::unique_ptr<MultiImageLoaderSaverMetadata> md(readImageMetadata(photo.c_str(), &orientation));
        best[1] = std::min(best[1], msSince(t));
        t = Clock::now();
        FlexImage<unsigned char> image;
        writeDecodedBitmap(bitmap, orientation, image);
        best[2] = std::min(best[2], msSince(t));
        width = image.width;
        height = image.height;
    }
    for (int r = 0; r < runs; r++) {
        Clock::time_point t = Clock::now();
        FlexImage<unsigned char> image;
        loadImageFile(image, photo.c_str());
        best[3] = std::min(best[3], msSince(t));
        best[4] = std::min(best[4], plainJpegDecode(photo));
    }
    std::printf("\n%dx%d (%.1f MB as 8-bit RGB), best of %d runs:\n", width, height,
                static_cast<double>(width) * height * 3 / (1024.0 * 1024.0), runs);
    std::printf("  decodeImageFile (file -> bitmap)     %9.2f ms\n", best[0]);
    std::printf("  readImageMetadata                    %9.2f ms\n", best[1]);
    std::printf("  writeDecodedBitmap (bitmap -> image) %9.2f ms\n", best[2]);
    std::printf("  the loader's whole load              %9.2f ms\n", best[3]);
    if (best[4] >= 0) std::printf("  libjpeg alone, one row per call      %9.2f ms\n", best[4]);

    std::printf("\none export, phase by phase:\n");
    FlexImage<unsigned char> input;
    {
        Phase p;
        if (!loadImageFile(input, photo.c_str())) {
            std::fprintf(stderr, "cannot read %s\n", photo.c_str());
            return 1;
        }
        p.report("load");
    }
    // Where the canvas is the photo unchanged, the chain reads the photo and the canvas is
    // written only by it: the photo's pixels are freed after the chain instead of before.
    FlexImage<unsigned char>* canvas = nullptr;
    const FlexImage<unsigned char>* start = nullptr;
    {
        Phase p;
        canvas = prepareFinalCanvas(input, dynamic_cast<ImageModBorder*>(border), -1, nullptr, chain, &start);
        std::printf("\n");
        p.report(start != nullptr ? "final-render canvas (unfilled)" : "final-render canvas");
    }
    FlexImageMetadata* metadata = input.metadata;
    input.metadata = nullptr;
    auto freePhoto = [&] {
        Phase p;
        input.resize(0, 0, input.channels);
        p.report("photo pixels freed");
    };
    if (start == nullptr) freePhoto();
    {
        Phase p;
        ImageModderMulti renderer(false, false, 256, 0.9f);
        renderer.render(chain, canvas, -1, 0, start);
        p.report(start != nullptr ? "chain from the photo" : "chain on the canvas");
    }
    if (start != nullptr) freePhoto();
    const std::string out = "/tmp/vv-bench-export-memory-out-" + std::to_string(getpid()) + ".jpg";
    {
        Phase p;
        if (!saveJpegFile(*canvas, out.c_str(), 92)) std::fprintf(stderr, "cannot write %s\n", out.c_str());
        p.report("JPEG encode");
    }
    if (metadata != nullptr) {
        Phase p;
        writePhotoMetadata(out, metadata, canvas->width, canvas->height);
        p.report("metadata write");
    }
    std::remove(out.c_str());
    std::printf("\ncanvas %dx%dx%d (%.1f MB)\n", canvas->width, canvas->height, canvas->channels,
                canvas->sampleCount() / (1024.0 * 1024.0));
    delete canvas;
    delete metadata;
    deleteModList(mods);
    return 0;
}
