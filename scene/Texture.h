// Shared GL textures found by file name, the surface materials quads are drawn with, and the two
// program-wide lists that make the sharing work. Main thread only (GL context).
#pragma once

#include "engine/FlexImage.h"
#include "engine/GrowArray.h"
#include "engine/GrowString.h"

struct Texture {
    int imageWidth = 0, imageHeight = 0;    // size of the image last uploaded
    int paddedWidth = 0, paddedHeight = 0;  // power-of-two size of the GL texture, at least 2
    GrowString fileName;                    // key in textureCache
    int glId = -1;                          // GL texture name; -1 while none exists
    int referenceCount = 0;                 // hand-outs through textureCache; never decreased
    bool repeat = false;                    // GL_REPEAT when true, else GL_CLAMP_TO_EDGE

    // The cached texture of path, or a new one loaded from the file and cached under path.
    static Texture* loadFile(const GrowString& path, bool repeat);
    // (Re)creates the GL texture from image, padded to power-of-two sides.
    static void upload(Texture* texture, const FlexImage<unsigned char>& image, bool repeat);
    // Replaces the pixels; re-uploads when the size differs.
    static void updateImage(Texture* texture, const FlexImage<unsigned char>& image);
};

struct Material {
    float diffuse[4] = {0.8f, 0.8f, 0.8f, 1};  // also the colour the quad is drawn with
    float ambient[4] = {0.8f, 0.8f, 0.8f, 1};
    float specular[4] = {0, 0, 0, 1};
    float emission[4] = {0, 0, 0, 1};
    float shininess = 0;
    GrowString name;
    bool twoSided = true;
    bool blend = false;
    bool lighting = true;
    bool premultipliedAlpha = false;
    Texture* texture0 = nullptr;
    Texture* texture1 = nullptr;
    // True when texture0 was made for this material alone: an image under no name, which nobody
    // can find in the cache to share. Such a texture is freed with the material (GL context
    // current), so pictures shown and dropped again do not pile up.
    bool ownsTexture0 = false;

    Material() = default;
    // A material whose first texture shows image; a texture already cached under a non-empty
    // textureName is shared and the image is not uploaded.
    Material(const FlexImage<unsigned char>& image, const GrowString& textureName, bool repeat);
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;
    ~Material();
    // The default material "Default" the world manager registers first.
    static Material* makeDefault();
};

// Every texture made, found by file name; entries are never removed, except the unnamed texture
// of a material that owns it, when that material is deleted.
extern GrowArray<Texture*>& textureCache;
// Materials made for image files, found by the file name of their first texture.
extern GrowArray<Material*>& materialList;

// The first entry of textureCache named exactly name; an empty name never matches.
Texture* findCachedTexture(const GrowString& name);
