/*
 * Shows one of several frames, each a picture, a label or both, as an element with a position,
 * scale and rotation. Construction and the setters change the frames and then call updateBounds,
 * which derives the natural size and the label positions from them. The timer in update picks the
 * current frame, and draw2D applies the transform and draws that frame. Code that alters frames,
 * label text or label scale directly must call updateBounds itself.
 */
#include "scene/Sprite.h"

#include "scene/GLES1.h"

Sprite::Sprite()
{
    frames.push(SpriteFrame());
    updateBounds();
}

Sprite::Sprite(const GrowString& path, float ax, float ay, float aw, float ah)
{
    SpriteFrame frame;
    if (path.c_str()[0] != '\0')
        frame.graphic = new Graphic2D(path, ax, ay, aw, ah);
    frames.push(frame);
    updateBounds();
}

Sprite::Sprite(const FlexImage<unsigned char>& image, const GrowString& textureName)
{
    SpriteFrame frame;
    frame.ownedMaterial = new Material(image, textureName, false);
    frame.graphic = new Graphic2D(frame.ownedMaterial);
    frame.graphic->setAtlasRegion(-1, -1, -1, -1);
    frames.push(frame);
    updateBounds();
}

Sprite::~Sprite()
{
    // The textures stay in the texture cache; only the frames' own materials go with the sprite.
    for (int i = 0; i < frames.numThings; i++) {
        delete frames.theArray[i].graphic;
        delete frames.theArray[i].ownedMaterial;
    }
}

void Sprite::advanceFrames(float dt)
{
    // At most one frame is advanced per call and the overshoot is dropped: with frameTime 1 and
    // steps of 0.4 the change comes on the third step, at 1.2, and counting restarts from 0. The
    // time also accumulates in the holding modes.
    elapsed += dt;
    if (animationMode == 0 && elapsed >= frameTime && frames.numThings > 0) {
        currentFrame = (currentFrame + 1) % frames.numThings;
        elapsed = 0;
    }
}

void Sprite::update(float dt)
{
    if (!active)
        return;
    advanceFrames(dt);
}

void Sprite::draw2D()
{
    if (!active || frames.numThings == 0 || currentFrame < 0 || currentFrame >= frames.numThings)
        return;
    SpriteFrame& frame = frames.theArray[currentFrame];
    glPushMatrix();
    glTranslatef(x, y, z);
    glScalef(scale, scale, 1);
    if (rotation != 0) {
        // Moves the origin to the centre, turns, and moves back. The offsets are in unscaled units
        // because the scale is already on the matrix.
        glTranslatef(width * 0.5f, height * 0.5f, 0);
        glRotatef(rotation, 0, 0, 1);
        glTranslatef(-width * 0.5f, -height * 0.5f, 0);
    }
    if (frame.graphic)
        frame.graphic->draw2D();
    if (frame.label.text.c_str()[0] != '\0') {
        // The inner save confines labelScale to the label. Drawing the label after the graphic
        // puts it on top.
        glPushMatrix();
        glScalef(labelScale, labelScale, 1);
        frame.label.draw2D();
        glPopMatrix();
    }
    glPopMatrix();
}

// The label's measured size: widest wrapped line and the lines' total height.
static void measureLabel(const LXTextBox& label, int& lw, int& lh)
{
    // Without a font the label measures 0 by 0. Otherwise two lines of height 20 at scale 1 and
    // spacing 1.5 give a height of 60.
    lw = lh = 0;
    const FontDrawer* f = label.fontDrawer;
    if (!f)
        return;
    for (int i = 0; i < label.lines.numThings; i++) {
        int w = (int)(f->textWidth(label.lines.theArray[i]) * label.scale);
        if (w > lw)
            lw = w;
    }
    int lineHeight = f->font ? f->lineHeight : 0;
    lh = (int)(label.lines.numThings * lineHeight * label.scale * label.lineSpacing);
}

void Sprite::updateBounds()
{
    width = height = 0;
    if (frames.numThings == 0)
        return;
    // The size is the largest width and the largest height over all frames, so it stays the same
    // while the animation runs.
    for (int i = 0; i < frames.numThings; i++) {
        SpriteFrame& f = frames.theArray[i];
        if (f.graphic) {
            if (f.graphic->width > width)
                width = (float)f.graphic->width;
            if (f.graphic->height > height)
                height = (float)f.graphic->height;
        }
        if (f.label.text.c_str()[0] != '\0') {
            int lw, lh;
            measureLabel(f.label, lw, lh);
            if (lw * labelScale > width)
                width = lw * labelScale;
            if (lh * labelScale > height)
                height = lh * labelScale;
        }
    }
    // A second pass is needed because aligning a label requires the final size, which a later
    // frame may still enlarge.
    for (int i = 0; i < frames.numThings; i++) {
        LXTextBox& label = frames.theArray[i].label;
        if (label.text.c_str()[0] == '\0')
            continue;
        int lw, lh;
        measureLabel(label, lw, lh);
        int L = (int)(lw * labelScale), M = (int)(lh * labelScale);
        int Y = (int)(scale * ((height - M) * 0.5f));
        int X;
        if (labelAlignment == 1)
            X = 0;
        else if (labelAlignment == 2)
            X = (int)(width - L);
        else
            X = (int)(scale * ((width - L) * 0.5f));
        label.x = (int)(X + labelOffsetX);
        label.y = (int)(Y + labelOffsetY + 2);
    }
}

// The whole local size for an on-screen size. Owners hand a sprite its own on-screen size back
// (width x scale, to keep it while another side changes); w / scale then comes out a hair below
// the whole number at scales such as 1.1, and truncation alone would make the sprite a unit
// smaller on every such round.
static int localSize(float onScreen, float scale)
{
    int n = (int)(onScreen / scale);
    // The next whole number is taken if it still fits: for 11 on screen at scale 2, n is 5 and
    // stays 5, since 6 x 2 exceeds 11.
    if ((float)(n + 1) * scale <= onScreen)
        n++;
    return n;
}

void Sprite::setSize(float w, float h)
{
    // The arguments are on-screen sizes, and every graphic gets the same local size. The bounds
    // are then measured again, so a label larger than the graphics still decides the width or
    // height.
    for (int i = 0; i < frames.numThings; i++) {
        Graphic2D* g = frames.theArray[i].graphic;
        if (g)
            g->layoutVertices(localSize(w, scale), localSize(h, scale));
    }
    updateBounds();
}

void Sprite::setImage(const FlexImage<unsigned char>& image)
{
    if (frames.numThings == 0)
        frames.push(SpriteFrame());
    Graphic2D* g = frames.theArray[0].graphic;
    if (g && g->material) {
        // The texture is changed in place, so everything else drawing with the same texture shows
        // the new image too. Just frame 0 is handled, and a frame without a graphic or material is
        // left as it is.
        Texture::updateImage(g->material->texture0, image);
        g->setAtlasRegion(0, 0, (float)image.width, (float)image.height);
    }
    updateBounds();
}

void Sprite::setLabel(const GrowString& text)
{
    if (frames.numThings == 0)
        frames.push(SpriteFrame());
    // Frame 0's font is used for all frames, including any that had a different one.
    FontDrawer* font = frames.theArray[0].label.fontDrawer;
    for (int i = 0; i < frames.numThings; i++) {
        LXTextBox& label = frames.theArray[i].label;
        label.text = text;
        label.fontDrawer = font;
        label.layout();
    }
    updateBounds();
    // The bounds have to be measured after this reset, because both the label's size and its
    // position depend on labelScale.
    labelScale = 1.0f;
    updateBounds();
}
