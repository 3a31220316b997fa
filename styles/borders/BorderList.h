// The borders the application offers, in their order, and the geometry step of a final render
// (the saved or shared picture).
#pragma once

#include "engine/FlexImage.h"
#include "engine/GrowArray.h"
#include "engine/ImageMod.h"
#include "styles/borders/ImageModBorder.h"

// Appends the 26 border prototypes (the caller owns them): "No Border", "Default Border", the
// plain borders "White", "Black" and "Rounded", the fill-out borders "White Sq" and "Black Sq",
// the ten frame borders (frame files under resourceFolder + "Borders/") and the nine aspect
// borders. resourceFolder ends with "/" or is empty.
void appendBorderList(GrowArray<ImageMod*>& out, const char* resourceFolder);

// The resources folder the catalogue's frame borders read their frame files from, with a
// trailing "/". Unless set, the first "resources/" folder holding "Borders/" beside the running
// executable or up to three folders above it (the build tree's layout), else "resources/".
const char* frameResourceFolder();
// Sets the folder (a trailing "/" is added when missing). Call before the catalogue is built.
void setFrameResourceFolder(const char* folder);

// The canvas of a final render before the processing chain runs: a new 4-channel image (alpha
// 255) owned by the caller. With a border, the bordered picture at the photo's resolution,
// reduced to fit a square of `size` pixels when it is larger (never enlarged), with the photo
// placed by the border and its insets recorded. Without one (null or "No Border") the cropped
// photo with its longer side set to `size` (enlarging a smaller photo). A size below 1 keeps the
// photo's own resolution.
FlexImage<unsigned char>* renderFinalCanvas(const FlexImage<unsigned char>& photo,
                                            const ImageModBorder* border, int size,
                                            const CropFractions* crop);

// renderFinalCanvas for a render of chain that starts from the photo itself. Where the canvas
// would be a plain copy of a 3-channel photo (no border, crop or change of size) and the chain
// works pixel by pixel (no tile margin), the canvas comes back with its pixels unset and *start
// is the photo: the renderer reads its pixels from the photo and writes every pixel of the canvas
// (ImageModderMulti::render's start), which saves a full copy. Anywhere else the canvas is
// renderFinalCanvas's and *start is null: a chain with margins holds larger tiles and more
// scratch per thread, and a caller that frees the photo's pixels before such a render keeps its
// peak memory lower than the saved copy would.
FlexImage<unsigned char>* prepareFinalCanvas(const FlexImage<unsigned char>& photo,
                                             const ImageModBorder* border, int size,
                                             const CropFractions* crop, const GrowArray<ImageMod*>& chain,
                                             const FlexImage<unsigned char>** start);
