/*
 * Breaks a text into lines when it is set and draws the stored lines later. setText calls layout,
 * which refills lines according to fitMode and measures candidates with fits; draw2D only reads
 * the result. After a direct change to width, scale, fitMode or the font, layout must run again
 * before the line breaks follow it. Without a font, layout leaves the old lines in place.
 */
#include "scene/LXTextBox.h"

#include "scene/GLES1.h"

LXTextBox& LXTextBox::operator=(const LXTextBox& other)
{
    if (this == &other)
        return *this;
    fontDrawer = other.fontDrawer;
    width = other.width, height = other.height;
    x = other.x, y = other.y;
    scale = other.scale;
    fitMode = other.fitMode;
    active = other.active;
    text = other.text;
    // The finished lines are copied too, so the new box can draw without a layout.
    lines = other.lines;
    return *this;
}

void LXTextBox::setText(const GrowString& newText)
{
    // newText may refer to this box's own text, so it is copied before text is overwritten.
    GrowString copy = newText;
    text = copy;
    layout();
}

void LXTextBox::setText(const char* newText)
{
    text.assign(newText ? newText : "");
    layout();
}

bool LXTextBox::fits(const char* candidate) const
{
    // Needs a font; layout checks for one before it measures.
    return fontDrawer->textWidth(candidate) * scale <= (float)width;
}

static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Splits text into words at spaces, tabs and line feeds; a stretch in double quotes stays one word.
static void splitWords(const char* s, GrowArray<GrowString>& words)
{
    int i = 0;
    while (s[i]) {
        while (s[i] && isSpace(s[i]))
            i++;
        if (!s[i])
            break;
        GrowString word;
        int quotes = 0;
        // White space ends a word only after an even number of quotes: say "a b" c gives three
        // words, the quotes kept. An unclosed quote runs to the end of the text.
        while (s[i] && !(isSpace(s[i]) && quotes % 2 == 0)) {
            if (s[i] == '"')
                quotes++;
            word.appendChar(s[i]);
            i++;
        }
        words.push(word);
    }
}

void LXTextBox::layout()
{
    if (!fontDrawer)
        return;
    lines.numThings = 0;
    // Lines hold whole, valid UTF-8 characters only.
    GrowString clean = cleanUtf8(text.c_str());
    const char* s = clean.c_str();
    if (fitMode == 1) {
        if (fits(s)) {
            lines.push(clean);
            return;
        }
        // Character starts, so that a shortened line never splits a character.
        GrowArray<int> starts;
        for (int i = 0; s[i];) {
            starts.push(i);
            // The cleaned text guarantees a length of at least 1 here; a 0 would keep the loop
            // from ending.
            i += utf8SequenceLength((const unsigned char*)s + i);
        }
        // Tries the longest prefix first: "abcd" becomes "abc...", "ab...", "a...", then "...",
        // which is accepted even if too wide.
        for (int k = starts.numThings - 1; k >= 0; k--) {
            GrowString candidate;
            for (int i = 0; i < starts.theArray[k]; i++)
                candidate.appendChar(s[i]);
            candidate.append("...");
            if (fits(candidate.c_str()) || k == 0) {
                lines.push(candidate);
                return;
            }
        }
        GrowString dots;
        dots.assign("...");
        lines.push(dots);
        return;
    }
    if (fitMode == 0) {
        GrowArray<GrowString> words;
        splitWords(s, words);
        int next = 0;
        while (next < words.numThings) {
            // Taken unmeasured, so a word wider than the box gets its own line and the loop still
            // advances.
            GrowString line = words.theArray[next++];
            while (fits(line.c_str()) && next < words.numThings) {
                GrowString remembered = line;
                line.append(" ");
                line.append(words.theArray[next]);
                if (!fits(line.c_str())) {
                    line = remembered;
                    break;
                }
                next++;
            }
            lines.push(line);
        }
        return;
    }
    lines.push(clean);
}

void LXTextBox::draw2D()
{
    if (!active || !fontDrawer || lines.numThings == 0)
        return;
    const FontDrawer& f = *fontDrawer;
    int lineY = y;
    for (int i = 0; i < lines.numThings; i++) {
        if (f.font) {
            // With ascender 16, scale 1, y 100, line height 20 and the font's spacing 0.11, the
            // baseline is 16 + 100 - 2 = 114.
            int baseline = (int)(f.ascender() * scale) + lineY - (int)(f.lineSpacing * scale * f.lineHeight);
            glPushMatrix();
            glTranslatef((float)x, (float)baseline, 0);
            // Glyphs are y up and the scene is y down, hence the negative factor.
            glScalef(scale, -scale, 1);
            glColor4f(f.color[0] / 255.0f, f.color[1] / 255.0f, f.color[2] / 255.0f, 1);
            f.render(lines.theArray[i].c_str());
            glPopMatrix();
        }
        // Truncated at each line: an advance of 7.5 from 0 gives 7, then 14.
        lineY = (int)(lineY + f.lineHeight * scale * lineSpacing);
    }
}
