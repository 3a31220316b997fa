// Selection of the current style and border, and the chain of mods the renderers apply.
#include <cstring>

#include "app/FilterPreviewPage.h"
#include "app/MainInterfacePage.h"
#include "app/PVWorldManager.h"
#include "engine/ImageModCompound.h"
#include "services/UserDefaults.h"
#include "styles/borders/ImageModBorder.h"

namespace {

const GrowString& amountName() {
    static const GrowString name("Amount");
    return name;
}

bool holds(const GrowArray<ImageMod*>& list, const ImageMod* mod) {
    for (int i = 0; i < list.numThings; i++)
        if (list.theArray[i] == mod) return true;
    return false;
}

}  // namespace

ImageModBorder* PVWorldManager::effectiveBorder() {
    if (currentBorder == noBorderChoice) return nullptr;
    if (currentBorder == styleBorderChoice) {
        if (currentStyle == nullptr) return nullptr;
        return static_cast<ImageModBorder*>(currentStyle->findBorder());
    }
    return currentBorder;
}

void PVWorldManager::buildProcessingChain(GrowArray<ImageMod*>& out, bool withBorder) {
    out.numThings = 0;
    if (currentStyle == nullptr) return;

    // A whole-strength compound contributes its sub-mods; anything else is applied as one mod.
    ImageModCompound* compound =
        currentStyle->getModKind() == kModCompound ? dynamic_cast<ImageModCompound*>(currentStyle) : nullptr;
    ImageModVariable* amount = compound ? compound->findVariable(amountName()) : nullptr;
    if (compound && amount && amount->value == 1.0f) {
        for (int i = 0; i < compound->subMods.numThings; i++)
            if (!holds(out, compound->subMods.theArray[i])) out.push(compound->subMods.theArray[i]);
    } else {
        out.push(currentStyle);
    }

    // Top-level borders are taken out; the chosen border (or the style's last one) goes last.
    ImageMod* lastTakenBorder = nullptr;
    int kept = 0;
    for (int i = 0; i < out.numThings; i++) {
        ImageMod* mod = out.theArray[i];
        if (mod->getModKind() == kModBorder) {
            lastTakenBorder = mod;
            continue;
        }
        out.theArray[kept++] = mod;
    }
    out.numThings = kept;

    if (!withBorder) return;
    if (currentBorder == styleBorderChoice) {
        if (lastTakenBorder) out.push(lastTakenBorder);
    } else if (currentBorder != noBorderChoice && currentBorder != nullptr) {
        out.push(currentBorder);
    }
}

void PVWorldManager::setBorder(ImageModBorder* border) {
    currentBorder = border;
    // The display name is unique in the border list (type names are not).
    setUserDefaultString("LastBorderName", border ? border->displayName : GrowString());
}

void PVWorldManager::setStyle(ImageMod* style) {
    if (style == currentStyle) return;
    if (currentStyle) currentStyle->restoreVariables();
    if (style) style->restoreVariables();
    currentStyle = style;
    GrowArray<ImageMod*> targets;
    amountSubMods(targets);
    sliderTarget = targets.numThings > 0 ? targets.theArray[0] : nullptr;
    setUserDefaultString("LastFilterName", style ? style->typeName : GrowString());
}

void PVWorldManager::amountSubMods(GrowArray<ImageMod*>& out) {
    out.numThings = 0;
    if (currentStyle == nullptr) return;
    if (currentStyle->getModKind() == kModCompound) {
        if (ImageModCompound* compound = dynamic_cast<ImageModCompound*>(currentStyle))
            for (int i = 0; i < compound->subMods.numThings; i++)
                if (compound->subMods.theArray[i]->findVariable(amountName()))
                    out.push(compound->subMods.theArray[i]);
    }
    if (out.numThings == 0) out.push(currentStyle);
}

void PVWorldManager::cycleStyle(int direction) {
    int n = styles.numThings;
    if (n == 0) return;
    int position = -1;
    for (int i = 0; i < n; i++)
        if (styles.theArray[i] == currentStyle) {
            position = i;
            break;
        }
    // Any direction wraps around the list (the arithmetic stays non-negative).
    long index = ((long)direction % n + n + (position > 0 ? position : 0)) % n;
    ImageMod* previous = currentStyle;
    ImageMod* next = styles.theArray[index];
    setStyle(next);
    if (next != previous) markStyleSelected(next);
    transitionState = direction >= 1 ? kTransitionNextStyle : kTransitionPreviousStyle;
}

void PVWorldManager::refreshMainPage() {
    if (mainInterfacePage == nullptr) return;
    ImageModBorder* border = effectiveBorder();
    if (border != mainInterfacePage->lastBorder) mainInterfacePage->refreshFromMaster();
    mainInterfacePage->lastBorder = border;
    mainInterfacePage->requestPreview();
    mainInterfacePage->syncSliderToTarget();
    mainInterfacePage->layout();
}

void PVWorldManager::markStyleSelected(ImageMod* style) {
    if (filterPreviewPage) filterPreviewPage->requeueMod(style);
}

ImageMod* PVWorldManager::findStyle(const GrowString& name) const {
    for (int i = 0; i < styles.numThings; i++)
        if (styles.theArray[i]->typeName.equals(name)) return styles.theArray[i];
    return nullptr;
}
