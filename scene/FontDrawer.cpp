/*
 * Measures and renders text through FTGL. Both textWidth and render pass their text through
 * cleanUtf8, which steps along it with utf8SequenceLength, so FTGL gets the same valid bytes for
 * measuring as for drawing. If loading fails, font stays null and the metrics read 0 while render
 * does nothing.
 */
#include "scene/FontDrawer.h"

#include <FTGL/ftgl.h>

#include <cmath>
#include <cstdio>

int utf8SequenceLength(const unsigned char* s)
{
    unsigned char c = s[0];
    if (c == 0)
        return 0;
    if (c < 0x80)
        return 1;
    int n;
    unsigned int cp;
    // C0 and C1 could only begin overlong forms and F5 upward would pass U+10FFFF, so neither
    // range is accepted.
    if (c >= 0xC2 && c <= 0xDF)
        n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4, cp = c & 0x07;
    else
        return 0;
    for (int i = 1; i < n; i++) {
        if ((s[i] & 0xC0) != 0x80)
            return 0;  // also stops at the terminating NUL
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    // E0 80 80 passes the loop but decodes to 0, below 0x800, so it is refused as overlong.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

GrowString cleanUtf8(const char* text)
{
    GrowString out;
    if (!text)
        return out;
    const unsigned char* s = (const unsigned char*)text;
    while (*s) {
        int n = utf8SequenceLength(s);
        if (n == 0) {
            out.append("\xEF\xBF\xBD");
            // Skipping a single byte keeps a valid character that follows: E2 41 becomes U+FFFD
            // and "A".
            s++;
            continue;
        }
        for (int i = 0; i < n; i++)
            out.appendChar((char)s[i]);
        s += n;
    }
    return out;
}

FontDrawer::FontDrawer(const char* path, const float rgba[4], int faceSize)
{
    for (int i = 0; i < 4; i++)
        color[i] = rgba[i];
    FTFont* f = new FTTextureFont(path);
    if (f->Error()) {
        delete f;
        std::printf("Font failed to load: %s\n", path);
        return;
    }
    f->FaceSize((unsigned int)(faceSize > 0 ? faceSize : 1), 72);
    font = f;
    lineHeight = (int)f->LineHeight();
}

FontDrawer::~FontDrawer() { delete font; }

float FontDrawer::textWidth(const char* text) const
{
    if (!font)
        return 0;
    GrowString clean = cleanUtf8(text);
    FTBBox box = font->BBox(clean.c_str());
    // Only the width includes scale; ascender and render leave it to the caller.
    return std::fabs(box.Upper().Xf() - box.Lower().Xf()) * scale;
}

float FontDrawer::ascender() const { return font ? font->Ascender() : 0.0f; }

void FontDrawer::render(const char* text) const
{
    if (!font)
        return;
    GrowString clean = cleanUtf8(text);
    font->Render(clean.c_str());
}
