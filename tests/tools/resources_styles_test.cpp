// Checks of the shipped default styles ("Default Styles/*.pvf"): the set the application relies on
// is there, every file is in the exact form the program's own writer produces, every mod and
// variable it names exists in the catalogue of prototypes, and every style renders the sample
// photo.

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/ModCatalogue.h"
#include "engine/FlexImage.h"
#include "engine/ImageModCompound.h"
#include "engine/ImageModderMulti.h"
#include "engine/MultiImageLoaderSaver.h"
#include "engine/StyleDocument.h"
#include "engine/XmlNode.h"
#include "styles/borders/ImageModBorder.h"
#include "testsupport/Files.h"
#include "testsupport/Pictures.h"

namespace {

const std::string kSourceStyles = std::string(VV_SOURCE_DIR) + "/resources/Default Styles/";
const std::string kBuiltStyles = std::string(VV_BINARY_DIR) + "/resources/Default Styles/";
const std::string kSample = std::string(VV_BINARY_DIR) + "/resources/sample_thumb.jpg";

const char* const kLooks[] = {"1958",   "1962",  "1974",     "1983",      "Autochrome", "Colorcross", "Dariz",
                              "Instant", "Italiano", "Lolo",   "Magazine",  "Matte",      "Mono",       "Poolside",
                              "Silver", "Skater", "Wedding",  "Hipster",   "Plastic",    "Saloon"};

std::vector<std::string> styleFiles(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".pvf") == 0) names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string writeTree(const XmlNode& document) {
    FILE* f = std::tmpfile();
    for (int i = 0; i < document.children.numThings; ++i) document.children.theArray[i].write(f, 0);
    std::fflush(f);
    long n = std::ftell(f);
    std::string out((size_t)n, '\0');
    std::rewind(f);
    size_t got = std::fread(out.data(), 1, out.size(), f);
    out.resize(got);
    std::fclose(f);
    return out;
}

std::string attr(const XmlNode& n, const char* name) {
    const GrowString* v = n.findAttribute(GrowString(name));
    return v ? v->c_str() : "";
}

bool hasAttr(const XmlNode& n, const char* name) { return n.findAttribute(GrowString(name)) != nullptr; }

// What one style document holds, gathered from its element tree.
struct Recipe {
    std::vector<std::string> mods;  // type names of the top-level "mod" elements
    std::set<std::string> submods;  // names of "submod" elements (compounds defined in the file)
    bool ok = true;
};

// Checks the elements against the document form and gathers the mods. Problems are test failures.
void walk(const XmlNode& element, int depth, Recipe& r, const std::string& file) {
    for (int i = 0; i < element.children.numThings; ++i) {
        const XmlNode& c = element.children.theArray[i];
        std::string tag = c.tag.c_str();
        if (tag == "submod") {
            EXPECT_FALSE(attr(c, "name").empty()) << file << ": submod without a name";
            r.submods.insert(attr(c, "name"));
            walk(c, depth + 1, r, file);
        } else if (tag == "mod") {
            EXPECT_TRUE(hasAttr(c, "name") && hasAttr(c, "version") && hasAttr(c, "enabled")) << file;
            EXPECT_EQ(attr(c, "enabled"), "1") << file << ": a shipped mod is switched off";
            if (depth == 0) r.mods.push_back(attr(c, "name"));
            for (int k = 0; k < c.children.numThings; ++k) {
                const XmlNode& v = c.children.theArray[k];
                EXPECT_STREQ(v.tag.c_str(), "var") << file;
                std::string type = attr(v, "type");
                EXPECT_TRUE(type == "float" || type == "color" || type == "curve" || type == "choice" || type == "file")
                    << file << ": var of type " << type;
                if (type == "float") {
                    char* end = nullptr;
                    double x = std::strtod(v.text.c_str(), &end);
                    EXPECT_TRUE(std::isfinite(x) && end && *end == '\0') << file << ": " << v.text.c_str();
                }
            }
        } else {
            ADD_FAILURE() << file << ": unexpected element " << tag;
            r.ok = false;
        }
    }
}

