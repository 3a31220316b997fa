// Small mods for tests of the model, the renderer and the style documents.
//
//   SetValueMod   sets every sample of the tile to its "Value" variable.
//   CountingMod   counts its applies in a shared counter and leaves the pixels alone.
//   MarginMod     declares the tile margin held in its "Margin" variable and leaves the pixels alone.
//   BorderMod     a mod of the border kind (for border searches).
//
// Their parameters are variables, so a clone (newInstance + copyFrom) carries them and equality
// sees them.
#pragma once

#include <atomic>

#include "engine/ImageMod.h"

namespace testmods {

class SetValueMod : public ImageMod {
public:
    explicit SetValueMod(float sampleValue = 200.0f, const char* type = "Set Value")
        : ImageMod(type, "") {
        addVariable(ImageModVariable("Value", false, false, true, sampleValue, 0.0f, 255.0f, 0.0f,
                                     255.0f));
        storeVariables();
    }
    ImageMod* newInstance() const override { return new SetValueMod(200.0f, typeName.c_str()); }
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override {
        const float v = variables.theArray[0]->value;
        std::size_t n = image->sampleCount();
        for (std::size_t k = 0; k < n; k++) image->data[k] = v;
    }
};

class CountingMod : public ImageMod {
public:
    explicit CountingMod(std::atomic<int>* counter, const char* type = "Counting")
        : ImageMod(type, ""), counter(counter) {}
    ImageMod* newInstance() const override { return new CountingMod(counter, typeName.c_str()); }
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override {
        if (counter) counter->fetch_add(1);
    }
    std::atomic<int>* counter;
};

class MarginMod : public ImageMod {
public:
    explicit MarginMod(int margin = 0, const char* type = "Margin") : ImageMod(type, "") {
        addVariable(ImageModVariable("Margin", true, false, true, static_cast<float>(margin), 0.0f,
                                     1000000.0f, 0.0f, 1000.0f));
        storeVariables();
    }
    ImageMod* newInstance() const override { return new MarginMod(0, typeName.c_str()); }
    int getTileMargin(int width, int height, float pixelScale) const override {
        return static_cast<int>(variables.theArray[0]->value);
    }
};

class BorderMod : public ImageMod {
public:
    explicit BorderMod(const char* type = "Border") : ImageMod(type, "") {}
    ImageMod* newInstance() const override { return new BorderMod(typeName.c_str()); }
    int getModKind() const override { return kModBorder; }
    int getStage() const override { return kStageOutput; }
    int getGeometryKind() const override { return kGeometryBorder; }
};

}  // namespace testmods
