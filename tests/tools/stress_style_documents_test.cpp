// Hostile style files read against the real catalogue, as a download or an import hands them to
// the program: every malformed construct reads to a clear answer (refused, or a style of the mods
// that could be understood), never changes the file, and what it gives renders to the same picture
// tiled or whole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "catalogue/ModCatalogue.h"
#include "engine/FlexImage.h"
#include "engine/ImageModCompound.h"
#include "engine/ImageModderMulti.h"
#include "engine/StyleDocument.h"
#include "testsupport/ScratchFolder.h"

namespace {

// Feeds a table of malformed style documents, one at a time, through a file on disk, the style
// reader and the renderer. Each case carries its expected outcome as a number, which decides
// whether the reader must refuse the text or return at least that many mods. Mods that come back
// are first searched for non-finite values, then rendered twice from the same starting picture,
// once in small tiles and once in a single large one, and the two results are compared byte by
// byte. The test owns the mod list, so it is freed only after both renders.
std::string repeat(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * std::size_t(n));
    for (int i = 0; i < n; i++) out += s;
    return out;
}

// The value and the extra text go into the markup unescaped, which lets a case place any bytes
// there. The extra text follows the closing quote of the type directly, so it must bring its own
// leading space, as " hueOffset=\"1e39\"" does.
std::string modWithVar(const char* mod, const char* var, const char* type, const std::string& value,
                       const char* extra = "") {
    return std::string("<mod name=\"") + mod + "\" version=\"1\" enabled=\"1\"><var name=\"" + var +
           "\" type=\"" + type + "\"" + extra + ">" + value + "</var></mod>";
}

std::string filter(const std::string& body) { return "<filter version=\"3\">" + body + "</filter>"; }

// A minimum of 0 still requires the reader to report success; it only allows the list to be empty.
// It suits files whose damage may cost every mod, while 1 is for files where the mod itself must
// survive a bad value.
struct Case {
    std::string name;
    std::string text;
    int minMods;  // at least this many top-level mods must be read (-1: the file must be refused)
};

// This is an array and not a pointer so that sizeof counts the bytes behind the embedded NUL. The
// case passes sizeof minus 1 as the length, dropping just the final terminator; a string built
// from the bare pointer would end after "Bl".
const char nulText[] = "<mod name=\"Bl\0ur\"></mod><mod name=\"Blur\"></mod>";

