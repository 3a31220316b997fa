// Sharing the styled photo with other programs, and the follow links to the maker's pages. The
// answers of the menu's share sheet ("Facebook", "Twitter", "Instagram", "Email, Print, Etc.")
// and follow sheet ("Facebook", "Instagram", "Twitter") arrive here by answer index (0 Cancel).
//
// A desktop has no social compose sheets: "Facebook" and "Twitter" answer with an alert.
// "Instagram" renders the photo at 800 pixels, pads it to a white square and writes it as the PNG
// hand-off file "Image.igo" in the documents folder, telling the user where it is. "Email, Print,
// Etc." renders it at 1200 pixels, writes it as a PNG file in the cache folder and opens that file
// with the desktop's default program. The follow links are addresses kept in the user defaults
// (built-in profile pages when unset), opened in the browser.
#pragma once

#include "engine/FlexImage.h"
#include "engine/GrowString.h"

class PVWorldManager;

// The share sheet's answer.
void shareChoice(PVWorldManager& world, int index);
// The follow sheet's answer.
void followChoice(PVWorldManager& world, int index);

// Pads a picture that is not square to a square of its longer side, filled with 255 in every
// channel (white, opaque), the picture centred (offsets truncated toward zero). A square picture
// is left as it is.
void padToSquare(FlexImage<unsigned char>& image);

// The folder of the files handed to other programs, ending in "/": $VV_CACHE when set, else
// $XDG_CACHE_HOME/vavivazir/, else $HOME/.cache/vavivazir/. Not created here.
GrowString shareCacheDirectory();

// The follow addresses. Each is the user default under its key when that is stored (an empty
// value means "no page", which the follow answer reports), else the built-in page.
struct FollowTarget {
    const char* name;            // "Facebook", "Instagram", "Twitter"
    const char* defaultsKey;     // user-defaults key of the address
    const char* builtInAddress;  // used while the key is not stored
};
// Follow answer index 1..3; null for any other index.
const FollowTarget* followTarget(int index);
GrowString followAddress(const FollowTarget& target);

// The fixed texts of a share.
extern const char* const kShareCaption;  // " #zerudarud2 "
extern const char* const kInstagramFileName;  // "Image.igo"
extern const char* const kOtherShareFileName;  // the file "Email, Print, Etc." opens
