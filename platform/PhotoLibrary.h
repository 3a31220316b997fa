// The photo library of a Linux desktop: the user's pictures folder (XDG user directories) with the
// program's own album "Vavivazir/" inside. Saved pictures are JPEG files with a new name each,
// written completely under a temporary name and then moved into place, carrying the photo's
// metadata as addPhotoMetadata writes it (engine/PhotoMetadata.h): EXIF, IPTC and XMP without any
// orientation entry (the pixels are upright) and without the embedded thumbnail (it showed the
// original), the pixel dimensions of the saved picture, and the photo's ICC colour profile.
#pragma once

#include <string>

#include "engine/FlexImage.h"

// The album folder, ending in "/": the override when set (tests, --pictures), else $VV_PICTURES,
// else XDG_PICTURES_DIR of the user-dirs file in the config home, else "Pictures" in the home
// folder; then "Vavivazir/".
std::string photoAlbumDirectory();
void setPhotoAlbumDirectory(const char* folder);  // the album itself; "" or null: the default

// The pictures folder named by a user-dirs.dirs text (XDG_PICTURES_DIR="$HOME/Pictures"), with
// $HOME replaced; "" when the text names none, or names the home folder itself (the XDG rule for a
// disabled folder).
std::string picturesDirFromUserDirs(const std::string& fileText, const std::string& home);

// Writes image (3 or 4 channels; a fourth is ignored) as a JPEG of quality kSavedPhotoQuality with
// the metadata (may be null; a MultiImageLoaderSaverMetadata is copied, any other kind is ignored)
// into folder under a name that no file has yet ("Vavivazir 2026-12-19 14.03.22.jpg", then
// "... (2).jpg" and so on). Never replaces an existing file. Returns the path of the new file, or
// "" on failure (then *error says why and nothing is left behind).
std::string savePhotoToFolder(const FlexImage<unsigned char>& image, const FlexImageMetadata* metadata,
                              const std::string& folder, std::string* error = nullptr);

// Removes the temporary files of saves into folder that a killed process left behind.
void removeStalePhotoSaves(const std::string& folder);
