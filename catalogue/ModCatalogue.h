// The one list of mod prototypes: one object of every mod class, from which style documents and
// the application create their mods (newInstance, then copyFrom where a copy is wanted).
#pragma once

#include "engine/GrowArray.h"
#include "engine/ImageMod.h"

// In the creation order of the catalogues; each appends new prototypes that the caller owns.
void buildStyleCatalog(GrowArray<ImageMod*>& out);       // the camera looks
void buildAdjustmentCatalog(GrowArray<ImageMod*>& out);  // the adjustments
void buildBorderCatalog(GrowArray<ImageMod*>& out);      // the borders

// Every prototype of the three catalogues in that order, built once on first use (thread-safe)
// and never freed.
const GrowArray<ImageMod*>& allModPrototypes();
