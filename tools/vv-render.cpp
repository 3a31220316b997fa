// vv-render: renders a picture through a style document from the command line.
//
//   vv-render [--style FILE.pvf] [--tile N] [--threads N] [--repeat N] INPUT OUTPUT
//
// Loads INPUT with the program's image loader, reads the style document against the catalogue of
// mod prototypes, renders inline with tiles of N pixels (256 by default) on a tile pool of the
// given number of threads, and writes OUTPUT as PNG or JPEG by its extension. Prints the render
// time of every repetition. On any error it prints a message, writes nothing and exits non-zero.
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/catalogue/ModCatalogue.h"
#include "engine/ImageLoaderSaver.h"
#include "engine/ImageModderMulti.h"
#include "engine/ImageWriter.h"
#include "engine/MultiImageLoaderSaver.h"
#include "engine/StyleDocument.h"
#include "engine/XmlNode.h"
#include "platform/threads/TilePool.h"

namespace {

const char* kUsage =
    "usage: vv-render [--style FILE.pvf] [--tile N] [--threads N] [--repeat N] INPUT OUTPUT\n"
    "  OUTPUT ending in .png is written as PNG, .jpg or .jpeg as JPEG\n";

enum class OutputKind { Png, Jpeg, Unknown };

OutputKind outputKindOf(const char* path) {
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    if (dot == nullptr || (slash != nullptr && dot < slash)) return OutputKind::Unknown;
    if (strcasecmp(dot, ".png") == 0) return OutputKind::Png;
    if (strcasecmp(dot, ".jpg") == 0 || strcasecmp(dot, ".jpeg") == 0) return OutputKind::Jpeg;
    return OutputKind::Unknown;
}

// A positive int, or -1.
int positiveNumber(const char* text) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 1 || v > 1000000) return -1;
    return static_cast<int>(v);
}

bool isNamed(const XmlNode& node, const char* tag) { return std::strcmp(node.tag.c_str(), tag) == 0; }

const char* nameOf(const XmlNode& node) {
    const GrowString* name = node.findAttribute(GrowString("name"));
    return name != nullptr ? name->c_str() : "";
}

bool inCatalogue(const GrowArray<ImageMod*>& catalogue, const char* name) {
    for (int i = 0; i < catalogue.numThings; i++)
        if (std::strcmp(catalogue.theArray[i]->typeName.c_str(), name) == 0) return true;
    return false;
}

// Warns about every "mod" element whose name is neither a prototype nor a compound of the file:
// the reader skips those.
void warnUnknownMods(const XmlNode& element, const GrowArray<ImageMod*>& catalogue,
                     std::vector<const char*>& compounds) {
    for (int i = 0; i < element.children.numThings; i++) {
        const XmlNode& child = element.children.theArray[i];
        if (isNamed(child, "submod")) {
            warnUnknownMods(child, catalogue, compounds);
            compounds.push_back(nameOf(child));
        } else if (isNamed(child, "mod")) {
            const char* name = nameOf(child);
            bool known = inCatalogue(catalogue, name);
            for (const char* c : compounds) known = known || std::strcmp(c, name) == 0;
            if (!known) std::fprintf(stderr, "vv-render: warning: unknown mod \"%s\" skipped\n", name);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* stylePath = nullptr;
    int tileSize = 256, threads = 0, repeat = 1;
    std::vector<const char*> positional;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        bool numeric = std::strcmp(a, "--tile") == 0 || std::strcmp(a, "--threads") == 0 ||
                       std::strcmp(a, "--repeat") == 0;
        if (numeric || std::strcmp(a, "--style") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "vv-render: %s needs a value\n%s", a, kUsage);
                return 2;
            }
            const char* value = argv[++i];
            if (!numeric) {
                stylePath = value;
                continue;
            }
            int n = positiveNumber(value);
            if (n < 1) {
                std::fprintf(stderr, "vv-render: %s needs a positive whole number, not \"%s\"\n", a, value);
                return 2;
            }
            if (std::strcmp(a, "--tile") == 0) tileSize = n;
            else if (std::strcmp(a, "--threads") == 0) threads = n;
            else repeat = n;
            continue;
        }
        if (a[0] == '-' && a[1] == '-') {
            std::fprintf(stderr, "vv-render: unknown option %s\n%s", a, kUsage);
            return 2;
        }
        positional.push_back(a);
    }
    if (positional.size() != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const char* inputPath = positional[0];
    const char* outputPath = positional[1];
    const OutputKind kind = outputKindOf(outputPath);
    if (kind == OutputKind::Unknown) {
        std::fprintf(stderr, "vv-render: cannot tell the format of %s: use .png, .jpg or .jpeg\n", outputPath);
        return 2;
    }

    static MultiImageLoaderSaver loader;
    globalImageLoader = &loader;
    FlexImage<unsigned char> input;
    if (!loadImageFile(input, inputPath) || input.data == nullptr) {
        std::fprintf(stderr, "vv-render: cannot read the picture %s\n", inputPath);
        return 1;
    }

    const GrowArray<ImageMod*>& catalogue = allModPrototypes();
    GrowArray<ImageMod*> mods;
    if (stylePath != nullptr) {
        XmlNode document;
        if (!readXmlTree(GrowString(stylePath), document)) {
            std::fprintf(stderr, "vv-render: cannot read the style %s\n", stylePath);
            return 1;
        }
        if (document.children.numThings == 0 || !isNamed(document.children.theArray[0], "filter")) {
            std::fprintf(stderr, "vv-render: %s is not a style document\n", stylePath);
            return 1;
        }
        std::vector<const char*> compounds;
        warnUnknownMods(document.children.theArray[0], catalogue, compounds);
        if (!readStyleFile(GrowString(stylePath), mods, catalogue)) {
            std::fprintf(stderr, "vv-render: cannot read the style %s\n", stylePath);
            return 1;
        }
    }

    if (threads > 0) setTilePoolThreads(threads);
    FlexImage<unsigned char> picture;
    ImageModderMulti renderer(false, false, tileSize, 0.9f);
    double best = 0.0;
    const double megapixels = static_cast<double>(input.width) * input.height / 1e6;
    for (int r = 0; r < repeat; r++) {
        copyImage(picture, input, true);
        auto start = std::chrono::steady_clock::now();
        renderer.render(mods, &picture, -1, 0);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        best = r == 0 ? ms : std::min(best, ms);
        std::printf("render %d: %.2f ms (%.1f MP/s)\n", r + 1, ms, ms > 0.0 ? megapixels / (ms / 1000.0) : 0.0);
    }
    std::printf("%dx%d, %d mods, tile %d, %d threads: best %.2f ms\n", input.width, input.height,
                mods.numThings, tileSize, tilePoolThreads(), best);

    bool saved = kind == OutputKind::Png ? savePngFile(picture, outputPath)
                                         : saveJpegFile(picture, outputPath, 95);
    deleteModList(mods);
    if (!saved) {
        std::fprintf(stderr, "vv-render: cannot write %s\n", outputPath);
        return 1;
    }
    return 0;
}
