/*
 * Turns images into GL textures and shares them by name. Texture::loadFile and the Material
 * constructor first search textureCache and upload a new texture when nothing matches, while
 * updateImage replaces the pixels of an existing one. Uploading pads the picture to power-of-two
 * sides and records both sizes for later updates. A material frees its texture when it was created
 * without a name; named textures stay in the cache.
 */
#include "scene/Texture.h"

#include <cstring>
#include <vector>

#include "engine/ImageLoaderSaver.h"
#include "scene/GLES1.h"

// Both lists live as long as the program: they are made on first use of this file's statics and
// never destroyed, so textures and materials stay reachable (and usable) until the very end.
GrowArray<Texture*>& textureCache = *new GrowArray<Texture*>;
GrowArray<Material*>& materialList = *new GrowArray<Material*>;

static void setColor(float* out, float r, float g, float b, float a)
{
    out[0] = r, out[1] = g, out[2] = b, out[3] = a;
}

static int imageChannels(const FlexImage<unsigned char>& image)
{
    // A channel count of 0 is read as 3.
    return image.channels == 0 ? 3 : image.channels;
}

static bool hasPixels(const FlexImage<unsigned char>& image)
{
    return image.data != nullptr && image.width >= 1 && image.height >= 1;
}

Texture* findCachedTexture(const GrowString& name)
{
    if (name.c_str()[0] == '\0')
        return nullptr;
    for (int i = 0; i < textureCache.numThings; i++) {
        Texture* t = textureCache.theArray[i];
        if (std::strcmp(t->fileName.c_str(), name.c_str()) == 0)
            return t;
    }
    return nullptr;
}

static int paddedSide(int side)
{
    // Gives the smallest power of two that holds side, and at least 2: 100 becomes 128, 128 stays,
    // 0 becomes 2. The bound on p stops the doubling before it overflows an int.
    int p = 2;
    while (p < side && p < (1 << 30))
        p *= 2;
    return p;
}

void Texture::upload(Texture* texture, const FlexImage<unsigned char>& image, bool repeat)
{
    if (!texture)
        return;
    // The old GL texture is released first, but the Texture object stays the same, so materials
    // pointing to it pick up the new glId.
    if (texture->glId != -1) {
        GLuint old = (GLuint)texture->glId;
        glDeleteTextures(1, &old);
        texture->glId = -1;
    }
    int pw = paddedSide(image.width), ph = paddedSide(image.height);
    int channels = imageChannels(image);
    const unsigned char* pixels = image.data;
    std::vector<unsigned char> working;
    // The image's own bytes can be passed on if they already have the padded size and four
    // channels. Otherwise a padded copy is built, which stays fully transparent when there are no
    // pixels.
    if (image.width != pw || image.height != ph || channels != 4 || !hasPixels(image)) {
        // Transparent black, with the picture in the top-left corner.
        working.assign((size_t)pw * ph * 4, 0);
        if (hasPixels(image)) {
            int take = channels < 4 ? channels : 4;
            for (int y = 0; y < image.height; y++)
                for (int x = 0; x < image.width; x++) {
                    // Source and destination rows differ in length. Pixel (3, 2) of a 100-wide,
                    // 3-channel image is read at byte 609 and, with a padded width of 128, written
                    // at byte 1036.
                    const unsigned char* s = image.data + ((size_t)y * image.width + x) * channels;
                    unsigned char* d = working.data() + ((size_t)y * pw + x) * 4;
                    for (int c = 0; c < take; c++)
                        d[c] = s[c];
                }
        }
        pixels = working.data();
    }
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // No mipmaps are uploaded, and GL's default minifying filter needs them, so without this line
    // the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pw, ph, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    texture->imageWidth = image.width;
    texture->imageHeight = image.height;
    texture->paddedWidth = pw;
    texture->paddedHeight = ph;
    texture->glId = (int)id;
    texture->repeat = repeat;
}

void Texture::updateImage(Texture* texture, const FlexImage<unsigned char>& image)
{
    if (!texture)
        return;
    // The comparison uses the picture's size, not the padded one: going from 100 to 110 wide
    // creates a new GL texture even though both pad to 128.
    if (image.width != texture->imageWidth || image.height != texture->imageHeight) {
        upload(texture, image, texture->repeat);
        return;
    }
    if (image.width < 1 || image.height < 1 || !hasPixels(image) || texture->glId == -1)
        return;
    int channels = imageChannels(image);
    const unsigned char* pixels = image.data;
    std::vector<unsigned char> expanded;
    if (channels != 4) {
        // Missing bytes read 255: a 3-channel picture arrives opaque.
        expanded.assign((size_t)image.width * image.height * 4, 255);
        int take = channels < 4 ? channels : 4;
        size_t n = (size_t)image.width * image.height;
        for (size_t i = 0; i < n; i++)
            for (int c = 0; c < take; c++)
                expanded[i * 4 + c] = image.data[i * channels + c];
        pixels = expanded.data();
    }
    glBindTexture(GL_TEXTURE_2D, (GLuint)texture->glId);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Overwrites the picture's corner of the texture and leaves the padding around it untouched.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

Texture* Texture::loadFile(const GrowString& path, bool repeat)
{
    if (Texture* found = findCachedTexture(path)) {
        // A cached texture keeps the wrap mode it was uploaded with; repeat matters just for a new
        // one.
        found->referenceCount++;
        return found;
    }
    Texture* texture = new Texture;
    FlexImage<unsigned char> working;
    working.resize(10, 10, 4);
    // A file that cannot be read leaves this picture: opaque black rather than stale memory.
    if (working.data)
        for (int i = 0; i < 10 * 10; i++)
            working.data[i * 4] = working.data[i * 4 + 1] = working.data[i * 4 + 2] = 0;
    // The result is cached whether or not the file could be read, so later calls with the same
    // non-empty path return this texture without trying the file again.
    loadImageFile(working, path.c_str());
    upload(texture, working, repeat);
    texture->fileName = path;
    textureCache.push(texture);
    texture->referenceCount++;
    return texture;
}

Material::Material(const FlexImage<unsigned char>& image, const GrowString& textureName, bool repeat)
{
    setColor(diffuse, 1, 1, 1, 1);
    setColor(ambient, 1, 1, 1, 1);
    setColor(specular, 1, 1, 1, 1);
    setColor(emission, 0, 0, 0, 0);
    name.assign("Material");
    // On a match the image is ignored and ownsTexture0 stays false, so the destructor leaves the
    // shared texture alone.
    if (Texture* found = findCachedTexture(textureName)) {
        found->referenceCount++;
        texture0 = found;
        return;
    }
    Texture* texture = new Texture;
    Texture::upload(texture, image, repeat);
    texture->fileName = textureName;
    textureCache.push(texture);
    texture->referenceCount++;
    texture0 = texture;
    ownsTexture0 = textureName.c_str()[0] == '\0';
}

Material::~Material()
{
    if (!ownsTexture0 || texture0 == nullptr)
        return;
    // The cache entry has to go before the texture is deleted, or the next search by name would
    // read freed memory.
    removeFirstPointer(textureCache, texture0);
    if (texture0->glId != -1) {
        GLuint id = (GLuint)texture0->glId;
        glDeleteTextures(1, &id);
    }
    delete texture0;
    texture0 = nullptr;
}

Material* Material::makeDefault()
{
    Material* m = new Material;
    m->name.assign("Default");
    return m;
}
