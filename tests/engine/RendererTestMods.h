// Mods and helpers for the renderer tests.
//
//   AddMod     adds its "Delta" to every sample and counts its applies.
//   BlurMod    a box blur of radius "Radius" (declared as its tile margin), clamped at the image's
//              edges, plus a small term that depends on the pixel's position in the whole picture,
//              so that a tile that reads too little context or a wrong origin changes the result.
//   GateMod    blocks every apply until released (for cancel tests).
//   NeededMod  a pixel-by-pixel mod that computes only the part of the tile its context says is
//              needed and fills the rest with NaN, so that a renderer asking too little of it, or a
//              mod reading what it was not promised, changes the result.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "engine/FlexImage.h"
#include "engine/ImageMod.h"
#include "engine/TileGrid.h"
#include "testsupport/Compare.h"
#include "testsupport/Pictures.h"

namespace rendertest {

using testsupport::copyPicture;
using testsupport::samePixels;

class AddMod : public ImageMod {
public:
    AddMod(float delta, std::atomic<int>* counter, const char* type = "Add")
        : ImageMod(type, ""), counter(counter) {
        addVariable(ImageModVariable("Delta", false, false, true, delta, -255.0f, 255.0f, -255.0f, 255.0f));
        storeVariables();
    }
    ImageMod* newInstance() const override { return new AddMod(0.0f, counter, typeName.c_str()); }
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override {
        if (counter != nullptr) counter->fetch_add(1);
        const float d = variables.theArray[0]->value;
        for (std::size_t k = 0; k < image->sampleCount(); k++) image->data[k] += d;
    }
    std::atomic<int>* counter;
};

class BlurMod : public ImageMod {
public:
    explicit BlurMod(int radius, const char* type = "Test Blur") : ImageMod(type, "") {
        addVariable(ImageModVariable("Radius", true, true, true, static_cast<float>(radius), 0.0f, 100.0f, 0.0f, 100.0f));
        storeVariables();
    }
    ImageMod* newInstance() const override { return new BlurMod(0, typeName.c_str()); }
    int getTileMargin(int, int, float) const override { return radius(); }
    int radius() const { return static_cast<int>(variables.theArray[0]->value); }
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override {
        const int w = image->width, h = image->height, c = image->channels, r = radius();
        std::vector<float> tmp(image->sampleCount());
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                for (int k = 0; k < c; k++) {
                    float sum = 0.0f;
                    for (int d = -r; d <= r; d++) {
                        int xx = std::clamp(x + d, 0, w - 1);
                        sum += image->data[(y * w + xx) * c + k];
                    }
                    tmp[(y * w + x) * c + k] = sum / static_cast<float>(2 * r + 1);
                }
        const int ox = context != nullptr ? context->tileX : 0;
        const int oy = context != nullptr ? context->tileY : 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                for (int k = 0; k < c; k++) {
                    float sum = 0.0f;
                    for (int d = -r; d <= r; d++) {
                        int yy = std::clamp(y + d, 0, h - 1);
                        sum += tmp[(yy * w + x) * c + k];
                    }
                    float v = sum / static_cast<float>(2 * r + 1);
                    image->data[(y * w + x) * c + k] =
                        0.9f * v + static_cast<float>(((ox + x) * 7 + (oy + y) * 3 + k) % 11);
                }
    }
};

class NeededMod : public ImageMod {
public:
    explicit NeededMod(const char* type = "Needed") : ImageMod(type, "") {}
    ImageMod* newInstance() const override { return new NeededMod(typeName.c_str()); }
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override {
        const TileRect part = neededTileRect(context, image->width, image->height);
        const int ox = context != nullptr ? context->tileX : 0;
        const int oy = context != nullptr ? context->tileY : 0;
        const int c = image->channels;
        for (int y = 0; y < image->height; y++)
            for (int x = 0; x < image->width; x++)
                for (int k = 0; k < c; k++) {
                    float& v = image->data[(y * image->width + x) * c + k];
                    const bool inside = x >= part.x0 && x < part.x1 && y >= part.y0 && y < part.y1;
                    v = inside ? 0.8f * v + static_cast<float>(((ox + x) * 5 + (oy + y)) % 7) : __builtin_nanf("");
                }
    }
};

struct Gate {
    std::atomic<bool> open{false};
    std::atomic<int> entered{0};
};

class GateMod : public ImageMod {
public:
    explicit GateMod(Gate* gate) : ImageMod("Gate", ""), gate(gate) {}
    ImageMod* newInstance() const override { return new GateMod(gate); }
    void apply(FlexImage<float>*, const TileContext* = nullptr) override {
        gate->entered++;
        while (!gate->open.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Gate* gate;
};

// A picture of deterministic pseudo-random samples (alpha, when 4 channels, a pattern of its own).
inline FlexImage<unsigned char>* makeNoisePicture(int w, int h, int channels = 3, unsigned seed = 1) {
    auto* p = new FlexImage<unsigned char>(w, h, channels);
    unsigned s = seed * 2654435761u + 12345u;
    for (std::size_t i = 0; i < p->sampleCount(); i++) {
        s = s * 1103515245u + 12345u;
        p->data[i] = static_cast<unsigned char>((s >> 16) % 200 + 20);
    }
    return p;
}

// The picture's colours with an opaque alpha channel.
inline std::unique_ptr<FlexImage<unsigned char>> opaqueCopy(const FlexImage<unsigned char>& p) {
    auto q = std::make_unique<FlexImage<unsigned char>>(p.width, p.height, 4);
    for (int i = 0; i < p.width * p.height; i++)
        for (int k = 0; k < 4; k++) q->data[i * 4 + k] = k < 3 ? p.data[i * p.channels + k] : 255;
    return q;
}

// The list applied to the whole picture as one float image (no tiles), written back as the
// renderer writes back.
inline FlexImage<unsigned char>* wholePictureResult(const FlexImage<unsigned char>& picture,
                                                    const GrowArray<ImageMod*>& list) {
    FlexImage<float> f(picture.width, picture.height, 3);
    for (int i = 0; i < picture.width * picture.height; i++)
        for (int k = 0; k < 3; k++) f.data[i * 3 + k] = picture.data[i * picture.channels + k];
    for (int m = 0; m < list.numThings; m++)
        if (list.theArray[m]->enabled) list.theArray[m]->apply(&f, nullptr);
    FlexImage<unsigned char>* out = copyPicture(picture);
    copyTileToImage(out, &f, 0, 0, nullptr);
    return out;
}

}  // namespace rendertest
