// Fuzzes the style-document reader: the bytes are read as a document, its first element is read
// against the whole mod catalogue as readStyleFile does, the mods built from it are checked,
// written back out, read again and rendered over a small picture.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "catalogue/ModCatalogue.h"
#include "engine/FlexImage.h"
#include "engine/ImageModderMulti.h"
#include "engine/MultiImageLoaderSaver.h"
#include "engine/StyleDocument.h"
#include "engine/XmlNode.h"

namespace {

// Every variable of every mod must hold what the kernels can use.
void checkMods(const GrowArray<ImageMod*>& mods)
{
    for (int i = 0; i < mods.numThings; ++i) {
        const ImageMod& mod = *mods.theArray[i];
        for (int v = 0; v < mod.variables.numThings; ++v) {
            const ImageModVariable& x = *mod.variables.theArray[v];
            if (!std::isfinite(x.value) || !std::isfinite(x.curve.hueOffset) ||
                x.curve.points.numThings > kMaxStyleCurvePoints)
                std::abort();
            for (int p = 0; p < x.curve.points.numThings; ++p)
                if (!std::isfinite(x.curve.points.theArray[p].x) ||
                    !std::isfinite(x.curve.points.theArray[p].y))
                    std::abort();
            for (int t = 0; t < x.curve.table.numThings; ++t)
                if (!std::isfinite(x.curve.table.theArray[t]))
                    std::abort();
        }
    }
}

// Writes the mods as a document into memory and reads that text back.
void writeAndReadBack(const GrowArray<ImageMod*>& mods)
{
    XmlNode document;
    buildStyleDocument(mods, document);
    char* text = nullptr;
    std::size_t length = 0;
    FILE* memory = open_memstream(&text, &length);
    if (memory == nullptr)
        return;
    for (int i = 0; i < document.children.numThings; ++i)
        document.children.theArray[i].write(memory, 0);
    std::fclose(memory);
    XmlNode again;
    if (readXmlText(text, length, again) && again.children.numThings > 0) {
        GrowArray<ImageMod*> reread;
        GrowArray<ImageMod*> registry;
        readModsXml(reread, again.children.theArray[0], registry, allModPrototypes());
        checkMods(reread);
        deleteModList(reread);
        deleteModList(registry);
    }
    std::free(text);
}

void render(const GrowArray<ImageMod*>& mods)
{
    static ImageModderMulti* renderer = new ImageModderMulti(false, false, 16, 0.5f);
    FlexImage<unsigned char> picture(21, 13, 3);
    for (std::size_t k = 0; k < picture.sampleCount(); ++k)
        picture.data[k] = static_cast<unsigned char>(k * 37);
    renderer->render(mods, &picture, 0, 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // As the application does at start-up: borders and the watermark read their pictures.
    globalImageLoader = new MultiImageLoaderSaver();
    allModPrototypes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XmlNode document;
    if (!readXmlText(reinterpret_cast<const char*>(data), size, document))
        return 0;
    if (document.children.numThings == 0)
        return 0;
    // Any first element, not only "filter": the reader's paths for "submod" are the same.
    GrowArray<ImageMod*> mods;
    GrowArray<ImageMod*> registry;
    if (readModsXml(mods, document.children.theArray[0], registry, allModPrototypes())) {
        checkMods(mods);
        writeAndReadBack(mods);
        if (std::getenv("VV_FUZZ_NO_RENDER") == nullptr)
            render(mods);
    } else if (mods.numThings != 0) {
        std::abort();  // a refused document leaves the output empty
    }
    deleteModList(mods);
    deleteModList(registry);
    return 0;
}
