/*
 * Builds, copies and compares single parameters. One class holds the value fields of every kind,
 * and the kind field tells which of them counts. The constructors start from the name-only form
 * and fill in what their kind needs; copying takes all fields whatever the kind, while comparison
 * looks only at the names and the value that the kind selects.
 */
#include "engine/ImageModVariable.h"

#include <cstring>

bool sameStringBytes(const GrowString& a, const GrowString& b) {
    if (a.chars.numThings != b.chars.numThings) return false;
    // Two empty strings match here, before memcmp could be handed a null pointer.
    if (a.chars.numThings <= 0) return true;
    return std::memcmp(a.chars.theArray, b.chars.theArray,
                       static_cast<std::size_t>(a.chars.numThings)) == 0;
}

// The label starts as the name. Everything else keeps the defaults of the class, which describe a
// visible float variable.
ImageModVariable::ImageModVariable(const GrowString& name) : name(name), label(name) {}

ImageModVariable::ImageModVariable(const GrowString& name, bool clampMin, bool clampMax,
                                   bool visible, float value, float min, float max,
                                   float sliderMin, float sliderMax)
    : ImageModVariable(name) {
    this->clampMin = clampMin;
    this->clampMax = clampMax;
    this->visible = visible;
    // The value is stored as given, without being clamped to min and max, so the caller must pass
    // one that fits.
    this->value = value;
    this->min = min;
    this->max = max;
    this->sliderMin = sliderMin;
    this->sliderMax = sliderMax;
    kind = kVariableFloat;
    subtype = kSubtypeStandard;
    showScaled = false;
}

ImageModVariable::ImageModVariable(const GrowString& name, const Curve& curve)
    : ImageModVariable(name) {
    // Only the curve carries the value here; the float value stays 0 and the hard limits keep
    // their wide defaults.
    this->curve.assign(curve);
    kind = kVariableCurve;
    subtype = kSubtypeCurveEditor;
    visible = true;
    sliderMin = -1.0f;
    sliderMax = 1.0f;
}

ImageModVariable::ImageModVariable(const GrowString& name, const ColorRGBA& color)
    : ImageModVariable(name) {
    // As in the curve form, value, min and max are left at their defaults.
    this->color = color;
    kind = kVariableColor;
    subtype = kSubtypeStandard;
    visible = true;
    sliderMin = -1.0f;
    sliderMax = 1.0f;
}

ImageModVariable::ImageModVariable(const ImageModVariable& other) : name(other.name) {
    // Copy constructor and assignment both rely on assign, so a new field has to be added there;
    // otherwise copies would silently lack it, including the three that addVariable makes.
    assign(other);
}

ImageModVariable& ImageModVariable::operator=(const ImageModVariable& other) {
    assign(other);
    return *this;
}

int ImageModVariable::getKind() const { return kind; }

int ImageModVariable::getSubtype() const { return subtype; }

void ImageModVariable::assign(const ImageModVariable& source) {
    // Without this check, copying a variable onto itself would have the curve and options read
    // from the storage they are writing.
    if (this == &source) return;
    name = source.name;
    label = source.label;
    value = source.value;
    path = source.path;
    clampMin = source.clampMin;
    min = source.min;
    clampMax = source.clampMax;
    max = source.max;
    curve.assign(source.curve);
    copyStringArray(options, source.options);
    color = source.color;
    choiceIndex = source.choiceIndex;
    kind = source.kind;
    visible = source.visible;
    sliderMin = source.sliderMin;
    sliderMax = source.sliderMax;
    subtype = source.subtype;
    showScaled = source.showScaled;
    displayMin = source.displayMin;
    displayMax = source.displayMax;
}

bool ImageModVariable::equals(const ImageModVariable& other) const {
    if (!sameStringBytes(name, other.name)) return false;
    if (!sameStringBytes(label, other.label)) return false;
    switch (kind) {
    case kVariableFloat:
        // The comparison is exact, with no tolerance: 0.5 and 0.501 count as different, so even a
        // tiny slider move is seen as a change. A NaN never equals itself.
        return value == other.value;
    case kVariableCurve: {
        const GrowArray<CurvePoint>& a = curve.points;
        const GrowArray<CurvePoint>& b = other.curve.points;
        // Equal counts are needed before the loop, which uses one index for both arrays. Points
        // are compared in order, so the same points in another order differ.
        if (a.numThings != b.numThings) return false;
        for (int i = 0; i < a.numThings; i++)
            if (a.theArray[i].x != b.theArray[i].x || a.theArray[i].y != b.theArray[i].y)
                return false;
        return curve.hueOffset == other.curve.hueOffset;
    }
    case kVariableColor:
        return color.r == other.color.r && color.g == other.color.g &&
               color.b == other.color.b && color.a == other.color.a;
    case kVariableChoice:
        // The index alone is not enough, since index 1 in two different option lists can mean two
        // different choices.
        if (options.numThings != other.options.numThings) return false;
        for (int i = 0; i < options.numThings; i++)
            if (!sameStringBytes(options.theArray[i], other.options.theArray[i])) return false;
        return choiceIndex == other.choiceIndex;
    case kVariableFile:
        // The file is part of the value: a different file gives a different picture.
        return path.equals(other.path);
    // A button holds no value, so matching name and label are enough.
    default:
        return true;
    }
}
