// Skater and Poolside: two looks with formula generations. Skater: a soft blur (newest
// generation), gamma, vignette, channel curves, saturation and heavy grain; Poolside: gamma,
// reduced saturation and channel curves that lift the blacks, with a light vignette for older
// documents.
#pragma once

#include "styles/ImageModStyle.h"

// Version 3 blurs first and moves its grain with the Variation; other versions have no blur.
class ImageModSkater : public ImageModStyle {
public:
    explicit ImageModSkater(int version = 3);
    ~ImageModSkater() override;
    // Version 3: the margin of its blur at the look's own Amount; other versions 0.
    int getTileMargin(int width, int height, float pixelScale) const override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Version 2: gamma, saturation, channel curves; other versions add a vignette before the curves.
class ImageModPoolside : public ImageModStyle {
public:
    explicit ImageModPoolside(int version = 2);
    ~ImageModPoolside() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};
