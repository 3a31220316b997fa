// The variables of every adjustment and look, field by field: kernels read them by position and
// style documents are clamped by them, so a slip in a constructor silently changes stored styles.
// The table holds, per variable in order: name, label, kind, interface subtype, visible flag,
// value, limits with their clamp flags, slider range, display range, choice index and options,
// the curve's points or the colour, and the preview value the thumbnails show.
//
// After a deliberate change of a class's variables, print a new table with
//   VV_PRINT_VARIABLES=1 test_adjustments --gtest_filter='VariableTable.*' | grep '^    {"'
// and paste it over variable_table.inc.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalogue/ModCatalogue.h"
#include "engine/ImageMod.h"

namespace {

struct VariableRow {
    const char* type;
    int index;
    const char* text;  // every field of the variable, as describe() writes it
};

// clang-format off
const VariableRow kRows[] = {
#include "variable_table.inc"
};
// clang-format on

std::string number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

std::string curveText(const Curve& c) {
    std::string out;
    for (int i = 0; i < c.points.numThings; i++)
        out += (i ? " " : "") + number(c.points.theArray[i].x) + " " + number(c.points.theArray[i].y);
    return out + " hue " + number(c.hueOffset);
}

std::string describe(const ImageModVariable& v, const ImageModVariable& preview) {
    std::string out = std::string(v.name.c_str()) + " | label " + v.label.c_str() + " | kind " +
                      std::to_string(v.kind) + " sub " + std::to_string(v.subtype) +
                      (v.visible ? " shown" : " hidden");
    switch (v.kind) {
        case kVariableFloat:
            out += " | " + number(v.value) + " [" + (v.clampMin ? "" : "~") + number(v.min) + ".." +
                   (v.clampMax ? "" : "~") + number(v.max) + "] slider " + number(v.sliderMin) + ".." +
                   number(v.sliderMax);
            if (v.showScaled) out += " shown " + number(v.displayMin) + ".." + number(v.displayMax);
            if (preview.value != v.value) out += " preview " + number(preview.value);
            break;
        case kVariableCurve:
            out += " | " + curveText(v.curve);
            if (!preview.curve.points.numThings || curveText(preview.curve) != curveText(v.curve))
                out += " preview " + curveText(preview.curve);
            break;
        case kVariableColor:
            out += " | " + number(v.color.r) + " " + number(v.color.g) + " " + number(v.color.b) + " " +
                   number(v.color.a);
            if (preview.color.r != v.color.r || preview.color.g != v.color.g ||
                preview.color.b != v.color.b || preview.color.a != v.color.a)
                out += " preview " + number(preview.color.r) + " " + number(preview.color.g) + " " +
                       number(preview.color.b) + " " + number(preview.color.a);
            break;
        default:
            out += " | choice " + std::to_string(v.choiceIndex) + " {";
            for (int i = 0; i < v.options.numThings; i++) out += (i ? ", " : "") + std::string(v.options.theArray[i].c_str());
            out += "}";
            if (preview.choiceIndex != v.choiceIndex) out += " preview " + std::to_string(preview.choiceIndex);
            if (v.kind == kVariableFile) out += " path \"" + std::string(v.path.c_str()) + "\"";
            break;
    }
    return out;
}

std::string escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

// A new object of every adjustment and look class, as the catalogue's prototypes make them.
TEST(VariableTable, EveryClassHasItsVariablesInOrder) {
    const bool print = std::getenv("VV_PRINT_VARIABLES") != nullptr;
    const GrowArray<ImageMod*>& all = allModPrototypes();
    size_t row = 0;
    int mods = 0;
    for (int m = 0; m < all.numThings; m++) {
        if (all.theArray[m]->getModKind() == kModBorder) continue;
        std::unique_ptr<ImageMod> mod(all.theArray[m]->newInstance());
        mods++;
        SCOPED_TRACE(mod->typeName.c_str());
        ASSERT_EQ(mod->previewVariables.numThings, mod->variables.numThings);
        for (int i = 0; i < mod->variables.numThings; i++) {
            const std::string text = describe(*mod->variables.theArray[i], *mod->previewVariables.theArray[i]);
            if (print) std::printf("    {\"%s\", %d, \"%s\"},\n", mod->typeName.c_str(), i, escaped(text).c_str());
            if (row >= sizeof(kRows) / sizeof(kRows[0])) {
                ADD_FAILURE() << "no row for variable " << i << ": " << text;
                continue;
            }
            EXPECT_STREQ(kRows[row].type, mod->typeName.c_str());
            EXPECT_EQ(kRows[row].index, i);
            EXPECT_EQ(kRows[row].text, text) << "variable " << i;
            row++;
        }
    }
    EXPECT_EQ(mods, 61);
    EXPECT_EQ(row, sizeof(kRows) / sizeof(kRows[0]));
}
