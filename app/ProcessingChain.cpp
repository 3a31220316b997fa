// Selection of the current style and border, and the chain of mods the renderers apply: the free
// functions of ProcessingChain.h over plain data, then the world manager's members over them.
#include <cstring>

#include "app/FilterPreviewPage.h"
#include "app/MainInterfacePage.h"
#include "app/PVWorldManager.h"
#include "app/ProcessingChain.h"
#include "engine/ImageModCompound.h"
#include "services/UserDefaults.h"
#include "styles/borders/ImageModBorder.h"

namespace {

// The static is built on the first call and then shared, so the variable lookups below do not
// construct a new name each time.
const GrowString& amountName() {
    static const GrowString name("Amount");
    return name;
}

// Compares addresses, so two separate mods with equal settings count as different entries.
bool holds(const GrowArray<ImageMod*>& list, const ImageMod* mod) {
    for (int i = 0; i < list.numThings; i++)
        if (list.theArray[i] == mod) return true;
    return false;
}

// Copies the three pointers as they are now. The functions over plain data see this snapshot, so a
// later setBorder needs a new one.
BorderChoice borderChoiceOf(const PVWorldManager& w) {
    BorderChoice choice;
    choice.chosen = w.currentBorder;
    choice.styleBorder = w.styleBorderChoice;
    choice.noBorder = w.noBorderChoice;
    return choice;
}

}  // namespace

// --- Over plain data. ---

ImageModBorder* effectiveBorderOf(ImageMod* style, const BorderChoice& borders) {
    // Tested first, so a choice whose three pointers are all null gives no border instead of
    // asking the style for one.
    if (borders.chosen == borders.noBorder) return nullptr;
    if (borders.chosen == borders.styleBorder) {
        if (style == nullptr) return nullptr;
        // The cast is unchecked: findBorder has to return a border mod or null.
        return static_cast<ImageModBorder*>(style->findBorder());
    }
    return borders.chosen;
}

void buildProcessingChainOf(ImageMod* style, const BorderChoice& borders, bool withBorder,
                            GrowArray<ImageMod*>& out) {
    // Only the count is reset. The array holds borrowed pointers, so no mod is deleted here.
    out.numThings = 0;
    if (style == nullptr) return;

    // A whole-strength compound contributes its sub-mods; anything else is applied as one mod.
    ImageModCompound* compound =
        style->getModKind() == kModCompound ? dynamic_cast<ImageModCompound*>(style) : nullptr;
    ImageModVariable* amount = compound ? compound->findVariable(amountName()) : nullptr;
    // Below full strength, say at 0.5, the compound has to stay one mod, because its Amount blends
    // the result of all its sub-mods together. Splitting it then would apply each of them without
    // that blend.
    if (compound && amount && amount->value == 1.0f) {
        for (int i = 0; i < compound->subMods.numThings; i++)
            if (!holds(out, compound->subMods.theArray[i])) out.push(compound->subMods.theArray[i]);
    } else {
        out.push(style);
    }

    // Top-level borders are taken out; the chosen border (or the style's last one) goes last.
    ImageMod* lastTakenBorder = nullptr;
    // Compacts the list in place: kept never passes i, so no unread entry is overwritten. For
    // example A, border1, B, border2 becomes A, B with kept at 2, and border2 is remembered as the
    // last border.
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

    // Borders have been removed by now in either case, so a chain built without a border, as for
    // the tiny preview, has no top-level border at all.
    if (!withBorder) return;
    // A compound kept as one mod had no border taken out, so nothing is added here and its own
    // border is applied inside it.
    if (borders.chosen == borders.styleBorder) {
        if (lastTakenBorder) out.push(lastTakenBorder);
    } else if (borders.chosen != borders.noBorder && borders.chosen != nullptr) {
        out.push(borders.chosen);
    }
}

void amountSubModsOf(ImageMod* style, GrowArray<ImageMod*>& out) {
    out.numThings = 0;
    if (style == nullptr) return;
    if (style->getModKind() == kModCompound) {
        if (ImageModCompound* compound = dynamic_cast<ImageModCompound*>(style))
            for (int i = 0; i < compound->subMods.numThings; i++)
                if (compound->subMods.theArray[i]->findVariable(amountName()))
                    out.push(compound->subMods.theArray[i]);
    }
    // The fallback does not check that style has an Amount itself, so a caller gets at least one
    // target for a non-null style.
    if (out.numThings == 0) out.push(style);
}

