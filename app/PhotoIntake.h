// The final picture of the loaded photo (what a save or a share hands over) and the save of it
// to the user's photo folder.
#pragma once

#include "engine/FlexImage.h"

class PVWorldManager;

// The save sizes of the menu: the longest side in pixels, a size below 1 keeping the photo's own.
constexpr int kFullSize = -1;

// Renders world's photo at size (the longest side; below 1: the photo's own resolution) through
// the border geometry of the effective border, or the crop when there is none, then the whole
// processing chain with the world manager's final renderer, on the calling (main) thread. Returns
// a new 4-channel image (alpha 255) owned by the caller, or null without a photo.
FlexImage<unsigned char>* renderFinalPicture(PVWorldManager& world, int size, const CropFractions& crop);

// The crop the main page shows (none before the page exists).
CropFractions mainPageCrop(PVWorldManager& world);

// The save answer: renders the photo at size with the main page's crop and hands the picture and
// the photo's metadata to the platform's photo-library save. Without a photo the alert "No Photo
// Loaded"; a save the platform reports as failed the alert "Photo Not Saved". The activity
// indicator runs meanwhile and the menu closes. True when the picture was saved.
bool savePhotoAtSize(PVWorldManager& world, int size);
