// The comparison chain on libvips' C++ API: a 256-entry tone curve, LCh saturation, unsharp mask,
// Gaussian grain and a radial vignette, as one demand-driven pipeline.
//
//   vips_chain export IN.jpg OUT.jpg     decode, chain, JPEG Q90 4:2:0; prints the wall time
//   vips_chain compute IN.jpg [RUNS]     the chain alone on the decoded picture held in memory,
//                                        rendered to memory with the operation cache off; prints
//                                        the best time of RUNS (5)
// VIPS_CONCURRENCY sets the number of worker threads.
#include <vips/vips8>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using vips::VImage;

namespace {

VImage styleChain(VImage in) {
    const int w = in.width(), h = in.height();
    // (b) tone curve as a lookup table: 1.2 x - 20
    VImage lut = VImage::identity().linear(1.2, -20).cast(VIPS_FORMAT_UCHAR);
    VImage x = in.maplut(lut);
    // (c) saturation x1.3 in LCh
    x = (x.colourspace(VIPS_INTERPRETATION_LCH) * std::vector<double>{1, 1.3, 1})
            .colourspace(VIPS_INTERPRETATION_sRGB);
    // (e) unsharp mask, sigma 1.5, amount 1
    x = x + (x - x.gaussblur(1.5));
    // (f) Gaussian grain, sigma 12
    x = x + VImage::gaussnoise(w, h, VImage::option()->set("sigma", 12.0));
    // (g) vignette 1 - 0.5 r^2, r = distance from the centre / half diagonal
    VImage xy = VImage::xyz(w, h) - std::vector<double>{w / 2.0, h / 2.0};
    double r2max = (w / 2.0) * (w / 2.0) + (h / 2.0) * (h / 2.0);
    VImage r2 = (xy * xy).bandmean() * 2.0 / r2max;
    x = x * (1.0 - 0.5 * r2);
    return x.cast(VIPS_FORMAT_UCHAR);
}

double msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (VIPS_INIT(argv[0])) vips_error_exit(nullptr);
    if (argc < 3) {
        std::fprintf(stderr, "usage: vips_chain export IN OUT | compute IN [RUNS]\n");
        return 2;
    }
    if (std::strcmp(argv[1], "export") == 0 && argc >= 4) {
        auto t = std::chrono::steady_clock::now();
        VImage in = VImage::new_from_file(argv[2], VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
        std::string out = std::string(argv[3]) + "[Q=90,subsample-mode=on]";
        styleChain(in).write_to_file(out.c_str());
        std::printf("export %.1f ms\n", msSince(t));
    } else if (std::strcmp(argv[1], "compute") == 0) {
        int runs = argc >= 4 ? std::atoi(argv[3]) : 5;
        vips_cache_set_max(0);
        VImage in = VImage::new_from_file(argv[2]).copy_memory();
        double best = 1e30;
        for (int i = 0; i < runs; i++) {
            auto t = std::chrono::steady_clock::now();
            VImage out = styleChain(in);
            size_t size = 0;
            void* mem = out.write_to_memory(&size);
            g_free(mem);
            double ms = msSince(t);
            if (ms < best) best = ms;
        }
        std::printf("compute %.1f ms\n", best);
    } else {
        std::fprintf(stderr, "usage: vips_chain export IN OUT | compute IN [RUNS]\n");
        return 2;
    }
    vips_shutdown();
    return 0;
}