int cycledStyleIndex(const GrowArray<ImageMod*>& styles, const ImageMod* current, int direction) {
    int n = styles.numThings;
    if (n == 0) return -1;
    // A missing current style stays at -1 and is counted as 0 below. With 5 styles, direction 1
    // from position 4 gives (1 + 5 + 4) % 5 = 0, and direction -1 from position 0 gives (-1 + 5 +
    // 0) % 5 = 4.
    int position = -1;
    for (int i = 0; i < n; i++)
        if (styles.theArray[i] == current) {
            position = i;
            break;
        }
    // Any direction wraps around the list (the arithmetic stays non-negative).
    return (int)(((long)direction % n + n + (position > 0 ? position : 0)) % n);
}

ImageMod* findStyleNamed(const GrowArray<ImageMod*>& styles, const GrowString& name) {
    for (int i = 0; i < styles.numThings; i++)
        if (styles.theArray[i]->typeName.equals(name)) return styles.theArray[i];
    return nullptr;
}

// --- The world manager's selection. ---

ImageModBorder* PVWorldManager::effectiveBorder() {
    return effectiveBorderOf(currentStyle, borderChoiceOf(*this));
}

// The entries are the live mods, not copies. A threaded renderer must be given clones, as the
// page's preview code does.
void PVWorldManager::buildProcessingChain(GrowArray<ImageMod*>& out, bool withBorder) {
    buildProcessingChainOf(currentStyle, borderChoiceOf(*this), withBorder, out);
}

// Only records and stores the choice; refreshMainPage is what lays the picture out again for a
// different border.
void PVWorldManager::setBorder(ImageModBorder* border) {
    currentBorder = border;
    // The display name is unique in the border list (type names are not).
    setUserDefaultString("LastBorderName", border ? border->displayName : GrowString());
}

void PVWorldManager::setStyle(ImageMod* style) {
    // Choosing the current style again keeps its slider changes, since the restore below is
    // skipped.
    if (style == currentStyle) return;
    if (currentStyle) currentStyle->restoreVariables();
    if (style) style->restoreVariables();
    // Must be set before amountSubMods, which reads currentStyle to find the slider's targets. The
    // first target becomes the one the slider drives.
    currentStyle = style;
    GrowArray<ImageMod*> targets;
    amountSubMods(targets);
    sliderTarget = targets.numThings > 0 ? targets.theArray[0] : nullptr;
    setUserDefaultString("LastFilterName", style ? style->typeName : GrowString());
}

void PVWorldManager::amountSubMods(GrowArray<ImageMod*>& out) { amountSubModsOf(currentStyle, out); }

void PVWorldManager::cycleStyle(int direction) {
    int index = cycledStyleIndex(styles, currentStyle, direction);
    if (index < 0) return;
    // Kept because setStyle overwrites currentStyle. In a list of one style, next equals previous
    // and the chooser is not asked to requeue it, but the transition is still set.
    ImageMod* previous = currentStyle;
    ImageMod* next = styles.theArray[index];
    setStyle(next);
    if (next != previous) markStyleSelected(next);
    transitionState = direction >= 1 ? kTransitionNextStyle : kTransitionPreviousStyle;
}

void PVWorldManager::refreshMainPage() {
    if (mainInterfacePage == nullptr) return;
    ImageModBorder* border = effectiveBorder();
    // The laid-out picture depends on the border's geometry, so a changed border needs it rebuilt
    // before requestPreview renders from it. With the same border only the mods are rendered
    // again.
    if (border != mainInterfacePage->lastBorder) mainInterfacePage->refreshFromMaster();
    mainInterfacePage->lastBorder = border;
    mainInterfacePage->requestPreview();
    mainInterfacePage->syncSliderToTarget();
    mainInterfacePage->layout();
}

void PVWorldManager::markStyleSelected(ImageMod* style) {
    if (filterPreviewPage) filterPreviewPage->requeueMod(style);
}

ImageMod* PVWorldManager::findStyle(const GrowString& name) const { return findStyleNamed(styles, name); }
