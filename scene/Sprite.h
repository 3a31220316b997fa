// The interface's picture element: a positioned, scaled, optionally rotated element showing one of
// several frames, each a textured quad with an optional text label over it.
#pragma once

#include "engine/FlexImage.h"
#include "engine/GrowArray.h"
#include "engine/GrowString.h"
#include "scene/Graphic2D.h"
#include "scene/LXTextBox.h"
#include "scene/WorldObject.h"

struct SpriteFrame {
    Graphic2D* graphic = nullptr;  // owned by the sprite; null for a text-only frame
    // The material made for this frame's own picture (owned by the sprite, deleted after the
    // graphic); null when the graphic draws with a shared, listed material.
    Material* ownedMaterial = nullptr;
    LXTextBox label;  // shown while its text is not ""
};

class Sprite : public WorldObject {
public:
    GrowArray<SpriteFrame> frames;
    int animationMode = 2;  // 0 cycles the frames every frameTime seconds; other values hold
    float frameTime = 1.0f;
    int currentFrame = 0;
    float elapsed = 0;
    int labelAlignment = 0;  // 1 left, 2 right, other values centred
    float labelOffsetX = 0, labelOffsetY = 0;
    float x = 0, y = 0, z = 0;  // top-left corner in the parent's pixels
    float width = 0, height = 0;  // natural size before scaling, from updateBounds
    float scale = 1.0f;
    float labelScale = 1.0f;
    float rotation = 0;  // degrees about the centre

    // One frame showing the rectangle (x, y, w, h) of the image file (negative: the whole image);
    // no graphic when path is "".
    Sprite(const GrowString& path, float x, float y, float w, float h);
    // One frame showing the whole image through a material of its own, which the sprite frees.
    Sprite(const FlexImage<unsigned char>& image, const GrowString& textureName);
    // One frame with no graphic and an empty label.
    Sprite();
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;
    ~Sprite() override;

    void update(float dt) override;
    void draw2D() override;

    void setImage(const FlexImage<unsigned char>& image);
    void setSize(float w, float h);
    void setLabel(const GrowString& text);
    void updateBounds();
    // The frame timer of update, shared with the button.
    void advanceFrames(float dt);
};
