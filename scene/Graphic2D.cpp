#include "scene/Graphic2D.h"

#include <cmath>
#include <cstring>

#include "scene/GLES1.h"

static const char* materialKey(const Material* m)
{
    return m->texture0 ? m->texture0->fileName.c_str() : "";
}

Graphic2D::Graphic2D(const GrowString& path, float x, float y, float w, float h)
{
    for (int i = 0; i < materialList.numThings; i++)
        if (std::strcmp(materialKey(materialList.theArray[i]), path.c_str()) == 0) {
            material = materialList.theArray[i];
            break;
        }
    if (!material) {
        Material* m = new Material;
        for (int c = 0; c < 4; c++)
            m->diffuse[c] = m->ambient[c] = 1;
        m->name.assign("Material");
        m->texture0 = Texture::loadFile(path, false);
        materialList.push(m);
        material = m;
    }
    setAtlasRegion(x, y, w, h);
}

Graphic2D::Graphic2D(Material* sharedMaterial) : material(sharedMaterial) {}

static void pushPair(GrowArray<float>& a, float u, float v)
{
    a.push(u);
    a.push(v);
}

void Graphic2D::setAtlasRegion(float x, float y, float w, float h)
{
    int IW = 0, IH = 0, PW = 0, PH = 0;
    if (material) {
        material->lighting = false;
        material->blend = true;
        if (Texture* t = material->texture0) {
            IW = t->imageWidth, IH = t->imageHeight;
            PW = t->paddedWidth, PH = t->paddedHeight;
        }
    }
    int W, H;
    float X, V;
    if (x >= 0 && y >= 0 && w >= 0 && h >= 0) {
        W = (int)w, H = (int)h;
        X = x;
        V = IH - (y + H);
    } else {
        W = IW, H = IH;
        X = 0, V = 0;
    }
    width = W, height = H;
    // Without a texture the coordinates are never used; keep them finite.
    float pw = PW > 0 ? (float)PW : 1.0f, ph = PH > 0 ? (float)PH : 1.0f;
    float s0 = X / pw, s1 = (X + W) / pw, t0 = V / ph, t1 = (V + H) / ph;
    texCoords.numThings = 0;
    pushPair(texCoords, s0, t0);
    pushPair(texCoords, s1, t1);
    pushPair(texCoords, s1, t0);
    pushPair(texCoords, s0, t0);
    pushPair(texCoords, s0, t1);
    pushPair(texCoords, s1, t1);
    layoutVertices(W, H);
}

void Graphic2D::layoutVertices(int w, int h)
{
    width = w, height = h;
    float W = (float)w, H = (float)h;
    vertices.numThings = 0;
    pushPair(vertices, 0, 0);
    pushPair(vertices, W, H);
    pushPair(vertices, W, 0);
    pushPair(vertices, 0, 0);
    pushPair(vertices, 0, H);
    pushPair(vertices, W, H);
}

static void bindUnit(GLenum unit, const Texture* t)
{
    glActiveTexture(unit);
    glClientActiveTexture(unit);
    if (t && t->glId != -1) {
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glBindTexture(GL_TEXTURE_2D, (GLuint)t->glId);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
}

// The 2-D pass counts in whole pixels. A quad drawn at its own size (the model-view an unscaled,
// unturned translation) is moved to the whole pixel at or left of and above its position: at a
// fractional position every pixel centre falls on a boundary between two texels, so columns and
// rows come out doubled or dropped, and the row along the lower edge reads the texel past the
// picture (the transparent padding of a photo's texture, or an atlas neighbour). Parts drawn at
// their own size next to each other are whole pixels apart and all move alike, so they still
// meet. A scaled or turned quad is resampled anyway and is drawn where it is. True when the
// matrix was replaced (the caller pops it).
static bool pushWholePixelPosition()
{
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    if (m[0] != 1 || m[5] != 1 || m[1] != 0 || m[4] != 0)
        return false;
    // A position a hair below a whole number (float sums such as 0.1 + 10.9) counts as that number.
    const GLfloat x = std::floor(m[12] + 1.0f / 1024), y = std::floor(m[13] + 1.0f / 1024);
    if (x == m[12] && y == m[13])
        return false;
    m[12] = x, m[13] = y;
    glPushMatrix();
    glLoadMatrixf(m);
    return true;
}

void Graphic2D::draw2D()
{
    if (!material || vertices.numThings < 2)
        return;
    const Material& m = *material;
    const bool moved = pushWholePixelPosition();
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glColor4f(m.diffuse[0], m.diffuse[1], m.diffuse[2], m.diffuse[3]);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m.diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m.ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m.specular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, m.emission);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m.shininess);
    bindUnit(GL_TEXTURE0, m.texture0);
    bindUnit(GL_TEXTURE1, m.texture1);
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    if (m.twoSided) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    }
    if (m.blend) {
        glBlendFunc(m.premultipliedAlpha ? GL_ONE : GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }
    if (m.lighting)
        glEnable(GL_LIGHTING);
    else
        glDisable(GL_LIGHTING);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices.theArray);
    glClientActiveTexture(GL_TEXTURE1);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords.theArray);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDrawArrays(GL_TRIANGLES, 0, vertices.numThings / 2);
    glDisable(GL_BLEND);
    if (moved)
        glPopMatrix();
}