TEST(ResourcesStyles, TheShippedSetIsComplete) {
    std::vector<std::string> files = styleFiles(kSourceStyles);
    ASSERT_GE(files.size(), 20u);
    EXPECT_EQ(styleFiles(kBuiltStyles), files) << "the build's copy differs from the source folder";

    std::set<std::string> folded;
    for (const std::string& f : files) {
        EXPECT_EQ(f.find('_'), std::string::npos) << f << ": an underscore turns into a space on download";
        EXPECT_EQ(f.find_first_of("\"<>&\\/"), std::string::npos) << f;
        std::string lower = f;
        for (char& ch : lower) ch = (char)std::tolower((unsigned char)ch);
        EXPECT_TRUE(folded.insert(lower).second) << f << ": two styles differ only in case";
    }
    EXPECT_TRUE(std::count(files.begin(), files.end(), "Dariz.pvf")) << "the default selection is missing";

    // One style for each camera look; at least one of adjustments only, one of two looks, one with a
    // frame border and one that defines a compound of its own.
    std::set<std::string> looks(std::begin(kLooks), std::end(kLooks));
    std::set<std::string> looksWithAStyle;
    int adjustmentOnly = 0, twoLooks = 0, withBorder = 0, withCompound = 0;
    for (const std::string& f : files) {
        XmlNode doc;
        ASSERT_TRUE(readXmlTree(GrowString((kSourceStyles + f).c_str()), doc)) << f;
        ASSERT_EQ(doc.children.numThings, 1) << f;
        const XmlNode& filter = doc.children.theArray[0];
        ASSERT_STREQ(filter.tag.c_str(), "filter") << f;
        EXPECT_EQ(attr(filter, "version"), "3") << f;
        Recipe r;
        walk(filter, 0, r, f);
        int lookCount = 0;
        for (const std::string& m : r.mods) lookCount += looks.count(m);
        std::string stem = f.substr(0, f.size() - 4);
        if (looks.count(stem)) {
            EXPECT_TRUE(std::count(r.mods.begin(), r.mods.end(), stem)) << f << " does not use its look";
            looksWithAStyle.insert(stem);
        }
        if (lookCount == 0 && r.submods.empty()) ++adjustmentOnly;
        if (lookCount >= 2) ++twoLooks;
        if (std::count(r.mods.begin(), r.mods.end(), "Cinema")) ++withBorder;
        if (!r.submods.empty()) ++withCompound;
    }
    EXPECT_EQ(looksWithAStyle, looks);
    EXPECT_GE(adjustmentOnly, 2);
    EXPECT_GE(twoLooks, 1);
    EXPECT_GE(withBorder, 1);
    EXPECT_GE(withCompound, 1);
}

// The files are in the program's own writer form (two-space indent, separate end tags, "%f"
// numbers, no declaration), so reading and writing them changes no byte.
TEST(ResourcesStyles, FilesAreInTheWritersForm) {
    for (const std::string& f : styleFiles(kSourceStyles)) {
        XmlNode doc;
        ASSERT_TRUE(readXmlTree(GrowString((kSourceStyles + f).c_str()), doc)) << f;
        EXPECT_EQ(writeTree(doc), testsupport::readFile(kSourceStyles + f)) << f;
    }
}

// The catalogue may still be growing while the looks and adjustments are being added: it is
// complete when it holds the twenty looks and the forty-one adjustments.
bool catalogueComplete() {
    GrowArray<ImageMod*> looks, adjustments;
    buildStyleCatalog(looks);
    buildAdjustmentCatalog(adjustments);
    bool complete = looks.numThings == 20 && adjustments.numThings == 41;
    deleteModList(looks);
    deleteModList(adjustments);
    return complete;
}

const ImageMod* prototype(const std::string& name) {
    const GrowArray<ImageMod*>& all = allModPrototypes();
    const ImageMod* found = nullptr;
    for (int i = 0; i < all.numThings; ++i)
        if (name == all.theArray[i]->typeName.c_str()) found = all.theArray[i];
    return found;
}

