// A stretchable frame cut from one image region into nine parts: corners keep their size, edges
// stretch along their edge and the centre in both directions.
#pragma once

#include "engine/GrowArray.h"
#include "engine/GrowString.h"
#include "scene/Sprite.h"
#include "scene/WorldObject.h"

class ExpandableSprite : public WorldObject {
public:
    float scale = 1.0f;
    GrowString fileName;
    GrowArray<Sprite*> parts;  // owned; bottom-left, bottom-right, top-left, top-right, bottom, top, left, right, centre
    Sprite* topLeft = nullptr;
    Sprite* topRight = nullptr;
    Sprite* bottomLeft = nullptr;
    Sprite* bottomRight = nullptr;
    Sprite* top = nullptr;
    Sprite* bottom = nullptr;
    Sprite* left = nullptr;
    Sprite* right = nullptr;
    Sprite* centre = nullptr;
    int x = 0, y = 0;
    int naturalWidth = 0, naturalHeight = 0;
    int minWidth = 0, minHeight = 0;
    int currentWidth = 0, currentHeight = 0;

    // The region (x, y, w, h) of the image file, y up from the image's bottom edge; any -1: the whole image.
    ExpandableSprite(const GrowString& path, int x, int y, int w, int h);
    ExpandableSprite(const ExpandableSprite&) = delete;
    ExpandableSprite& operator=(const ExpandableSprite&) = delete;
    ~ExpandableSprite() override;

    // Resizes to width x height on-screen pixels, never below the minimum size.
    void setSize(int width, int height);
    void draw2D() override;
};
