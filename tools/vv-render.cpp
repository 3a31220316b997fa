// vv-render: renders a picture through a style document from the command line, as the
// application's final render (save or share) does.
//
//   vv-render [--style FILE.pvf] [--border NAME] [--size SIZE] [--quality Q] [--tile N]
//             [--threads N] [--repeat N] INPUT OUTPUT
//
// Loads INPUT with the program's image loader, reads the style document against the catalogue of
// mod prototypes and builds the chain as the application does: the style's mods with the borders
// taken out, then the border (the style's own last border unless --border names one of the border
// list, or "none"). The canvas comes from the final-render geometry step at the save size
// ("Full", "2000px", "1600px", "1200px", "800px" or a number of pixels); the chain renders inline
// on it with tiles of N pixels (256 by default) on a tile pool of the given number of threads.
// OUTPUT is written as PNG or JPEG by its extension; a JPEG gets the photo's metadata as the
// application's photo save writes it. Prints the time of every phase (decode, render, encode,
// metadata) and of every render repetition. On any error it prints a message, writes nothing and
// exits non-zero.
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "adjustments/Watermark.h"
#include "catalogue/ModCatalogue.h"
#include "engine/ImageLoaderSaver.h"
#include "engine/ImageModderMulti.h"
#include "engine/ImageWriter.h"
#include "engine/MultiImageLoaderSaver.h"
#include "engine/PhotoMetadata.h"
#include "engine/StyleDocument.h"
#include "engine/XmlNode.h"
#include "base/TilePool.h"
#include "styles/borders/BorderList.h"
#include "styles/borders/ImageModBorder.h"
#include "services/PlatformFiles.h"

namespace {

const char* kUsage =
    "usage: vv-render [--style FILE.pvf] [--border NAME] [--size SIZE] [--quality Q] [--tile N]\n"
    "                 [--threads N] [--repeat N] INPUT OUTPUT\n"
    "  OUTPUT ending in .png is written as PNG, .jpg or .jpeg as JPEG (with the photo's metadata)\n"
    "  --border: a border's display name, \"none\", or \"style\" (the style's own, the default)\n"
    "  --size: Full (the default), 2000px, 1600px, 1200px, 800px or a number of pixels\n";

constexpr int kDefaultQuality = kSavedPhotoQuality;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A save size: "Full" (-1, the photo's own resolution), "NNNNpx" or a plain number; 0 when the
// text is neither.
int saveSizeOf(const char* text) {
    if (strcasecmp(text, "full") == 0) return -1;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || v < 1 || v > 100000) return 0;
    if (*end != '\0' && strcasecmp(end, "px") != 0) return 0;
    return static_cast<int>(v);
}

// The border of the border list with the given display name (or type name), or null.
ImageMod* borderNamed(const GrowArray<ImageMod*>& catalogue, const char* name) {
    for (int i = 0; i < catalogue.numThings; i++) {
        ImageMod* mod = catalogue.theArray[i];
        if (mod->getModKind() != kModBorder) continue;
        if (strcasecmp(mod->displayName.c_str(), name) == 0) return mod;
    }
    for (int i = 0; i < catalogue.numThings; i++) {
        ImageMod* mod = catalogue.theArray[i];
        if (mod->getModKind() == kModBorder && strcasecmp(mod->typeName.c_str(), name) == 0) return mod;
    }
    return nullptr;
}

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

// The folder of a path, with its "/" ("" for a bare name), and its last part.
std::string folderPart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string namePart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The size of the canvas the final-render geometry makes for the photo, before it is allocated.
void plannedCanvasSize(int photoWidth, int photoHeight, ImageModBorder* border, int size, long long* width,
                       long long* height) {
    double w = photoWidth, h = photoHeight;
    if (border != nullptr && dynamic_cast<ImageModBorderNone*>(border) == nullptr) {
        float bw = 100.0f, bh = 100.0f;
        border->getBorderedSize(static_cast<float>(photoWidth), static_cast<float>(photoHeight), nullptr, 0.0f, &bw,
                                &bh);
        w = bw;
        h = bh;
        if (size >= 1 && (w > size || h > size)) {
            const double fit = size / std::max(w, h);
            w *= fit;
            h *= fit;
        }
    } else if (size >= 1 && w > 0 && h > 0) {
        const double fit = size / std::max(w, h);
        w *= fit;
        h *= fit;
    }
    *width = static_cast<long long>(w);
    *height = static_cast<long long>(h);
}

int run(int argc, char** argv);

}  // namespace

int main(int argc, char** argv) {
    // Memory running out anywhere outside a render (the catalogue, the decode, the geometry)
    // ends the run with a message; a render catches its own.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "vv-render: not enough memory\n");
        return 1;
    }
}