std::vector<Case> hostileDocuments() {
    std::vector<Case> cases = {
        {"empty file", "", 0},
        {"only a declaration", "<?xml version=\"1.0\"?>", 0},
        {"unterminated first tag", "<filter", 0},
        {"unterminated mod tag", "<filter version=\"3\"><mod name=\"Blur", 0},
        {"attribute without a value", filter("<mod name enabled version><var name></var></mod>"), 0},
        {"attribute values of one character", filter("<mod name=B version=1 enabled=1></mod>"), 0},
        {"unbalanced quotes", filter("<mod name=\"Blur version=\"1\" enabled=\"1\"></mod>"), 0},
        {"closing tags that close nothing", "</mod></submod>" + filter("</var></attr><mod name=\"Blur\"></mod>"), 0},
        {"a second filter", filter("<mod name=\"Blur\"></mod>") + filter("<mod name=\"Vignette\"></mod>"), 1},
        {"NUL bytes inside", filter(std::string(nulText, sizeof nulText - 1)), 0},
        {"invalid UTF-8 names", filter("<mod name=\"\xff\xfe\xc0\x80\"></mod><submod name=\"\xed\xa0\x80\"></submod>"), 0},
        {"a name of 200 000 bytes", filter("<mod name=\"" + std::string(200000, 'x') + "\"></mod>"), 0},
        {"float beyond the float range", filter(modWithVar("Blur", "Amount", "float", "1e39")), 1},
        {"float below the float range", filter(modWithVar("Blur", "Amount", "float", "-3.5e38")), 1},
        {"hexadecimal float overflow", filter(modWithVar("Vignette", "Amount", "float", "0x1p200")), 1},
        {"not a number", filter(modWithVar("Exposure", "Amount", "float", "nan(0x7)")), 1},
        {"infinity spelled out", filter(modWithVar("Exposure", "Amount", "float", "-infinity")), 1},
        {"denormal", filter(modWithVar("Exposure", "Amount", "float", "1e-45")), 1},
        {"huge version", filter("<mod name=\"Blur\" version=\"1e300\" enabled=\"1\"></mod>"), 1},
        {"negative huge version", filter("<mod name=\"Blur\" version=\"-99999999999999999999\"></mod>"), 1},
        {"enabled not a number", filter("<mod name=\"Blur\" version=\"1\" enabled=\"nan\"></mod>"), 1},
        {"curve of 100 000 points", filter(modWithVar("Curves", "Curve", "curve", repeat("0.5 0.5 ", 100000))), 1},
        {"curve of non-finite points", filter(modWithVar("Curves", "Curve", "curve", "0 nan 1e39 1 inf 0")), 1},
        {"curve of one number", filter(modWithVar("Curves", "Curve", "curve", "0.5")), 1},
        {"curve with a non-finite hue offset",
         filter(modWithVar("Hue Shift", "Hue Region", "curve", "0 0 1 1", " hueOffset=\"1e39\"")), 1},
        {"colour of non-finite components", filter(modWithVar("Tint", "Color", "color", "nan 1e39 -inf 0x1p999")), 1},
        {"colour of one component", filter(modWithVar("Tint", "Color", "color", "12")), 1},
        {"choice that names no option", filter(modWithVar("Watermark", "Anchor", "choice", "Nowhere")), 1},
        {"watermark file that is a device", filter(modWithVar("Watermark", "File", "file", "/dev/zero")), 1},
        {"watermark file that is a folder", filter(modWithVar("Watermark", "File", "file", "/tmp/.png")), 1},
        {"a variable given as the wrong kind", filter(modWithVar("Blur", "Amount", "curve", "0 0 1 1")), 1},
        {"a variable the mod does not have", filter(modWithVar("Blur", "Nothing", "float", "1")), 1},
        {"output size of enormous values",
         filter("<mod name=\"Output Size\"><var name=\"Width\" type=\"float\">3e38</var>"
                "<var name=\"Height\" type=\"float\">-3e38</var></mod>"), 1},
        {"crop that keeps nothing",
         filter("<mod name=\"Crop/Straighten\"><var name=\"cp0\" type=\"float\">1</var>"
                "<var name=\"cp1\" type=\"float\">1</var><var name=\"cp2\" type=\"float\">1</var>"
                "<var name=\"cp3\" type=\"float\">1</var><var name=\"Straighten\" type=\"float\">1e30</var></mod>"), 1},
        {"a submod shadowing a catalogue class",
         filter("<submod name=\"Blur\"><mod name=\"Vignette\"></mod></submod><mod name=\"Blur\"></mod>"), 1},
        {"a submod that names itself", filter("<submod name=\"S\"><mod name=\"S\"></mod></submod><mod name=\"S\"></mod>"), 1},
        {"a submod without a name", filter("<submod><mod name=\"Blur\"></mod></submod><mod name=\"\"></mod>"), 0},
        {"a style amount of 1e39",
         filter("<submod name=\"S\"><mod name=\"Blur\"></mod></submod><mod name=\"S\"><var name=\"Amount\" "
                "type=\"float\">1e39</var></mod>"), 1},
        {"nesting 100 000 deep", repeat("<a>", 100000), -1},
        {"nested submods 40 deep", filter(repeat("<submod name=\"N\">", 40) + "<mod name=\"Blur\"></mod>" +
                                          repeat("</submod>", 40) + "<mod name=\"N\"></mod>"), -1},
    };
    // A chain of compounds that doubles at every link: 2^30 mods if it were built out.
    std::string chain = "<submod name=\"S0\"><mod name=\"Exposure\"></mod><mod name=\"Exposure\"></mod></submod>";
    // Every link names the one before it twice, so S0 stands for 2 Exposure mods, S1 for 4 and S2
    // for 8, while the text grows by only one short submod per link. The file is therefore small,
    // and only building it out would be costly.
    for (int i = 1; i <= 30; i++) {
        const std::string prev = "S" + std::to_string(i - 1);
        chain += "<submod name=\"S" + std::to_string(i) + "\"><mod name=\"" + prev + "\"></mod><mod name=\"" +
                 prev + "\"></mod></submod>";
    }
    cases.push_back({"a doubling chain of 30 compounds", filter(chain + "<mod name=\"S30\"></mod>"), -1});
    // 17 shifted left by 20 is 17,825,792 blanks, above the 16,777,216 bytes of 16 MB. The filter
    // around them is well formed, so size is the only thing that sets this file apart from an
    // accepted empty one.
    cases.push_back({"more than 16 MB", filter(std::string(17u << 20, ' ')), -1});
    return cases;
}

