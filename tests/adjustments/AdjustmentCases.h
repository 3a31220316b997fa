// Shared by the adjustment tests and the benchmark: the tone and colour adjustments of the
// catalogue, a typical (non-neutral) setting of each and its neutral strength, and small image
// helpers.
#pragma once

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "adjustments/AdjustmentFamily.h"
#include "catalogue/ModCatalogue.h"
#include "engine/ImageMod.h"

namespace adjcases {

// Gives write access to a variable by its position, counted from 0 in the order classTable() lists
// the names. The index is not checked, so it has to be below variables.numThings.
inline ImageModVariable& var(ImageMod& mod, int index) { return *mod.variables.theArray[index]; }

// Replaces the whole curve of the variable and leaves its value and colour alone.
inline void setCurve(ImageMod& mod, int index, const char* text) {
    var(mod, index).curve.assign(curveFromText(text));
}

// Components run from 0 to 255 in the settings below, and the alpha defaults to 255.
inline void setColor(ImageMod& mod, int index, float r, float g, float b, float a = 255.0f) {
    var(mod, index).color = makeColor(r, g, b, a);
}

// Pairs one adjustment type with two functions that change a mod in place. The positions written
// into them fit only the class named by typeName, so they must be run on a mod of that type.
// Running neutral after typical cancels the strength while leaving, for example, a curve set by
// typical in place.
struct Case {
    const char* typeName;
    // Makes the mod act on a picture at a typical strength.
    std::function<void(ImageMod&)> typical;
    // Sets its strength to the neutral value (other variables stay as they are).
    std::function<void(ImageMod&)> neutral;
};

inline void setValue(ImageMod& mod, int index, float value) { var(mod, index).value = value; }

// Built on the first call and kept for the rest of the program, so references into it stay valid.
// The entries match, in the same order, the rows of classTable() marked toneAndColour; a new tone
// or colour adjustment needs an entry in both. Variables that a typical setting does not mention
// keep the value the mod came with, such as the Amount of "Tone Curve".
inline const std::vector<Case>& cases() {
    static const std::vector<Case> list = {
        {"Exposure", [](ImageMod& m) { setValue(m, 0, 1.4f); }, [](ImageMod& m) { setValue(m, 0, 1.0f); }},
        {"Contrast", [](ImageMod& m) { setValue(m, 0, 1.3f); setValue(m, 1, 100.0f); },
         [](ImageMod& m) { setValue(m, 0, 1.0f); }},
        {"Saturation", [](ImageMod& m) { setValue(m, 0, 1.4f); }, [](ImageMod& m) { setValue(m, 0, 1.0f); }},
        {"Tone Curve",
         [](ImageMod& m) { setCurve(m, 1, "0 0 0.25 0.15 0.75 0.85 1 1"); },
         [](ImageMod& m) { setValue(m, 0, 0.0f); }},
        {"Luminance Contrast", [](ImageMod& m) { setValue(m, 0, 1.3f); setValue(m, 1, 100.0f); },
         [](ImageMod& m) { setValue(m, 0, 1.0f); }},
        {"Shadows", [](ImageMod& m) { setValue(m, 0, 1.5f); }, [](ImageMod& m) { setValue(m, 0, 1.0f); }},
        {"Highlights", [](ImageMod& m) { setValue(m, 0, 0.6f); }, [](ImageMod& m) { setValue(m, 0, 1.0f); }},
        {"Brightness", [](ImageMod& m) { setValue(m, 0, 1.2f); }, [](ImageMod& m) { setValue(m, 0, 1.0f); }},
        {"Colorize Temperature", [](ImageMod& m) { setValue(m, 0, 0.4f); },
         [](ImageMod& m) { setValue(m, 0, 0.0f); }},
        {"Colorize Basic", [](ImageMod& m) { setValue(m, 1, 0.5f); },
         [](ImageMod& m) { setValue(m, 1, 0.0f); }},
        {"Colorize Curve", [](ImageMod& m) { setValue(m, 2, 1.0f); },
         [](ImageMod& m) { setValue(m, 2, 0.0f); }},
        {"RGB Curves",
         [](ImageMod& m) {
             // Positions 0 and 2 are Red and Blue. One curve is lifted and the other lowered at
             // the middle, 0.5 going to 0.6 and to 0.4, so a mix-up of channels would show. The
             // neutral setting leaves both curves and sets Amount, position 4, to 0.
             setCurve(m, 0, "0 0 0.5 0.6 1 1");
             setCurve(m, 2, "0 0 0.5 0.4 1 1");
         },
         [](ImageMod& m) { setValue(m, 4, 0.0f); }},
        {"Saturation Curve", [](ImageMod& m) { setValue(m, 0, 1.0f); },
         [](ImageMod& m) { setValue(m, 0, 0.0f); }},
        {"Hue Shift", [](ImageMod& m) { setValue(m, 0, 1.0f); }, [](ImageMod& m) { setValue(m, 0, 0.0f); }},
        {"Hue Brightness", [](ImageMod& m) { setValue(m, 0, 1.0f); },
         [](ImageMod& m) { setValue(m, 0, 0.0f); }},
        {"Split Tone", [](ImageMod& m) { setValue(m, 0, 0.5f); }, [](ImageMod& m) { setValue(m, 0, 0.0f); }},
        {"Color Balance",
         [](ImageMod& m) { setValue(m, 1, 30.0f); setValue(m, 2, -20.0f); setValue(m, 3, 10.0f); },
         [](ImageMod& m) { setValue(m, 0, 0.0f); }},
        {"Selective Saturation", [](ImageMod& m) { setValue(m, 2, 0.3f); },
         [](ImageMod& m) { setValue(m, 2, 1.0f); }},
        {"Color Correction",
         [](ImageMod& m) {
             // Three different tints for Shadows, Midtones and Highlights, so that exchanging two
             // of the ranges changes the result. Amount, position 0, is not touched here and is
             // set to 0 by the neutral setting.
             setColor(m, 1, 195.96164f, 218.00476f, 244.14894f);
             setColor(m, 2, 240.15872f, 208.20779f, 199.07895f);
             setColor(m, 3, 239.65714f, 240.15872f, 208.55891f);
         },
         [](ImageMod& m) { setValue(m, 0, 0.0f); }},
        {"White Balance",
         [](ImageMod& m) { setValue(m, 0, 0.3f); setColor(m, 1, 250.0f, 230.0f, 200.0f); },
         [](ImageMod& m) { setValue(m, 0, 0.0f); }},
        {"Gamma", [](ImageMod& m) { setValue(m, 0, 1.3f); }, [](ImageMod& m) { setValue(m, 0, 1.0f); }},
        {"Multi Tool",
         [](ImageMod& m) { setValue(m, 0, 60.0f); setValue(m, 1, 55.0f); setValue(m, 2, 65.0f); },
         [](ImageMod& m) { setValue(m, 0, 50.0f); setValue(m, 1, 50.0f); setValue(m, 2, 50.0f); }},
        {"RGB Curve",
         [](ImageMod& m) { setValue(m, 0, 0.8f); setCurve(m, 1, "0 0 0.25 0.15 0.75 0.85 1 1"); },
         [](ImageMod& m) { setValue(m, 0, 0.0f); }},
        {"Curves",
         [](ImageMod& m) { setValue(m, 0, 0.8f); setCurve(m, 1, "0 0 0.25 0.15 0.75 0.85 1 1"); },
         [](ImageMod& m) { setValue(m, 0, 0.0f); }},
        {"Tint", [](ImageMod& m) { setValue(m, 0, 0.3f); }, [](ImageMod& m) { setValue(m, 0, 0.0f); }},
        {"Colorize", [](ImageMod& m) { setValue(m, 0, 0.3f); }, [](ImageMod& m) { setValue(m, 0, 0.0f); }},
        {"Color Filter", [](ImageMod& m) { setValue(m, 0, 0.5f); },
         [](ImageMod& m) { setValue(m, 0, 0.0f); }},
        {"Dye", [](ImageMod& m) { setValue(m, 0, 0.5f); }, [](ImageMod& m) { setValue(m, 0, 0.0f); }},
        {"RGB Swap",
         [](ImageMod& m) {
             // Red and Green are given a little of each other and Blue a little green, so the
             // channels mix without being fully exchanged.
             setColor(m, 0, 255.0f, 61.965008f, 0.0f);
             setColor(m, 1, 22.949917f, 255.0f, 0.0f);
             setColor(m, 2, 0.0f, 13.770218f, 255.0f);
         },
         [](ImageMod& m) {
             // This class has no Amount variable to set to 0. Its neutral state is each channel
             // standing for itself, pure red, green and blue, so all three colours have to be
             // reset.
             setColor(m, 0, 255.0f, 0.0f, 0.0f);
             setColor(m, 1, 0.0f, 255.0f, 0.0f);
             setColor(m, 2, 0.0f, 0.0f, 255.0f);
         }},
        {"Contrast Saturation", [](ImageMod& m) { setValue(m, 0, 1.3f); },
         [](ImageMod& m) { setValue(m, 0, 1.0f); }},
    };
    return list;
}

// One row per adjustment class, in catalogue order: the type and display names, the version
// newInstance() gives from the prototype, the position in the adjustment list (counted from 1),
// the variables' names in order (joined by ", ") and whether the class is one of the tone and
// colour adjustments of cases() (the others are the neighbourhood, position and output ones).
struct ClassRow {
    // Unique within the table, unlike the display name: "Exposure" is shown for both "Exposure"
    // and "Gamma", and "Contrast" for both "Contrast" and "Contrast Saturation". Look rows up by
    // this one.
    const char* type;
    const char* display;
    int version;
    int position;
    // A name's place in this text, counted from 0, is the index that var() takes. In "Color,
    // Amount, Color Method" the Amount is 1, which is why the "Colorize Basic" case sets position
    // 1 and not 0.
    const char* variables;
    bool toneAndColour;
};

// The position column equals the row's index plus 1, from 1 to 41 without gaps. A class inserted
// in the middle therefore moves the positions of all rows after it. Like cases(), the table is
// built once and returned by reference.
inline const std::vector<ClassRow>& classTable() {
    static const std::vector<ClassRow> rows = {
        {"Crop/Straighten", "Crop/Straighten", 1, 1, "Straighten, cp0, cp1, cp2, cp3, Aspect, Apply, Cancel",
         false},
        {"Exposure", "Exposure", 1, 2, "Amount, Method", true},
        {"Contrast", "Contrast", 1, 3, "Amount, Center", true},
        {"Saturation", "Saturation", 2, 4, "Amount", true},
        {"Tone Curve", "Tone Curve", 1, 5, "Amount, Curve, Method", true},
        {"Luminance Contrast", "Luminance Contrast", 1, 6, "Amount, Center", true},
        {"Shadows", "Shadows", 2, 7, "Amount", true},
        {"Highlights", "Highlights", 2, 8, "Amount", true},
        {"Dynamics", "Dynamics", 1, 9, "Amount, Radius, Method", false},
        {"Brightness", "Brightness", 1, 10, "Amount", true},
        {"Colorize Temperature", "Temperature", 2, 11, "Amount, Color Method", true},
        {"Colorize Basic", "Coloring", 1, 12, "Color, Amount, Color Method", true},
        {"Colorize Curve", "Coloring Curve", 2, 13, "Luminance Region, Color, Amount, Color Method", true},
        {"RGB Curves", "R,G,B Curves", 1, 14, "Red, Green, Blue, RGB, Amount", true},
        {"Saturation Curve", "Hue Saturation", 2, 15, "Amount, Hue Region", true},
        {"Hue Shift", "Hue Shift", 1, 16, "Amount, Hue Region", true},
        {"Hue Brightness", "Hue Brightness", 1, 17, "Amount, Hue Region", true},
        {"Split Tone", "Split Tone", 1, 18, "Amount, Dark Color, Light Color", true},
        {"Color Balance", "Color Balance", 1, 19, "Amount, Red, Green, Blue", true},
        {"Vignette", "Vignette", 1, 20, "Amount, Sharpness, Radius", false},
        {"Lightleak", "Lightleak", 1, 21, "Amount, Variation", false},
        {"Noise", "Grain", 4, 22, "Amount, Scale, Offset", false},
        {"Sharpen", "Sharpen", 1, 23, "Amount", false},
        {"Blur", "Blur", 1, 24, "Amount, Mix, Blur Method", false},
        {"Radial Blur", "Circular Blur", 1, 25, "Amount, Falloff, Radius, Blur Method", false},
        {"Watermark", "Watermark", 1, 26, "File, Anchor, Offset, Scale, Opacity", false},
        {"Output Size", "Constrain Size", 1, 27, "Width, Height, Maximum Side, Quality", false},
        {"Selective Saturation", "Selective Saturation", 1, 28, "Color, Tolerance, Saturation", true},
        {"Color Correction", "Color Correction", 1, 29, "Amount, Shadows, Midtones, Highlights", true},
        {"White Balance", "White Balance", 1, 30, "Amount, Color", true},
        {"Gamma", "Exposure", 2, 31, "Amount", true},
        {"Multi Tool", "Multi Tool", 2, 32, "Exposure, Contrast, Saturation", true},
        {"RGB Curve", "RGB Curve", 1, 33, "Amount, Curve", true},
        {"Curves", "Luminance Curve", 1, 34, "Amount, Curve", true},
        {"Tint", "Tint", 1, 35, "Amount, Color", true},
        {"Colorize", "Colorize", 1, 36, "Amount, Color", true},
        {"Color Filter", "Color Filter", 1, 37, "Amount, Color", true},
        {"Dye", "Dye", 2, 38, "Amount, Color", true},
        {"RGB Swap", "RGB Swap", 1, 39, "Red, Green, Blue", true},
        {"Discolor", "Discolor", 1, 40, "Amount, Offset, Color, Scale, Stretch", false},
        {"Contrast Saturation", "Contrast", 1, 41, "Amount, Center", true},
    };
    return rows;
}

// The catalogue prototype of a type name (the first one), or null.
inline const ImageMod* prototype(const char* typeName) {
    // A linear search over the catalogue's own objects. The result is not a copy and must not be
    // deleted; being const, it is to be turned into an editable mod through newInstance().
    const GrowArray<ImageMod*>& all = allModPrototypes();
    for (int i = 0; i < all.numThings; i++)
        if (all.theArray[i]->typeName.equals(GrowString(typeName))) return all.theArray[i];
    return nullptr;
}

// A picture-like test tile: smooth colour gradients with every byte value somewhere, plus
// greys, pure primaries, black and white.
inline void fillTestTile(FlexImage<float>& image, int width, int height, int channels = 3) {
    // Sets the size before any pixel is written. The loops below store three colour values for
    // each pixel, so channels has to be at least 3.
    image.resize(width, height, channels);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            float* p = image.data + (static_cast<size_t>(y) * width + x) * channels;
            int i = y * width + x;
            // An integer ramp from 0 at the left edge to 255 at the right: with width 11, x = 5
            // gives 1275 / 10 = 127. A width of 1 divides by 1 instead of 0 and gives 0. The next
            // line does the same from top to bottom.
            p[0] = static_cast<float>((x * 255) / (width > 1 ? width - 1 : 1));
            p[1] = static_cast<float>((y * 255) / (height > 1 ? height - 1 : 1));
            // 37 is odd and so shares no factor with 256: any 256 pixels in a row run through
            // every byte value once, in scattered order, before the grey columns below replace
            // some of them. Pixel 7 gets 259 % 256 = 3.
            p[2] = static_cast<float>((i * 37) % 256);
            // Columns 3, 10, 17 and so on copy the red ramp into green and blue, which gives greys
            // from dark to light across the tile.
            if (x % 7 == 3) p[1] = p[2] = p[0];  // greys
            if (channels > 3) p[3] = static_cast<float>((i * 11) % 256);
        }
    }
    // These colours are written last, over the gradients, so they are present whatever the size of
    // the tile, as far as it has room for them.
    const float special[][3] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 255, 0},
                                {0, 0, 255}, {128, 128, 128}, {255, 255, 0}, {0, 255, 255}};
    int n = width * height;
    // Counts pixels in storage order, so a tile narrower than eight continues on the next row: at
    // width 3, the fourth colour lands at the start of row 1. Tiles of fewer than eight pixels
    // take only the first colours, and a fourth channel keeps its earlier value.
    for (int s = 0; s < 8 && s < n; s++)
        for (int c = 0; c < 3 && c < channels; c++) image.data[s * channels + c] = special[s][c];
}

}  // namespace adjcases
