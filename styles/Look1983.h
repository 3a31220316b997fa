// 1983: lifted shadows, channel curves, split toning toward magenta shadows and green
// highlights, contrast and grain; the catalogue's version 3 softens the picture with a blur too.
#pragma once

#include "styles/ImageModStyle.h"

// "1983". Versions 2 and 3 run one chain (3 with a blur inside it); every other version runs the
// older chain with a vignette and gamma instead.
class ImageMod1983 : public ImageModStyle {
public:
    explicit ImageMod1983(int version = 3);
    ~ImageMod1983() override;
    // Version 3: the blur's radius as if Amount were 1; else 0.
    int getTileMargin(int width, int height, float pixelScale) const override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// The colour with its own hue (from rgbToHsv) moved by the given degrees, the sum in float.
ColorRGBA colorWithHueMoved(ColorRGBA color, float degrees);

// The phase 1.4 V - 16 (formed in double).
float look1983Phase(float variation);
// The blur amount per unit of Amount of version 3.
float look1983BlurAmount(float x);
// The split-tone colours, dark and light: fixed in the older chain (turned = false), their hues
// turned by the phase in versions 2 and 3.
void look1983SplitToneColors(float x, bool turned, ColorRGBA* dark, ColorRGBA* light);
// The older chain's grain amount per unit of Amount: 14 + 14 cos(0.1885 x + 3) limited to 0..18.
float look1983OlderGrain(float x);
