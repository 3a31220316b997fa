/*
 * Fills a rectangle with copies of one pattern quad. layoutTiles discards the old copies and
 * builds new ones with their offsets, and draw2D places each copy at its offset inside the scissor
 * box. Offsets are relative to x and y, so setPosition needs no new layout.
 */
#include "scene/RepeatingSprite.h"

#include "scene/GLES1.h"

RepeatingSprite::RepeatingSprite(const GrowString& path, float ax, float ay, float aw, float ah)
    : tile(new Graphic2D(path, ax, ay, aw, ah))
{
}

RepeatingSprite::~RepeatingSprite()
{
    deleteCopies();
    // The pattern's material stays, since it is listed in materialList and other quads may use it.
    delete tile;
}

// The copies' materials are their own (never listed in materialList), so they go with the copy.
void RepeatingSprite::deleteCopies()
{
    for (int i = 0; i < tiles.numThings; i++) {
        delete tiles.theArray[i]->material;
        delete tiles.theArray[i];
    }
    tiles.numThings = 0;
    tileOffsets.numThings = 0;
}

void RepeatingSprite::setPosition(int ax, int ay)
{
    x = ax, y = ay;
}

static Material* copyMaterial(const Material& m)
{
    Material* c = new Material;
    for (int i = 0; i < 4; i++) {
        c->diffuse[i] = m.diffuse[i];
        c->ambient[i] = m.ambient[i];
        c->specular[i] = m.specular[i];
        c->emission[i] = m.emission[i];
    }
    c->shininess = m.shininess;
    c->name = m.name;
    c->twoSided = m.twoSided;
    c->blend = m.blend;
    c->lighting = m.lighting;
    c->premultipliedAlpha = m.premultipliedAlpha;
    if (m.texture0)
        c->texture0 = Texture::loadFile(m.texture0->fileName, m.texture0->repeat);
    if (m.texture1)
        c->texture1 = Texture::loadFile(m.texture1->fileName, m.texture1->repeat);
    return c;
}

void RepeatingSprite::layoutTiles(int w, int h)
{
    deleteCopies();
    width = w, height = h;
    // Converts pixels to local units, because draw2D applies scale again: 300 pixels at scale 2
    // are 150 units.
    int LW = (int)(w / scale), LH = (int)(h / scale);
    if (LH < 1)
        return;
    // A pattern without extent (a picture that failed to load) tiles nothing.
    if (tile->width < 1 || tile->height < 1 || !tile->material)
        return;
    // The check above keeps both steps at 1 or more, without which the loops would not end. The
    // last copies may overhang: 150 units with a 64-unit tile gives offsets 0, 64 and 128,
    // reaching 192, and the scissor test cuts the rest.
    for (int ty = 0; ty < LH; ty += tile->height)
        for (int tx = 0; tx < LW; tx += tile->width) {
            Graphic2D* copy = new Graphic2D(copyMaterial(*tile->material));
            // This constructor builds no geometry, so size, vertices and texture coordinates come
            // from the pattern.
            copy->width = tile->width;
            copy->height = tile->height;
            copy->vertices = tile->vertices;
            copy->texCoords = tile->texCoords;
            tiles.push(copy);
            // Pushed in step with tiles, since draw2D finds copy i's offset at 2 * i and 2 * i +
            // 1.
            tileOffsets.push((float)tx);
            tileOffsets.push((float)ty);
        }
}

void RepeatingSprite::draw2D()
{
    if (!active)
        return;
    // With no copies the pattern itself is drawn once, unclipped.
    bool clip = tiles.numThings > 0;
    if (clip) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, width, height);
    }
    glPushMatrix();
    glTranslatef((float)x, (float)y, 0);
    glScalef(scale, scale, 1);
    if (!clip) {
        tile->draw2D();
    } else {
        for (int i = 0; i < tiles.numThings; i++) {
            glPushMatrix();
            // Applied inside the scale, so offset 64 at scale 2 lands 128 pixels from x.
            glTranslatef(tileOffsets.theArray[2 * i], tileOffsets.theArray[2 * i + 1], 0);
            tiles.theArray[i]->draw2D();
            glPopMatrix();
        }
    }
    glPopMatrix();
    // Left enabled, the test would also clip whatever is drawn next.
    if (clip)
        glDisable(GL_SCISSOR_TEST);
}