namespace {

int run(int argc, char** argv) {
    const char* stylePath = nullptr;
    const char* borderName = "style";
    int tileSize = 256, threads = 0, repeat = 1, saveSize = -1, quality = kDefaultQuality;
    std::vector<const char*> positional;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        bool numeric = std::strcmp(a, "--tile") == 0 || std::strcmp(a, "--threads") == 0 ||
                       std::strcmp(a, "--repeat") == 0 || std::strcmp(a, "--quality") == 0;
        bool text = std::strcmp(a, "--style") == 0 || std::strcmp(a, "--border") == 0 ||
                    std::strcmp(a, "--size") == 0;
        if (numeric || text) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "vv-render: %s needs a value\n%s", a, kUsage);
                return 2;
            }
            const char* value = argv[++i];
            if (std::strcmp(a, "--style") == 0) {
                stylePath = value;
            } else if (std::strcmp(a, "--border") == 0) {
                borderName = value;
            } else if (std::strcmp(a, "--size") == 0) {
                saveSize = saveSizeOf(value);
                if (saveSize == 0) {
                    std::fprintf(stderr, "vv-render: --size needs Full, a size such as 1200px or a number, not \"%s\"\n",
                                 value);
                    return 2;
                }
            } else {
                int n = positiveNumber(value);
                if (n < 1 || (std::strcmp(a, "--quality") == 0 && n > 100)) {
                    std::fprintf(stderr, "vv-render: %s needs a positive whole number, not \"%s\"\n", a, value);
                    return 2;
                }
                if (std::strcmp(a, "--tile") == 0) tileSize = n;
                else if (std::strcmp(a, "--threads") == 0) threads = n;
                else if (std::strcmp(a, "--quality") == 0) quality = n;
                else repeat = n;
            }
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

    // Temporary files that an earlier run killed while writing this output left behind.
    removeStaleTemporaryFiles(folderPart(outputPath), namePart(outputPath), ".tmp-");

    // The catalogue (and the frame files it names) is built before the clock starts.
    const GrowArray<ImageMod*>& catalogue = allModPrototypes();
    const bool borderFromStyle = strcasecmp(borderName, "style") == 0;
    const bool noBorder = strcasecmp(borderName, "none") == 0;
    ImageMod* chosenBorder = nullptr;
    if (!borderFromStyle && !noBorder) {
        chosenBorder = borderNamed(catalogue, borderName);
        if (chosenBorder == nullptr) {
            std::fprintf(stderr, "vv-render: no border is called \"%s\"\n", borderName);
            return 2;
        }
    }

    static MultiImageLoaderSaver loader;
    globalImageLoader = &loader;
    {
        // A watermark reads the files the application would: the documents folder and the resources.
        GrowArray<GrowString> watermarkFolders;
        GrowString folder;
        documentsDirectory(folder);
        watermarkFolders.push(folder);
        bundleResourceDirectory(folder);
        watermarkFolders.push(folder);
        setWatermarkFolders(watermarkFolders);
    }
    FlexImage<unsigned char> input;
    Clock::time_point start = Clock::now();
    const bool loaded = loadImageFile(input, inputPath) && input.data != nullptr;
    // The decoder's warning, when it gave one: the reason a damaged file is refused, or what it
    // repaired in one that opened.
    const std::string decodeWarning = lastDecodeWarning();
    if (!loaded) {
        if (decodeWarning.empty())
            std::fprintf(stderr, "vv-render: cannot read the picture %s\n", inputPath);
        else
            std::fprintf(stderr, "vv-render: cannot read the picture %s: %s\n", inputPath, decodeWarning.c_str());
        return 1;
    }
    if (!decodeWarning.empty())
        std::fprintf(stderr, "vv-render: warning: %s: %s\n", inputPath, decodeWarning.c_str());
    const double decodeMs = millisecondsSince(start);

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
        if (mods.numThings == 0)
            std::fprintf(stderr, "vv-render: warning: the style %s has no mods that can be read: the picture is "
                                 "rendered without a style\n",
                         stylePath);
    }

    // The chain: the style's mods without their borders, then the border.
    GrowArray<ImageMod*> chain;
    ImageMod* styleBorder = nullptr;
    for (int i = 0; i < mods.numThings; i++) {
        ImageMod* mod = mods.theArray[i];
        if (mod->getModKind() == kModBorder) styleBorder = mod;
        else chain.push(mod);
    }
    ImageMod* ownedBorder = chosenBorder != nullptr ? cloneMod(*chosenBorder) : nullptr;
    ImageMod* border = borderFromStyle ? styleBorder : ownedBorder;
    if (border != nullptr) chain.push(border);

    if (threads > 0) setTilePoolThreads(threads);
    ImageModderMulti renderer(false, false, tileSize, 0.9f);
    FlexImage<unsigned char>* picture = nullptr;
    FlexImageMetadata* metadata = nullptr;
    int inputWidth = input.width, inputHeight = input.height;
    double best = 0.0;
    for (int r = 0; r < repeat; r++) {
        delete picture;
        start = Clock::now();
        // Where the canvas is the photo unchanged, the chain reads the photo itself.
        const FlexImage<unsigned char>* startPixels = nullptr;
        picture = prepareFinalCanvas(input, dynamic_cast<ImageModBorder*>(border), saveSize, nullptr, chain,
                                     &startPixels);
        const double geometryMs = millisecondsSince(start);
        if (picture == nullptr || picture->data == nullptr) {
            long long w = 0, h = 0;
            plannedCanvasSize(input.width, input.height, dynamic_cast<ImageModBorder*>(border), saveSize, &w, &h);
            const long long limit = static_cast<long long>(maxImageSamples / 4);
            if (w * h > limit)
                std::fprintf(stderr,
                             "vv-render: the picture would be %lld x %lld pixels, more than the %lld pixels a "
                             "picture may have: choose a smaller --size\n",
                             w, h, limit);
            else
                std::fprintf(stderr, "vv-render: not enough memory for a %lld x %lld picture\n", w, h);
            delete picture;
            delete ownedBorder;
            deleteModList(mods);
            return 1;
        }
        // The photo's pixels are not needed after the last render, as in a save: free them as
        // soon as nothing reads them (the metadata stays for the file).
        auto freePhoto = [&] {
            inputWidth = input.width;
            inputHeight = input.height;
            metadata = input.metadata;
            input.metadata = nullptr;
            input.resize(0, 0, input.channels);
        };
        if (r == repeat - 1 && startPixels == nullptr) freePhoto();
        renderer.render(chain, picture, -1, 0, startPixels);
        if (r == repeat - 1 && startPixels != nullptr) freePhoto();
        const std::string failure = renderer.lastFailure();
        if (!failure.empty()) {
            std::fprintf(stderr, "vv-render: the render of the %d x %d picture failed: %s\n", picture->width,
                         picture->height, failure.c_str());
            delete picture;
            delete metadata;
            delete ownedBorder;
            deleteModList(mods);
            return 1;
        }
        const double ms = millisecondsSince(start);
        best = r == 0 ? ms : std::min(best, ms);
        const double megapixels = static_cast<double>(picture->width) * picture->height / 1e6;
        std::printf("\nrender %d: %.2f ms (geometry %.2f ms, chain %.2f ms, %.1f MP/s)\n", r + 1, ms, geometryMs,
                    ms - geometryMs, ms > 0.0 ? megapixels / (ms / 1000.0) : 0.0);
    }
    std::printf("%dx%d -> %dx%d, %d mods, tile %d, margin %d, %d threads: best %.2f ms\n", inputWidth,
                inputHeight, picture->width, picture->height, chain.numThings, tileSize, renderer.renderMargin,
                tilePoolThreads(), best);

    // The canvas has an opaque alpha channel: a PNG gets the three colour channels. A JPEG is
    // put together with its metadata in memory; either way the file is written under a temporary
    // name and renamed over OUTPUT only once every byte is on disk.
    start = Clock::now();
    bool saved = false;
    std::string why;
    double encodeMs = 0.0;
    double metadataMs = 0.0;
    bool metadataWritten = false;
    if (kind == OutputKind::Png) {
        FlexImage<unsigned char> rgb(picture->width, picture->height, 3);
        if (rgb.data == nullptr) {
            why = "not enough memory";
        } else {
            const std::size_t n = static_cast<std::size_t>(picture->width) * picture->height;
            const int channels = picture->channels;
            for (std::size_t i = 0; i < n; i++)
                for (int c = 0; c < 3; c++)
                    rgb.data[i * 3 + c] = picture->data[i * channels + std::min(c, channels - 1)];
            saved = savePngFile(rgb, outputPath, &why);
        }
        encodeMs = millisecondsSince(start);
    } else {
        std::vector<unsigned char> bytes;
        const bool encoded = encodeJpegBytes(*picture, quality, bytes);
        encodeMs = millisecondsSince(start);
        if (!encoded) {
            why = "not enough memory to encode the picture";
        } else {
            if (metadata != nullptr) {
                start = Clock::now();
                std::string metadataWhy;
                metadataWritten = addPhotoMetadata(bytes, metadata, picture->width, picture->height, &metadataWhy);
                metadataMs = millisecondsSince(start);
                if (!metadataWritten)
                    std::fprintf(stderr, "vv-render: warning: metadata not written: %s\n", metadataWhy.c_str());
            }
            start = Clock::now();
            saved = saveFileBytes(outputPath, bytes.data(), bytes.size(), &why);
            encodeMs += millisecondsSince(start);
        }
    }
    std::printf("phases: decode %.2f ms, render %.2f ms, encode %.2f ms, metadata %.2f ms%s\n", decodeMs, best,
                encodeMs, metadataMs, metadataWritten ? "" : " (none written)");
    delete picture;
    delete metadata;
    delete ownedBorder;
    deleteModList(mods);
    if (!saved) {
        std::fprintf(stderr, "vv-render: cannot write %s: %s\n", outputPath, why.c_str());
        return 1;
    }
    return 0;
}

}  // namespace
