#include "scene/ExpandableSprite.h"

#include "scene/GLES1.h"

ExpandableSprite::ExpandableSprite(const GrowString& path, int rx, int ry, int rw, int rh)
{
    fileName = path;
    int X, Y, W, H;
    if (rx == -1 || ry == -1 || rw == -1 || rh == -1) {
        Sprite whole(path, -1, -1, -1, -1);
        X = 0, Y = 0;
        W = (int)whole.width, H = (int)whole.height;
    } else {
        X = rx, Y = ry, W = rw, H = rh;
    }
    int c1 = (int)(W * (1.0 / 3.0)), c2 = (int)(W * (2.0 / 3.0));
    int r1 = (int)(H * (1.0 / 3.0)), r2 = (int)(H * (2.0 / 3.0));
    auto part = [&](float px, float py, float pw, float ph) {
        Sprite* s = new Sprite(path, px, py, pw, ph);
        parts.push(s);
        return s;
    };
    bottomLeft = part(X, Y, c1, r1);
    bottomRight = part(X + c2, Y, W - c2, r1);
    topLeft = part(X, Y + r2, c1, H - r2);
    topRight = part(X + c2, Y + r2, W - c2, H - r2);
    bottom = part(X + c1, Y, c2 - c1, r1);
    top = part(X + c1, Y + r2, c2 - c1, H - r2);
    left = part(X, Y + r1, c1, r2 - r1);
    right = part(X + c2, Y + r1, W - c2, r2 - r1);
    centre = part(X + c1, Y + r1, c2 - c1, r2 - r1);
    naturalWidth = currentWidth = W;
    naturalHeight = currentHeight = H;
    setSize(W, H);
    minWidth = (int)(topRight->width * topRight->scale + topLeft->width * topLeft->scale + 1);
    minHeight = (int)(bottomLeft->height * bottomLeft->scale + topLeft->height * topLeft->scale + 1);
}

ExpandableSprite::~ExpandableSprite()
{
    for (int i = 0; i < parts.numThings; i++)
        delete parts.theArray[i];
}

static float onScreenW(const Sprite* s) { return s->width * s->scale; }
static float onScreenH(const Sprite* s) { return s->height * s->scale; }

static void place(Sprite* s, float px, float py)
{
    s->x = px, s->y = py, s->z = 0;
}

// The local size for an on-screen size: owners read a frame's size back as
// (int)(current x scale) and hand it to setSize again (a bar keeping its height while it takes a
// new width), so a local size that shows exactly the asked size is taken where one exists. Plain
// truncation of size / scale loses a local unit at scales such as 1.1 on every such round, and a
// bar laid out again and again would shrink step by step.
static int localSize(int onScreen, float scale)
{
    int n = (int)(onScreen / scale);
    if ((int)(n * scale) != onScreen && (int)((n + 1) * scale) == onScreen)
        n++;
    return n;
}

void ExpandableSprite::setSize(int w, int h)
{
    currentWidth = localSize(w, scale);
    currentHeight = localSize(h, scale);
    if (currentWidth < minWidth)
        currentWidth = minWidth;
    if (currentHeight < minHeight)
        currentHeight = minHeight;
    int MW = (int)(currentWidth - (onScreenW(topRight) + onScreenW(topLeft)));
    int MH = (int)(currentHeight - (onScreenH(bottomLeft) + onScreenH(topLeft)));

    place(topLeft, 0, 0);
    top->setSize(MW, onScreenH(top));
    place(top, topLeft->x + onScreenW(topLeft), topLeft->y);
    place(topRight, top->x + onScreenW(top), topLeft->y);
    left->setSize(onScreenW(left), MH);
    place(left, topLeft->x, topLeft->y + onScreenH(topLeft));
    centre->setSize(MW, MH);
    place(centre, left->x + onScreenW(left), left->y);
    right->setSize(onScreenW(right), MH);
    place(right, centre->x + onScreenW(centre), centre->y);
    place(bottomLeft, left->x, left->y + onScreenH(left));
    bottom->setSize(MW, onScreenH(bottom));
    place(bottom, bottomLeft->x + onScreenW(bottomLeft), bottomLeft->y);
    place(bottomRight, bottom->x + onScreenW(bottom), bottomLeft->y);
}

void ExpandableSprite::draw2D()
{
    if (!active)
        return;
    glPushMatrix();
    glTranslatef((float)x, (float)y, 0);
    glScalef(scale, scale, 1);
    for (int i = 0; i < parts.numThings; i++)
        parts.theArray[i]->draw2D();
    glPopMatrix();
}