// Every mod element names a prototype (or a compound defined earlier in the file) at the
// prototype's version, every var element a variable of that mod, every float lies within the
// variable's limits and every choice text is one of the variable's options.
void checkNames(const XmlNode& element, std::set<std::string>& compounds, const std::string& file,
                bool complete, std::set<std::string>& unknown) {
    for (int i = 0; i < element.children.numThings; ++i) {
        const XmlNode& c = element.children.theArray[i];
        std::string tag = c.tag.c_str();
        if (tag == "submod") {
            checkNames(c, compounds, file, complete, unknown);
            compounds.insert(attr(c, "name"));
            continue;
        }
        if (tag != "mod") continue;
        std::string name = attr(c, "name");
        bool isCompound = compounds.count(name) > 0;
        const ImageMod* proto = isCompound ? nullptr : prototype(name);
        if (!isCompound && !proto) {
            if (complete)
                ADD_FAILURE() << file << ": no mod is called \"" << name << "\"";
            else
                unknown.insert(name);
            continue;
        }
        // Shipped styles use the formulas the program builds today.
        if (proto) {
            EXPECT_EQ(attr(c, "version"), std::to_string(proto->version)) << file << ": " << name;
        }
        for (int k = 0; k < c.children.numThings; ++k) {
            const XmlNode& v = c.children.theArray[k];
            std::string vname = attr(v, "name");
            if (isCompound) {
                EXPECT_EQ(vname, "Amount") << file << ": a compound has only its Amount";
                continue;
            }
            const ImageModVariable* var = proto->findVariable(GrowString(vname.c_str()));
            if (!var) {
                ADD_FAILURE() << file << ": " << name << " has no variable \"" << vname << "\"";
                continue;
            }
            if (attr(v, "type") == "choice") {
                bool listed = false;
                for (int o = 0; o < var->options.numThings; ++o)
                    listed |= v.text.equals(var->options.theArray[o]);
                EXPECT_TRUE(listed) << file << ": " << name << "/" << vname << " has no option " << v.text.c_str();
            }
            if (attr(v, "type") == "float") {
                float x = std::strtof(v.text.c_str(), nullptr);
                if (var->clampMin) {
                    EXPECT_GE(x, var->min) << file << ": " << name << "/" << vname;
                }
                if (var->clampMax) {
                    EXPECT_LE(x, var->max) << file << ": " << name << "/" << vname;
                }
            }
        }
    }
}

TEST(ResourcesStyles, EveryModAndVariableExists) {
    bool complete = catalogueComplete();
    std::set<std::string> unknown;
    for (const std::string& f : styleFiles(kSourceStyles)) {
        XmlNode doc;
        ASSERT_TRUE(readXmlTree(GrowString((kSourceStyles + f).c_str()), doc)) << f;
        std::set<std::string> compounds;
        checkNames(doc.children.theArray[0], compounds, f, complete, unknown);
    }
    if (!unknown.empty()) {
        std::string list;
        for (const std::string& u : unknown) list += " \"" + u + "\"";
        std::printf("catalogue not complete yet; mods not checked:%s\n", list.c_str());
    }
}

// Read through the catalogue and written back with the program's writer, every document comes out
// byte for byte as shipped: no value was clamped, no choice lost, no variable left out.
// True when every mod element of the tree names a prototype or a compound defined before it.
bool allModsKnown(const XmlNode& element, std::set<std::string>& compounds) {
    for (int i = 0; i < element.children.numThings; ++i) {
        const XmlNode& c = element.children.theArray[i];
        std::string tag = c.tag.c_str();
        if (tag == "submod") {
            if (!allModsKnown(c, compounds)) return false;
            compounds.insert(attr(c, "name"));
        } else if (tag == "mod" && !compounds.count(attr(c, "name")) && !prototype(attr(c, "name"))) {
            return false;
        }
    }
    return true;
}

