/*
 * Runs a list of child mods one after another on a single float image and then mixes the outcome
 * with a saved copy of the input. Most other methods walk the same child list and combine what
 * each child answers, so a nested compound is handled by the recursion of the virtual calls. Where
 * the base class keeps state of its own, its version runs after the children. Cloning needs
 * newInstance before copyFrom, because only newInstance creates children; copyFrom merely fills
 * those already there.
 */
#include "engine/ImageModCompound.h"

#include <climits>

ImageModCompound::ImageModCompound(const GrowString& type) : ImageMod(type, "") {
    // The value starts at 1, so a new compound shows its children's full effect.
    ImageModVariable amount("Amount", true, true, true, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    ImageModVariable* current = addVariable(amount);
    // addVariable returns the copy in the current list, so the display range set here is absent
    // from the preview and stored copies. With it, 0.25 reads as 25.
    current->showScaled = true;
    current->displayMin = 0.0f;
    current->displayMax = 100.0f;
}

ImageModCompound::~ImageModCompound() { deleteModList(subMods); }

void ImageModCompound::copyFrom(const ImageMod& other) {
    if (this == &other) return;
    if (other.getModKind() != kModCompound) return;
    const ImageModCompound* source = dynamic_cast<const ImageModCompound*>(&other);
    if (source != nullptr) {
        // Taking the smaller count keeps both lists in range. After newInstance the counts match,
        // so every child is copied.
        int n = subMods.numThings < source->subMods.numThings ? subMods.numThings
                                                              : source->subMods.numThings;
        for (int i = 0; i < n; i++) subMods.theArray[i]->copyFrom(*source->subMods.theArray[i]);
    }
    ImageMod::copyFrom(other);
}

ImageModVariable* ImageModCompound::getAmountVariable() { return getFirstVariable(); }

int ImageModCompound::getTileMargin(int width, int height, float pixelScale) const {
    long long total = 0;
    for (int i = 0; i < subMods.numThings; i++) {
        int margin = subMods.theArray[i]->getTileMargin(width, height, pixelScale);
        // A negative margin counts as 0 and cannot shrink the sum. The 64-bit total lets two
        // margins of 2000000000 reach 4000000000 without overflow, and the result is then held at
        // INT_MAX.
        if (margin > 0) total += margin;
        if (total >= INT_MAX) return INT_MAX;
    }
    return static_cast<int>(total);
}

int ImageModCompound::getModKind() const { return kModCompound; }

ImageMod* ImageModCompound::newInstance() const {
    ImageModCompound* copy = new ImageModCompound("Compound Filter");
    for (int i = 0; i < subMods.numThings; i++) copy->addSubMod(cloneMod(*subMods.theArray[i]));
    // The constructor's name is only a placeholder. The empty display name makes setNames reuse
    // the type name; a different display name arrives with the later copyFrom.
    copy->setNames(typeName, "");
    copy->sourcePath = sourcePath;
    return copy;
}

void ImageModCompound::apply(FlexImage<float>* image, const TileContext* context) {
    if (image == nullptr) return;
    const float a = variables.numThings > 0 ? variables.theArray[0]->value : 1.0f;
    // At amount 0 the blend would give back the input, so neither the copy nor the children are
    // needed.
    if (a == 0.0f) return;

    FlexImage<float> before;
    before.channels = 3;
    // The children overwrite the image in place, so the input must be saved before the first one
    // runs.
    copyImage(before, *image, true);

    // The children see the whole tile as needed: what the compound's needed part asks of each
    // one depends on the margins of the children after it.
    TileContext childContext;
    // A null context is passed on as null, since it tells the children that the image is the whole
    // picture.
    const TileContext* forChildren = context;
    if (context != nullptr) {
        childContext = *context;
        childContext.neededX0 = childContext.neededY0 = childContext.neededX1 = childContext.neededY1 = 0;
        forChildren = &childContext;
    }
    for (int i = 0; i < subMods.numThings; i++) {
        ImageMod* child = subMods.theArray[i];
        if (child->enabled) child->apply(image, forChildren);
    }

    if (image->data == nullptr || before.data == nullptr) return;
    // A child may have resized the image; blend only what both buffers hold.
    std::size_t n = image->sampleCount();
    // On a size mismatch the children's result stays unblended, at full strength.
    if (before.sampleCount() != n) return;
    const float keep = 1.0f - a;
    float* out = image->data;
    const float* old = before.data;
    // With a = 0.25, an old sample of 100 and a new one of 200 give 0.75 * 100 + 0.25 * 200 = 125.
    for (std::size_t k = 0; k < n; k++) out[k] = keep * old[k] + a * out[k];
}

GrowArray<ImageModVariable*> ImageModCompound::getVariationVariables() {
    GrowArray<ImageModVariable*> all;
    for (int i = 0; i < subMods.numThings; i++) {
        GrowArray<ImageModVariable*> childList = subMods.theArray[i]->getVariationVariables();
        // These pointers still belong to the children, so they must not be used after the compound
        // is deleted.
        for (int j = 0; j < childList.numThings; j++) all.push(childList.theArray[j]);
    }
    return all;
}

ImageMod* ImageModCompound::findBorder() {
    // Searching from the end makes the border applied last win. The enabled flag is not consulted.
    for (int i = subMods.numThings - 1; i >= 0; i--) {
        ImageMod* child = subMods.theArray[i];
        if (child->getModKind() == kModBorder) return child;
        if (ImageMod* inner = child->findBorder()) return inner;
    }
    return nullptr;
}

GrowString ImageModCompound::getSourcePath() const { return sourcePath; }

// The renderer uses this to decide how many leading mods are unchanged and may keep their cached
// stage, so a difference missed here would show an outdated picture.
bool ImageModCompound::equals(const ImageMod& other) const {
    if (other.getModKind() != kModCompound) return false;
    const ImageModCompound* source = dynamic_cast<const ImageModCompound*>(&other);
    if (source == nullptr) return false;
    // A child more or fewer changes the picture: the counts take part.
    if (subMods.numThings != source->subMods.numThings) return false;
    for (int i = 0; i < subMods.numThings; i++)
        if (!subMods.theArray[i]->equals(*source->subMods.theArray[i])) return false;
    return ImageMod::equals(other);
}

void ImageModCompound::restoreVariables() {
    for (int i = 0; i < subMods.numThings; i++) subMods.theArray[i]->restoreVariables();
    ImageMod::restoreVariables();
}

void ImageModCompound::storeVariables() {
    // The snapshot covers the whole tree, so that restoreVariables brings children and amount back
    // to the same moment.
    for (int i = 0; i < subMods.numThings; i++) subMods.theArray[i]->storeVariables();
    ImageMod::storeVariables();
}

void ImageModCompound::addSubMod(ImageMod* mod) {
    // A null is ignored. The mod must be allocated with new and added only once, because the
    // destructor deletes every entry.
    if (mod != nullptr) subMods.push(mod);
}
