// The scene's text element: a box with a font, a width and a text, broken into lines by word
// wrap (fit mode 0), shortened to one line with "..." (fit mode 1), or kept as one line.
#pragma once

#include "engine/GrowArray.h"
#include "engine/GrowString.h"
#include "scene/FontDrawer.h"
#include "scene/WorldObject.h"

class LXTextBox : public WorldObject {
public:
    FontDrawer* fontDrawer = nullptr;  // not owned
    int width = 100, height = 100;
    int x = 0, y = 0;                   // top-left corner of the first line box
    GrowString text;
    GrowArray<GrowString> lines;
    float scale = 1.0f;
    int fitMode = 2;
    float lineSpacing = 1.0f;           // factor on the line advance

    LXTextBox() = default;
    LXTextBox(const LXTextBox& other) : WorldObject() { *this = other; }
    // Copies everything but the line spacing.
    LXTextBox& operator=(const LXTextBox& other);
    ~LXTextBox() override = default;

    void setText(const GrowString& newText);
    void setText(const char* newText);
    void layout();
    void draw2D() override;

    // True when text at this box's scale is no wider than the box.
    bool fits(const char* candidate) const;
};