// Checks the number, curve and colour of each variable whatever its declared type, so a bad value
// stored in a field the type does not use is found too. A text such as 1e39 is a valid double but
// lies above the largest float, about 3.4e38, and would turn into infinity if it were simply
// narrowed.
bool finiteVariables(const ImageMod& mod) {
    for (int v = 0; v < mod.variables.numThings; v++) {
        const ImageModVariable& x = *mod.variables.theArray[v];
        if (!std::isfinite(x.value) || !std::isfinite(x.curve.hueOffset)) return false;
        for (int k = 0; k < x.curve.table.numThings; k++)
            if (!std::isfinite(x.curve.table.theArray[k])) return false;
        if (!std::isfinite(x.color.r) || !std::isfinite(x.color.g) || !std::isfinite(x.color.b) ||
            !std::isfinite(x.color.a))
            return false;
    }
    // The cast gives null for a plain mod, which ends the descent there. A compound's own
    // variables were checked above; its sub mods may be compounds again, hence the recursion.
    if (const auto* compound = dynamic_cast<const ImageModCompound*>(&mod))
        for (int s = 0; s < compound->subMods.numThings; s++)
            if (!finiteVariables(*compound->subMods.theArray[s])) return false;
    return true;
}

// Renders in place on a freshly made picture, so two calls with the same mods start from identical
// pixels and differ only in tile size. Neither 61 nor 43 is a multiple of 16, so small tiles do
// not line up with the right and bottom edges.
std::unique_ptr<FlexImage<unsigned char>> renderWith(const GrowArray<ImageMod*>& mods, int tileSize) {
    auto picture = std::make_unique<FlexImage<unsigned char>>(61, 43, 3);
    // The factor 37 is odd, so the low byte passes through all 256 values before it repeats;
    // sample 7, for example, gets 259 & 255 = 3.
    for (std::size_t k = 0; k < picture->sampleCount(); k++)
        picture->data[k] = static_cast<unsigned char>((k * 37) & 0xFF);
    ImageModderMulti renderer(false, false, tileSize, 0.5f);
    renderer.render(mods, picture.get(), -1, 0);
    return picture;
}

}  // namespace

TEST(StressStyleDocuments, HostileFilesReadClearlyAndRenderTheSameTiledOrWhole) {
    testsupport::ScratchFolder scratch("vv-hostile-styles");
    const std::string dir = scratch.path();
    for (const Case& c : hostileDocuments()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/style.pvf";
        {
            // The inner scope closes the stream, so all bytes are in the file before it is read.
            // Writing with an explicit length in binary mode keeps NUL bytes, and truncation
            // removes the previous case, which used the same path.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(c.text.data(), std::streamsize(c.text.size()));
        }
        GrowArray<ImageMod*> mods;
        const bool ok = readStyleFile(GrowString(path.c_str()), mods, allModPrototypes());
        // Reading never touches the file.
        std::ifstream in(path, std::ios::binary);
        // Comparing inside EXPECT_TRUE keeps a failure from printing both strings, which can be 17
        // MB long. The stream buffer iterator reads raw bytes and skips no white space.
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == c.text);
        // A refusal must also leave the list empty, so a caller never receives the first half of a
        // rejected file. These checks are EXPECT and not ASSERT because an early return would skip
        // the freeing below and all the remaining cases.
        if (c.minMods < 0) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(mods.numThings, 0);
        } else {
            EXPECT_TRUE(ok);
            EXPECT_GE(mods.numThings, c.minMods);
        }
        for (int i = 0; i < mods.numThings; i++) EXPECT_TRUE(finiteVariables(*mods.theArray[i])) << i;
        if (mods.numThings > 0) {
            // A tile of 4096 exceeds both sides of the picture, so the second render needs no tile
            // seams, while 16 puts several across it. Both use the same mod objects one after the
            // other.
            auto tiled = renderWith(mods, 16);
            auto whole = renderWith(mods, 4096);
            // One sample is one byte here, so the sample count is also the byte count that memcmp
            // needs.
            EXPECT_EQ(std::memcmp(tiled->data, whole->data, tiled->sampleCount()), 0);
        }
        deleteModList(mods);
    }
}
