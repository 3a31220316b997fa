// A tiled background: copies of one quad laid over a rectangle, clipped to it with the scissor test.
#pragma once

#include "engine/GrowArray.h"
#include "engine/GrowString.h"
#include "scene/Graphic2D.h"
#include "scene/WorldObject.h"

class RepeatingSprite : public WorldObject {
public:
    Graphic2D* tile;               // the pattern (owned)
    GrowArray<Graphic2D*> tiles;   // the copies laid out (owned, each with a material of its own)
    GrowArray<float> tileOffsets;  // x, y per copy, local units
    int x = 0, y = 0;
    float scale = 1.0f;
    int width = 0, height = 0;     // covered area in pixels, also the clipping box

    RepeatingSprite(const GrowString& path, float x, float y, float w, float h);
    RepeatingSprite(const RepeatingSprite&) = delete;
    RepeatingSprite& operator=(const RepeatingSprite&) = delete;
    ~RepeatingSprite() override;

    void draw2D() override;
    virtual void setPosition(int x, int y);
    // Covers w x h on-screen pixels with copies of the pattern.
    void layoutTiles(int w, int h);

private:
    void deleteCopies();
};
