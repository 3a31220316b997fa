// 1974: dad's old camera. The catalogue's version 3 blurs, curves, colours orange, crosses the
// colours a little and adds grain; version 2 and the oldest chain fade and tint the picture
// without a blur.
#pragma once

#include "styles/ImageModStyle.h"

// "1974". Version 3, version 2 and every other version each run a chain of their own.
class ImageMod1974 : public ImageModStyle {
public:
    explicit ImageMod1974(int version = 3);
    ~ImageMod1974() override;
    // Version 3: the blur's radius as if Amount were 1; else 0.
    int getTileMargin(int width, int height, float pixelScale) const override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Version 3's blur amount per unit of Amount for its phase x = V + 1464.
float look1974BlurAmount(float x);
// Version 2's colouring colour for its phase y = V + 210.53: (136.41609, 92.0903, 53.848454)
// with its saturation replaced and then its hue moved by the phase.
ColorRGBA look1974Coloring(float y);
// The oldest chain's grain amount: -5 + 22 A limited to 0..17.
float look1974OlderGrain(float amount);
