/*
 * Implements the common part of an image modification, with neutral answers for geometry, tile
 * margin and pixel work. A mod owns three lists of variables that addVariable fills in step: the
 * live ones, a preview set and a stored set. storeVariables takes a snapshot of the live list, and
 * restoreVariables writes it back index by index. cloneMod makes a new instance and lets copyFrom
 * fill it.
 */
#include "engine/ImageMod.h"

namespace {

const GrowString& amountName() {
    static const GrowString name("Amount");
    return name;
}

// freeArray releases only the array of pointers, so the variables must be deleted first.
void deleteVariables(GrowArray<ImageModVariable*>& list) {
    for (int i = 0; i < list.numThings; i++) delete list.theArray[i];
    list.freeArray();
}

// Appends deep copies without clearing, so callers empty the destination first or end up with both
// sets.
void copyVariables(GrowArray<ImageModVariable*>& destination,
                   const GrowArray<ImageModVariable*>& source) {
    for (int i = 0; i < source.numThings; i++)
        destination.push(new ImageModVariable(*source.theArray[i]));
}

}  // namespace

ImageMod::ImageMod() = default;

ImageMod::ImageMod(const GrowString& type, const GrowString& display) { setNames(type, display); }

void ImageMod::copyFrom(const ImageMod& other) {
    // Without this test, clearVariables below would delete the very variables about to be copied.
    if (this == &other) return;
    typeName = other.typeName;
    displayName = other.displayName;
    description = other.description;
    clearVariables();
    copyVariables(variables, other.variables);
    copyVariables(previewVariables, other.previewVariables);
    copyVariables(storedVariables, other.storedVariables);
    enabled = other.enabled;
    version = other.version;
    copyStringArray(attrNames, other.attrNames);
    copyStringArray(attrValues, other.attrValues);
}

ImageMod::~ImageMod() { clearVariables(); }

ImageModVariable* ImageMod::getAmountVariable() { return findVariable(amountName()); }

int ImageMod::getStage() const { return kStageOrdinary; }

int ImageMod::getTileMargin(int width, int height, float pixelScale) const { return 0; }

int ImageMod::getModKind() const { return kModAdjustment; }

ImageMod* ImageMod::newInstance() const { return new ImageMod(typeName, displayName); }

int ImageMod::getGeometryKind() const { return kGeometryNone; }

bool ImageMod::isGeometry() const { return getGeometryKind() != kGeometryNone; }

void ImageMod::apply(FlexImage<float>* image, const TileContext* context) {}

ImageModVariable* ImageMod::getFirstVariable() {
    return variables.numThings > 0 ? variables.theArray[0] : nullptr;
}

void ImageMod::variablesChanged() {}

// Holds one pointer or none. The variables still belong to the mod, and destroying the returned
// array does not delete them.
GrowArray<ImageModVariable*> ImageMod::getVariationVariables() {
    GrowArray<ImageModVariable*> found;
    if (ImageModVariable* variation = findVariable(variationName)) found.push(variation);
    return found;
}

ImageMod* ImageMod::findBorder() { return nullptr; }

GrowString ImageMod::getSourcePath() const { return GrowString(); }

bool ImageMod::equals(const ImageMod& other) const {
    if (!sameStringBytes(typeName, other.typeName)) return false;
    // Equal counts make the indexed loop below valid. Variables are compared by position, so the
    // same set in another order is unequal; names for display, description and attributes are not
    // compared.
    if (variables.numThings != other.variables.numThings) return false;
    if (enabled != other.enabled) return false;
    for (int i = 0; i < variables.numThings; i++)
        if (!variables.theArray[i]->equals(*other.variables.theArray[i])) return false;
    return version == other.version;
}

void ImageMod::restoreVariables() {
    // Only indices present in both lists (the lists are kept of equal length).
    int n = variables.numThings < storedVariables.numThings ? variables.numThings
                                                            : storedVariables.numThings;
    // Assigns into the existing objects, so pointers handed out by addVariable or findVariable
    // stay valid. storeVariables, by contrast, replaces the stored objects.
    for (int i = 0; i < n; i++) variables.theArray[i]->assign(*storedVariables.theArray[i]);
}

void ImageMod::storeVariables() {
    deleteVariables(storedVariables);
    copyVariables(storedVariables, variables);
}

void ImageMod::setNames(const GrowString& type, const GrowString& display) {
    typeName = type;
    if (display.length() == 0)
        displayName = type;
    else
        displayName = display;
}

// Three separate objects go in at the same index, which restoreVariables relies on. The returned
// live one stays owned by the mod and dies with clearVariables.
ImageModVariable* ImageMod::addVariable(const ImageModVariable& variable) {
    ImageModVariable* current = new ImageModVariable(variable);
    variables.push(current);
    previewVariables.push(new ImageModVariable(variable));
    storedVariables.push(new ImageModVariable(variable));
    return current;
}

void ImageMod::clearVariables() {
    deleteVariables(variables);
    deleteVariables(previewVariables);
    deleteVariables(storedVariables);
}

// The first match wins when names repeat.
ImageModVariable* ImageMod::findVariable(const GrowString& name) const {
    for (int i = 0; i < variables.numThings; i++)
        if (variables.theArray[i]->name.equals(name)) return variables.theArray[i];
    return nullptr;
}

int ImageMod::findAttribute(const GrowString& name) const {
    for (int i = 0; i < attrNames.numThings; i++)
        if (attrNames.theArray[i].equals(name)) return i;
    return -1;
}

void deleteModList(GrowArray<ImageMod*>& list) {
    for (int i = 0; i < list.numThings; i++) delete list.theArray[i];
    list.freeArray();
}

// copyFrom clears the variables before copying, so those a new instance already has are not
// doubled. The caller owns the result.
ImageMod* cloneMod(const ImageMod& mod) {
    ImageMod* copy = mod.newInstance();
    copy->copyFrom(mod);
    return copy;
}