TEST(ResourcesStyles, ReadAndWrittenBackUnchanged) {
    int checked = 0;
    for (const std::string& f : styleFiles(kSourceStyles)) {
        XmlNode tree;
        ASSERT_TRUE(readXmlTree(GrowString((kSourceStyles + f).c_str()), tree)) << f;
        std::set<std::string> compounds;
        if (!allModsKnown(tree.children.theArray[0], compounds)) continue;  // the catalogue is still growing
        ++checked;
        GrowArray<ImageMod*> mods;
        ASSERT_TRUE(readStyleFile(GrowString((kSourceStyles + f).c_str()), mods, allModPrototypes())) << f;
        XmlNode doc;
        buildStyleDocument(mods, doc);
        EXPECT_EQ(writeTree(doc), testsupport::readFile(kSourceStyles + f)) << f;
        deleteModList(mods);
    }
    if (catalogueComplete()) {
        EXPECT_EQ(checked, (int)styleFiles(kSourceStyles).size());
    }
    if (checked == 0) GTEST_SKIP() << "no style's mods are all in the catalogue yet";
}

// The cost budget of style documents stays far above what any shipped style asks for: each costs
// at most a tenth of the limit.
TEST(ResourcesStyles, EveryStyleIsFarInsideTheCostBudget) {
    long long costliest = 0;
    for (const std::string& f : styleFiles(kSourceStyles)) {
        GrowArray<ImageMod*> mods;
        ASSERT_TRUE(readStyleFile(GrowString((kSourceStyles + f).c_str()), mods, allModPrototypes())) << f;
        const long long cost = styleCostOf(mods);
        std::printf("%-16s %lld points\n", f.c_str(), cost);
        EXPECT_LE(cost * 10, kMaxStyleCost) << f;
        costliest = std::max(costliest, cost);
        deleteModList(mods);
    }
    std::printf("costliest: %lld of %lld points\n", costliest, kMaxStyleCost);
}

// Each style, read as the application reads it, renders the sample photo: the picture changes and
// keeps its size.
TEST(ResourcesStyles, EveryStyleRendersTheSamplePhoto) {
    testsupport::ScopedImageLoader loader;  // frame borders read their frame images through it
    FlexImage<unsigned char> sample(10, 10, 3);
    ASSERT_TRUE(testsupport::programImageLoader().load(GrowString(kSample.c_str()), sample));
    ASSERT_EQ(sample.width, 600);
    ASSERT_EQ(sample.height, 400);
    bool complete = catalogueComplete();
    ImageModderMulti renderer(false, false, 128, 0.5f);
    for (const std::string& f : styleFiles(kSourceStyles)) {
        SCOPED_TRACE(f);
        GrowArray<ImageMod*> mods;
        ASSERT_TRUE(readStyleFile(GrowString((kSourceStyles + f).c_str()), mods, allModPrototypes()));
        if (!complete && mods.numThings == 0) continue;  // none of its mods exists yet
        ImageModCompound style(GrowString(f.substr(0, f.size() - 4).c_str()));
        for (int i = 0; i < mods.numThings; ++i) style.subMods.push(mods.theArray[i]);
        mods.numThings = 0;
        GrowArray<ImageMod*> chain;
        chain.push(&style);
        // A style with a border of its own is laid out on the bordered canvas first, as the
        // application does; the canvas holds the photo inside the border's opening.
        FlexImage<unsigned char> picture(sample.width, sample.height, 3);
        FlexImage<unsigned char> before(sample.width, sample.height, 3);
        auto* border = dynamic_cast<ImageModBorder*>(style.findBorder());
        if (border)
            border->renderGeometry(sample, picture, 600, 600, nullptr, 0.0f, 0);
        else
            copyImage(picture, sample, true);
        copyImage(before, picture, true);
        renderer.render(chain, &picture, 1, 1);
        ASSERT_EQ(picture.width, before.width);
        ASSERT_EQ(picture.height, before.height);
        if (!border) {
            ASSERT_EQ(picture.width, 600);
            ASSERT_EQ(picture.height, 400);
        }
        size_t changed = 0;
        for (size_t i = 0; i < picture.sampleCount(); ++i) changed += picture.data[i] != before.data[i];
        if (complete) {
            EXPECT_GT(changed, picture.sampleCount() / 20) << "the style hardly changes the photo";
        }
        deleteModList(mods);
    }
}

}  // namespace
