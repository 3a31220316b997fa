// ImageModVariable: one user-visible parameter of an image modification (a slider value, a
// curve, a colour, a button, a choice or a file), and the colour value type ColorRGBA.
#pragma once

#include "engine/Curve.h"
#include "engine/GrowArray.h"
#include "engine/GrowString.h"

// A colour on the 0..255 scale of the image samples (alpha 255 = opaque).
struct ColorRGBA {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

// Kinds of variable (ImageModVariable::kind).
enum : int {
    kVariableFloat = 0,
    kVariableCurve = 1,
    kVariableColor = 2,
    kVariableButton = 3,
    kVariableChoice = 4,
    kVariableFile = 5,
};

// Subtypes: which control the interface uses (ImageModVariable::subtype).
enum : int {
    kSubtypeHidden = 0,          // no control of its own
    kSubtypeNumericEntry = 3,    // numeric entry
    kSubtypeActionButton = 4,    // action button
    kSubtypeCancelButton = 5,    // cancel button
    kSubtypeCurveEditor = 6,     // curve editor
    kSubtypeLuminanceCurve = 7,  // curve over luminance regions
    kSubtypeHueCurve = 8,        // curve over hue; its hueOffset is stored in style documents
    kSubtypeStandard = 10,       // the kind's standard control
};

class ImageModVariable final {
public:
    float value = 0.0f;    // value of a float variable
    int choiceIndex = 0;   // index into options of the chosen option
    Curve curve;           // value of a curve variable
    ColorRGBA color;       // value of a colour variable
    GrowArray<GrowString> options;  // option texts of a choice; allowed extensions of a file
    GrowString path;                // the file of a file variable
    float min = -1000000.0f;        // hard lower limit of value (when clampMin)
    float max = 1000000.0f;         // hard upper limit of value (when clampMax)
    float sliderMin = -1000000.0f;  // lower end of the slider range
    float sliderMax = 1000000.0f;   // upper end of the slider range
    bool clampMin = true;           // a style document's value is clamped to min
    bool clampMax = true;           // a style document's value is clamped to max
    bool showScaled = false;        // shown mapped onto displayMin..displayMax
    float displayMin = 0.0f;
    float displayMax = 0.0f;
    GrowString name;   // key in style documents and in code ("Amount", "Variation")
    GrowString label;  // text shown in the interface
    int kind = kVariableFloat;
    int subtype = kSubtypeStandard;
    bool visible = true;

    // Float form: kind 0, subtype 10, showScaled false.
    ImageModVariable(const GrowString& name, bool clampMin, bool clampMax, bool visible,
                     float value, float min, float max, float sliderMin, float sliderMax);
    // Name-only form: only the defaults; callers set the rest field by field.
    explicit ImageModVariable(const GrowString& name);
    // Curve form: a copy of the curve; kind 1, subtype 6, visible, slider range -1..1.
    ImageModVariable(const GrowString& name, const Curve& curve);
    // Colour form: the four components; kind 2, subtype 10, visible, slider range -1..1.
    ImageModVariable(const GrowString& name, const ColorRGBA& color);

    // A copy of every field (the same as assign).
    ImageModVariable(const ImageModVariable& other);
    ImageModVariable& operator=(const ImageModVariable& other);

    virtual int getKind() const;
    virtual int getSubtype() const;

    // Copies every field from the source.
    void assign(const ImageModVariable& source);
    // Names and labels byte for byte, then the value by this variable's kind: float value;
    // curve points and hue offset; the four colour components; choice options and index; a
    // file's path. Ranges, limits, flags, subtype and visibility take no part.
    bool equals(const ImageModVariable& other) const;
};

// Name and label compare by count and bytes: a string without storage and one holding only a NUL
// differ here (unlike GrowString::equals).
bool sameStringBytes(const GrowString& a, const GrowString& b);
