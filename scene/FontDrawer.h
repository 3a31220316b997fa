// One loaded texture font at one face size, with a colour, a line height and a scale.
#pragma once

#include "engine/GrowString.h"

class FTFont;

class FontDrawer {
public:
    FTFont* font = nullptr;  // none when loading failed
    float color[4];          // r, g, b, a on 0..255
    int lineHeight = 0;      // the font's line height at the face size, truncated
    float lineSpacing = 0.11f;
    float scale = 1.0f;

    // Loads the TrueType font at path with the face size in pixels (72 dpi).
    FontDrawer(const char* path, const float rgba[4], int faceSize);
    FontDrawer(const GrowString& path, const float rgba[4], int faceSize)
        : FontDrawer(path.c_str(), rgba, faceSize) {}
    ~FontDrawer();
    FontDrawer(const FontDrawer&) = delete;
    FontDrawer& operator=(const FontDrawer&) = delete;

    // Width of the text's bounding box times scale; 0 without a font.
    float textWidth(const char* text) const;
    float textWidth(const GrowString& text) const { return textWidth(text.c_str()); }
    // The font's ascender at its face size; 0 without a font.
    float ascender() const;
    // Renders one line at the current transform (font units, y up).
    void render(const char* text) const;
};

// text with every invalid UTF-8 sequence replaced by U+FFFD, so the font code never reads past the
// end of a malformed character.
GrowString cleanUtf8(const char* text);
// Length in bytes of the valid UTF-8 sequence starting at s, or 0 when s does not start one.
int utf8SequenceLength(const unsigned char* s);
