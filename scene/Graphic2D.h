// A scene element that draws one quad showing a pixel rectangle of an image file (an atlas).
#pragma once

#include "engine/GrowArray.h"
#include "engine/GrowString.h"
#include "scene/Texture.h"
#include "scene/WorldObject.h"

class Graphic2D : public WorldObject {
public:
    Material* material = nullptr;  // shared, not owned
    GrowArray<float> texCoords;    // (s, t) per vertex
    GrowArray<float> vertices;     // (x, y) per vertex, local pixels, y down
    int width = 0, height = 0;

    // The rectangle (x, y, w, h) of the image file at path, y counted up from the image's bottom
    // edge to the rectangle's bottom edge; any negative value shows the whole image.
    Graphic2D(const GrowString& path, float x, float y, float w, float h);
    // A quad drawn with the given (shared) material; the caller sets its geometry.
    explicit Graphic2D(Material* sharedMaterial);
    ~Graphic2D() override = default;

    // Rebuilds the quad for a new rectangle of the material's first texture.
    void setAtlasRegion(float x, float y, float w, float h);
    // Rebuilds the six vertices for width x height, keeping the texture coordinates.
    void layoutVertices(int w, int h);
    void draw2D() override;
};
