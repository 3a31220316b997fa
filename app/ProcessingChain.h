// Building the chain of mods the renderers apply, choosing the border it is framed with, the
// slider's targets and the next style of a swipe: free functions over plain data (a style, the
// border choices, the style list), with no world manager and no GL. PVWorldManager's members of
// the same purpose (ProcessingChain.cpp) are thin calls of these with its current selection.
#pragma once

#include "engine/GrowArray.h"
#include "engine/GrowString.h"
#include "engine/ImageMod.h"

class ImageModBorder;

// The border choices a chain is framed by: the chosen entry of the border list and the list's
// two special entries, "Default Border" (the style's own border) and "No Border". Not owned.
struct BorderChoice {
    ImageModBorder* chosen = nullptr;
    ImageModBorder* styleBorder = nullptr;
    ImageModBorder* noBorder = nullptr;
};

// The border the picture is framed with: none for "No Border"; for "Default Border" the style's
// own (ImageMod::findBorder, none without a style); else the chosen border.
ImageModBorder* effectiveBorderOf(ImageMod* style, const BorderChoice& borders);

// Empties out, then fills it with the mods to render for style (nothing without one). A compound
// whose first "Amount" is exactly 1.0 contributes its sub-mods in order, each at most once
// (pointer identity); any other style is one mod, blended by its own Amount. The borders among
// the top-level entries are taken out (a nested compound keeps its own). With withBorder, the
// chosen border goes last: for "Default Border" the last border taken out, for "No Border" (or
// no choice) none.
void buildProcessingChainOf(ImageMod* style, const BorderChoice& borders, bool withBorder,
                            GrowArray<ImageMod*>& out);

// Empties out, then fills it with the mods the main slider may drive: a compound's sub-mods that
// have an "Amount", in order; when there is none (or style is not a compound), style itself.
// Nothing without a style.
void amountSubModsOf(ImageMod* style, GrowArray<ImageMod*>& out);

// The index in styles of the style a swipe in direction moves to from current (direction steps
// around the list, wrapping either way; a current style not in the list counts as the first).
// -1 for an empty list.
int cycledStyleIndex(const GrowArray<ImageMod*>& styles, const ImageMod* current, int direction);

// The first style of styles whose type name equals name, or null.
ImageMod* findStyleNamed(const GrowArray<ImageMod*>& styles, const GrowString& name);
