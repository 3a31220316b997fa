// Watermark: an image file (a logo) scaled in proportion to the picture, placed at one of nine
// anchors and blended with an opacity and the file's own alpha. The scaled overlay is cached in
// the mod; the whole apply runs under the program-wide overlayImageLock.
#pragma once

#include "adjustments/AdjustmentFamily.h"
#include "base/LXThreadLock.h"

// Taken by the watermark adjustment for its whole apply. Created before the program's entry runs
// and never destroyed.
extern LXThreadLock& overlayImageLock;

// Variables: "File" (extensions png, tif, tiff, jpg, jpeg), "Anchor" (nine options), "Offset"
// (0..100, half-percents of the shorter side), "Scale" (0..100, percent), "Opacity" (0..1).
class ImageModImageOverlay : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kFile = 0, kAnchor = 1, kOffset = 2, kScale = 3, kOpacity = 4 };

    FlexImage<unsigned char>* overlayImage = nullptr;  // the loaded, scaled overlay (owned)
    GrowString overlayPath;                            // the path it was loaded from
    // The path that could not be read, and the picture size it was tried for.
    GrowString failedPath;
    int failedWidth = 0, failedHeight = 0;

    ImageModImageOverlay();
    ~ImageModImageOverlay() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// True when the path names a regular file whose extension (after the last dot of the file name,
// compared without regard to case) is one of the file variable's options, and which lies, with
// every link resolved, inside one of the watermark folders. Any other file is treated as
// unreadable: a downloaded style cannot stamp an arbitrary picture of the machine onto a photo.
bool isAllowedOverlayFile(const ImageModVariable& fileVariable, const char* path);

// The folders whose files a watermark may read: the application sets its documents folder (the
// styles folder lies inside it) and its resource folder at start. While none is set, no file is.
// Safe to call while renders run.
void setWatermarkFolders(const GrowArray<GrowString>& folders);
