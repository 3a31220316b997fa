// The thumbnail chooser: construction, modes and lists, headings, layout, input, drawing and the
// slide. The render queue of the thumbnails is in ThumbnailRenderer.cpp.
#include "app/FilterPreviewPage.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/MainMenuPage.h"
#include "app/PVWorldManager.h"
#include "engine/ImageLoaderSaver.h"
#include "engine/ImageModderMulti.h"
#include "engine/Resample.h"
#include "services/SystemFunctionsHelper.h"
#include "scene/ExpandableSprite.h"
#include "scene/FontDrawer.h"
#include "scene/LXTextBox.h"
#include "scene/ResourcePaths.h"
#include "scene/Sprite.h"
#include "scene/SpriteButton.h"
#include "styles/borders/ImageModBorder.h"

// The sheet reports its answer as text, and dialogChoice compares that text with these two
// strings. They are therefore both the labels on the buttons and the identifiers of the actions.
const GrowString deleteChoice("Delete");
const GrowString renameChoice("Rename");

namespace {

GrowString resourcePath(const char* name) {
    GrowString path;
    bundlePathForResource(path, GrowString(name));
    return path;
}

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Height of a text box as the layout counts it: 0 without a font.
int textHeight(const LXTextBox* box) {
    // The product is cut to whole pixels. Two lines of a font 40 high, at scale 0.7 and spacing
    // 0.8, count as 44 (from 44.8).
    if (box == nullptr || box->fontDrawer == nullptr || box->fontDrawer->font == nullptr) return 0;
    return (int)(box->lines.numThings * box->fontDrawer->lineHeight * box->scale * box->lineSpacing);
}

// A line of the given height in pixels for the font (1 when the font has no height).
float lineScale(const FontDrawer* font, float pixels) {
    // A font 80 high asked for a 56 pixel line gives 0.7. The test also keeps a zero height out of
    // the division.
    if (font == nullptr || font->lineHeight <= 0) return 1.0f;
    return pixels / (float)font->lineHeight;
}

// Compares addresses and never follows them, so it may be asked about a mod that no longer exists.
bool holds(const GrowArray<ImageMod*>& list, const ImageMod* mod) {
    for (int i = 0; i < list.numThings; i++)
        if (list.theArray[i] == mod) return true;
    return false;
}

}  // namespace

FilterPreviewPage::FilterPreviewPage(PVWorldManager* wm) : world(wm) {
    const float cs = world->contentScale;
    thumbSize = (int)(200 * cs);
    scroll.maxPosition = 100;
    scroll.visibleSize = 50;
    scroll.overscroll = 100;
    // One remembered scroll position for each mode: update stores into the slot of the open mode
    // and setMode reads it back. A further mode would need a slot here, or it would share the one
    // of the styles.
    for (int i = 0; i < 3; i++) modeScrollPositions.push(0);

    GrowString atlas1 = resourcePath("texture_atlas_1.png");
    GrowString atlas3 = resourcePath("texture_atlas_3.png");

    edgeShadow = new Sprite(atlas1, 761, 261, 50, 90);
    edgeShadow->scale = cs;
    addChild(edgeShadow, 1);
    panelBackground = new Sprite(atlas1, 643, 427, 60, 60);
    panelBackground->scale = cs;
    addChild(panelBackground, 1);
    closeButton = new SpriteButton(atlas1, atlas1, world->input, 919, 179, 105, 80, 799, 179, 105, 80);
    closeButton->scale = cs;
    closeButton->updateBounds();
    addChild(closeButton, 1);
    scrollIndicator = new ExpandableSprite(atlas1, 812, 260, 18, 66);
    scrollIndicator->scale = cs;
    addChild(scrollIndicator, 1);

    // Neither this button nor the next becomes a child here. makeHeader attaches the one that the
    // heading of the mode carries, and setMode detaches it again, so the two outlive the headings.
    cropButton = new SpriteButton(atlas3, atlas3, world->input, 0, 269, 476, 146, 477, 269, 476, 146);
    cropButton->scale = cs;
    cropButton->updateBounds();
    onlineLibraryButton = new SpriteButton(atlas3, atlas3, world->input, 0, 0, 476, 222, 477, 0, 476, 222);
    onlineLibraryButton->scale = cs;
    onlineLibraryButton->updateBounds();

    // One sprite per look serves the whole grid: draw2D moves it from thumbnail to thumbnail. They
    // are not children of the page, so the destructor deletes them by hand.
    thumbBackground = new Sprite(resourcePath("preview_thumb_bg.png"), -1, -1, -1, -1);
    thumbBackgroundHigh = new Sprite(resourcePath("preview_thumb_bg_high.png"), -1, -1, -1, -1);
    thumbBackgroundSelected = new Sprite(resourcePath("preview_thumb_bg_sel.png"), -1, -1, -1, -1);
    thumbBackground->scale = thumbBackgroundHigh->scale = thumbBackgroundSelected->scale = cs;

    renderer = new ImageModderMulti(true, true, 100, 0.2f);
    renderTag = -1;

    // The sample picture the thumbnails show until a photo is loaded.
    FlexImage<unsigned char>* sample = new FlexImage<unsigned char>(10, 10, 3);
    loadImageFile(*sample, resourcePath("sample_thumb.jpg").c_str());
    const int s = thumbSize;
    // Two versions of the sample are kept: the fitted one lies inside a square of side s, the
    // filled one covers it. With s = 200, a picture of ratio 1.5 gives 200 by 133 and 300 by 200;
    // one of ratio 0.5 gives 100 by 200 and 200 by 400. An empty height counts as a square.
    float a = sample->height > 0 ? (float)sample->width / (float)sample->height : 1.0f;
    if (a > 1) {
        fittedSample = resampleImage(*sample, s, (int)(s / a));
        filledSample = resampleImage(*sample, (int)(s * a), s);
    } else {
        fittedSample = resampleImage(*sample, (int)(a * s), s);
        filledSample = resampleImage(*sample, s, sample->width > 0 ? (int)((float)s * sample->height / sample->width) : s);
    }
    delete sample;

    displayImage = new FlexImage<unsigned char>(s, s, 4);
    renderBuffer = new FlexImage<unsigned char>(10, 10, 4);
    // An opaque dark grey square, which layoutThumbnails puts on a thumbnail whose sprites were
    // just created or last belonged to another entry.
    placeholderImage = new FlexImage<unsigned char>(s, s, 4);
    for (std::size_t i = 0; i < placeholderImage->sampleCount(); i += 4) {
        placeholderImage->data[i] = placeholderImage->data[i + 1] = placeholderImage->data[i + 2] = 25;
        placeholderImage->data[i + 3] = 255;
    }
}

FilterPreviewPage::~FilterPreviewPage() {
    for (int i = 0; i < items.numThings; i++) deleteItemObjects(items.theArray[i]);
    items.freeArray();
    delete renderer;  // waits for a running render
    renderer = nullptr;
    // The pictures go after the renderer, because its deletion waits for the running render; freed
    // earlier, a buffer could vanish while that render still used it.
    delete fittedSample;
    delete filledSample;
    delete renderBuffer;
    delete displayImage;
    delete placeholderImage;
    delete thumbBackground;
    delete thumbBackgroundHigh;
    delete thumbBackgroundSelected;
    // The heading extras are children the page does not own.
    removeChild(cropButton, 1);
    removeChild(onlineLibraryButton, 1);
    // addChild was given 0 for these two, so the base does not delete them. They have to be
    // detached first, or the page would keep pointers to deleted buttons in its child list.
    delete cropButton;
    delete onlineLibraryButton;
    headers.freeArray();  // the heading texts are owned children, deleted by the base
    entries.freeArray();
    renderFlags.freeArray();
}

// --- Lists and modes. ---

void FilterPreviewPage::setMode(int newMode) {
    // The renderer stops before the lists and flags it works from are replaced.
    stopRenderer();
    renderTag = -1;
    entries.freeArray();

    for (int i = 0; i < headers.numThings; i++) {
        ChooserHeader& h = headers.theArray[i];
        // The two texts were attached as owned children, so they are detached before being deleted
        // here, which keeps the base from deleting them again. The extra is only detached, since
        // it is a button the page uses again.
        removeChild(h.title, 1);
        delete h.title;
        removeChild(h.description, 1);
        delete h.description;
        if (h.extra) removeChild(h.extra, 1);
    }
    headers.freeArray();

    int oldMode = mode;
    mode = newMode;
    if (mode == kModeAdjustments) {
        makeHeader(0, GrowString("Adjust Filters"), GrowString("Precise image adjustments."), nullptr);
        entries = adjustmentList;
    } else if (mode == kModeBorders) {
        makeHeader(0, GrowString(""), GrowString(""), cropButton);
        entries = borderList;
    } else {
        entries = styleList;
        // The index is the entry before which a heading stands. The number of entries puts this
        // one below the last style, while the 0 of the other modes puts theirs on top.
        makeHeader(entries.numThings, GrowString(""), GrowString(""), onlineLibraryButton);
    }

    // The list setters call this with the mode already open. The flags then stay, and
    // layoutThumbnails raises those of the entries that find no thumbnail of their own.
    if (mode != oldMode) {
        renderFlags.freeArray();
        for (int i = 0; i < entries.numThings * 2; i++) renderFlags.push(1);
        resetThumbnails();
    }

    scroll.position = clampInt(0, -scroll.overscroll, scroll.maxPosition + scroll.overscroll);
    // This pass creates no items and serves to measure contentOverflow, which the limits below are
    // taken from. The existing thumbnails are hidden but kept, and the second pass at the end can
    // claim them again by their mod.
    layoutThumbnails(false);

    scroll.maxPosition = contentOverflow > 0 ? contentOverflow : 0;
    scroll.visibleSize = pageHeight;
    int m = mode >= 0 && mode < modeScrollPositions.numThings ? mode : kModeStyles;
    scroll.position = modeScrollPositions.theArray[m];
    scroll.dragStartPosition = scroll.position;
    scroll.dragDistance = 0;
    scroll.velocity = 0;
    scroll.overscroll = 100;
    // The list may have become shorter since the position was stored. A stored 900 with a new
    // maximum of 300 becomes 400, and update then lets applyScrollMomentum deal with the part
    // beyond the maximum.
    scroll.position = clampInt(scroll.position, -100, scroll.maxPosition + 100);

    layoutThumbnails(true);
}

void FilterPreviewPage::setStyleList(const GrowArray<ImageMod*>& styles) {
    // Stopped even when another mode is open, as the old styles may be deleted along with their
    // list. In another mode the new list is merely stored until setMode copies it into entries.
    stopRenderer();
    styleList = styles;
    if (mode == kModeStyles) {
        // The items' mods may point at styles that were just deleted; none is matched again.
        for (int i = 0; i < items.numThings; i++) items.theArray[i].mod = nullptr;
        setMode(kModeStyles);
    }
}

void FilterPreviewPage::setAdjustmentList(const GrowArray<ImageMod*>& adjustments) {
    stopRenderer();
    adjustmentList = adjustments;
    if (mode == kModeAdjustments) {
        // With its mod cleared, an old thumbnail matches no new entry. Its sprites are still used
        // again, but with the placeholder in place of the old picture.
        for (int i = 0; i < items.numThings; i++) items.theArray[i].mod = nullptr;
        setMode(kModeAdjustments);
    }
}

void FilterPreviewPage::setBorderList(const GrowArray<ImageMod*>& borders, ImageModBorder* styleBorder,
                                      ImageModBorder* noBorder) {
    stopRenderer();
    borderList = borders;
    // Both special borders are replaced together with the list whichever mode is open, so they do
    // not lag behind it.
    styleBorderChoice = styleBorder;
    noBorderChoice = noBorder;
    if (mode == kModeBorders) {
        for (int i = 0; i < items.numThings; i++) items.theArray[i].mod = nullptr;
        setMode(kModeBorders);
    }
}

void FilterPreviewPage::makeHeader(int index, const GrowString& title, const GrowString& description,
                                   WorldObject* extra) {
    const float cs = world->contentScale;
    // The second font is preferred, then the first. Without either the pointer is null, which
    // lineScale answers with 1 and textHeight with 0, so the layout still works.
    FontDrawer* font = world->fonts.numThings > 1 ? world->fonts.theArray[1]
                                                  : (world->fonts.numThings > 0 ? world->fonts.theArray[0] : nullptr);
    auto makeBox = [&](const GrowString& text, float spacing) {
        LXTextBox* box = new LXTextBox;
        box->fontDrawer = font;
        box->width = 100;
        box->height = 100;
        box->x = box->y = 0;
        box->fitMode = 2;
        box->setText(text);
        box->width = 500;
        box->layout();
        box->lineSpacing = spacing;
        return box;
    };
    ChooserHeader h;
    h.index = index;
    h.title = makeBox(title, 0.8f);
    h.description = makeBox(description, 0.55f);
    h.extra = extra;
    headers.push(h);
    addChild(h.title, 1);
    addChild(h.description, 1);
    // The 0 leaves the button with the page, unlike the two texts above, whose 1 hands them to the
    // child list.
    if (extra) addChild(extra, 0);

    // The text may span both columns and the gap between them: 2 * 200 + 40 = 440 pixels at
    // content scale 1. The layout runs again after each change of scale, width or fit mode, as the
    // line breaks depend on them.
    const int textWidth = (int)(2 * thumbSize + 40 * cs);
    h.title->scale = 0.7f;
    h.title->layout();
    h.title->width = textWidth;
    h.title->layout();
    h.description->scale = lineScale(font, 56 * cs);
    h.description->layout();
    h.description->width = textWidth;
    h.description->layout();
    h.title->fitMode = 0;
    h.title->layout();
    h.description->fitMode = 0;
    h.description->layout();
}

// Two flags belong to an entry, at e * 2 and e * 2 + 1. The array only grows here: asked for 5
// entries while holding 6 flags, it adds 4, all raised.
void FilterPreviewPage::ensureFlags(int entryCount) {
    while (renderFlags.numThings < entryCount * 2) renderFlags.push(1);
}

// --- Layout. ---

void FilterPreviewPage::newItemObjects(ThumbnailItem& item) {
    const float cs = world->contentScale;
    FlexImage<unsigned char> image(10, 10, 4);
    // The fitted sample is just a first picture that gives the button a texture. layoutThumbnails
    // replaces it with the placeholder as soon as this method returns.
    copyImage(image, *fittedSample, false);
    // A button showing a picture through a texture of its own; the button frees the material.
    item.thumb = new SpriteButton(GrowString(""), GrowString(""), world->input, 0, 0, 0, 0, 0, 0, 0, 0);
    SpriteFrame& frame = item.thumb->frames.theArray[0];
    frame.ownedMaterial = new Material(image, GrowString(""), false);
    frame.graphic = new Graphic2D(frame.ownedMaterial);
    frame.graphic->setAtlasRegion(-1, -1, -1, -1);
    item.thumb->scale = 1;
    item.thumb->updateBounds();

    item.xButton = new SpriteButton(resourcePath("x_button.png"), resourcePath("x_button_down.png"), world->input,
                                    -1, -1, -1, -1, -1, -1, -1, -1);
    item.xButton->scale = cs;
    item.xButton->updateBounds();

    FontDrawer* font = world->fonts.numThings > 0 ? world->fonts.theArray[0] : nullptr;
    item.label = new LXTextBox;
    item.label->fontDrawer = font;
    item.label->width = 100;
    item.label->height = 100;
    item.label->setText("Filter");
    // The name may take the thumbnail's whole slot: the fitted sample of a portrait photo is
    // narrower than the slot and would cut names short that fit under the thumbnail.
    item.label->width = thumbSize;
    item.label->x = item.label->y = 0;
    item.label->layout();
    item.label->scale = lineScale(font, 50 * cs);
    item.label->layout();
    item.label->fitMode = 1;
    item.label->layout();
}

void FilterPreviewPage::deleteItemObjects(ThumbnailItem& item) {
    delete item.thumb;
    delete item.xButton;
    delete item.label;
    // A null thumb is how layoutThumbnails, update and draw2D recognise an item without sprites.
    item.thumb = nullptr;
    item.xButton = nullptr;
    item.label = nullptr;
}

// Places the panel, scroll bar, headings and entries for the present slide and scroll position.
// The old items are set aside; an entry near the screen takes back the one with its mod, the
// remaining entries get leftover or new sprites, and what is still left over is hidden for later
// use. With createItems false it finds the extent of the content and hides the thumbnails.
void FilterPreviewPage::layoutThumbnails(bool createItems) {
    const float cs = world->contentScale;
    const int W = world->screenWidth, H = world->screenHeight;
    const int panelW = (int)(614 * cs);
    // The share of the slide that has passed. A duration of 0 counts as a finished slide, which
    // also avoids the division.
    const float t = clamp01(slideDuration > 0 ? slideClock / slideDuration : 1.0f);

    int X0;
    if (slidePhase == kPhaseSlidingIn)
        X0 = (int)(-(double)panelW * (1.0 - (double)t));
    else if (slidePhase == kPhaseSlidingOut)
        X0 = (int)(-(double)panelW * (double)t);
    else if (slidePhase == kPhaseHidden)
        X0 = W;
    else
        X0 = 0;
    // This is 0 once resize has set the page height to the screen height.
    const int top = H - pageHeight;

    panelBackground->x = (float)X0;
    panelBackground->y = (float)top;
    panelBackground->z = 0;
    edgeShadow->x = X0 + panelBackground->width * panelBackground->scale;
    edgeShadow->y = (float)top;
    edgeShadow->z = 0;

    const float cw = closeButton->width * closeButton->scale;
    const float ch = closeButton->height * closeButton->scale;
    closeButton->x = X0 + panelW - cw;
    closeButton->y = top + pageHeight - ch;
    closeButton->z = 0;

    // Works back from the close button: two columns and a gap of 40 end where the button begins.
    // At scale 1, with X0 = 0 and a button 105 wide, the left column starts at 614 - 105 - 400 -
    // 40 = 69 and the right one at 309, which ends at 509.
    const int gridLeft = (int)(X0 + panelW - cw - 2 * thumbSize - 40 * cs);
    const int rightX = (int)(gridLeft + thumbSize + 40 * cs);
    const int rowHeight = (int)(thumbSize + 70 * cs);
    int y = top + (int)(40 * cs);

    // The scroll bar runs from the panel's top to the close button.
    {
        int w = (int)(scrollIndicator->naturalWidth * scrollIndicator->scale);
        int trackLength = (int)closeButton->y;
        int overshoot = 0;
        if (scroll.position < 0)
            overshoot = -scroll.position;
        else if (scroll.position - scroll.maxPosition > 0)
            overshoot = scroll.position - scroll.maxPosition;
        // The bar covers the visible share of the content. With a track of 900, 1000 visible and a
        // maximum of 1000 it is 450 long, and at position 500 it starts 225 below the top. Pulling
        // 100 past the end adds to the denominator and shortens the bar to 428.
        int denominator = overshoot + scroll.maxPosition + scroll.visibleSize;
        int h = denominator > 0 ? (int)((float)trackLength * scroll.visibleSize / denominator) : trackLength;
        float fraction;
        // When the content fits, the maximum is 0 and cannot be divided by, so the bar rests at
        // the top, or at the bottom while the list is pulled further down.
        if (scroll.maxPosition != 0)
            fraction = clamp01((float)scroll.position / (float)scroll.maxPosition);
        else
            fraction = scroll.position > 0 ? 1.0f : 0.0f;
        scrollIndicator->setSize(w, h);
        scrollIndicator->x = X0 + panelW - 4 - w;
        scrollIndicator->y = (int)(top + (trackLength - h) * fraction);
    }

    GrowArray<ThumbnailItem> aside = items;
    items.freeArray();
    contentOverflow = 0;
    // Entries up to a fifth of the page outside the screen also get sprites, so they exist before
    // they scroll into view. For a page of 1000 with top at 0 the range is -200 to 1200; a row 270
    // high at -460 still counts, one at -480 does not.
    const int visMin = (int)(-0.2 * pageHeight - top);
    const int visMax = (int)(top + 1.2 * pageHeight);
    std::printf("min and max thumb pos %i %i\n", visMin, visMax);

    const int p = scroll.position;
    // e is the next entry, and c gives its column: even is left, odd is right. y is the top of the
    // current row in unscrolled content, so p is subtracted only where something is placed and the
    // measured extent does not depend on scrolling.
    int e = 0, c = 0, nextHeader = 0, x = gridLeft;
    const int n = entries.numThings;
    bool placedEntry = false;
    while (e < n || nextHeader < headers.numThings) {
        bool headingPlaced = false;
        // The second condition places a heading whose index lies beyond the list once the entries
        // run out. Each round therefore advances either e or nextHeader, and the loop ends.
        if (nextHeader < headers.numThings && (headers.theArray[nextHeader].index <= e || e >= n)) {
            ChooserHeader& h = headers.theArray[nextHeader];
            // y still points at the top of the last row of entries, so a heading below it has to
            // step over that row first.
            if (e > 0) y += rowHeight;
            y += (int)(50 * cs);
            x = gridLeft;
            if (h.title->text.c_str()[0] != '\0') {
                h.title->x = x;
                h.title->y = y - p;
                y += (int)(10 * cs) + textHeight(h.title);
            }
            if (h.description->text.c_str()[0] != '\0') {
                h.description->x = x;
                h.description->y = y - p;
                y += (int)(30 * cs) + textHeight(h.description);
            }
            // The cast gives null both for a heading without an extra and for an extra that is not
            // a sprite. The button is drawn 17 up and left of the text position, and the next row
            // starts 30 below its lower edge: from y = 90, a button 146 high ends at 219 and y
            // becomes 249.
            if (Sprite* extra = dynamic_cast<Sprite*>(h.extra)) {
                extra->x = x - 17 * cs;
                extra->y = y - p - 17 * cs;
                extra->z = 0;
                y = (int)((int)(y + extra->height * extra->scale) - 17 * cs) + (int)(30 * cs);
            }
            nextHeader++;
            // An even value sends the next entry to the left column, and headingPlaced keeps it
            // from adding another row height, since y is already below the heading.
            c = 2;
            headingPlaced = true;
            placedEntry = false;
        }
        if (e < n) {
            if (c % 2 == 0) {
                x = gridLeft;
                if (!headingPlaced && e != 0) y += rowHeight;
            } else {
                x = rightX;
            }
            if (createItems && y - p + rowHeight > visMin && y - p < visMax) {
                ThumbnailItem item;
                // An entry that was already laid out keeps its sprites and with them its finished
                // picture. The match is taken out of the list, so a mod listed twice cannot give
                // the same sprites to two entries.
                for (int k = 0; k < aside.numThings; k++) {
                    if (aside.theArray[k].mod == entries.theArray[e] && aside.theArray[k].thumb != nullptr) {
                        item = aside.theArray[k];
                        for (int j = k + 1; j < aside.numThings; j++) aside.theArray[j - 1] = aside.theArray[j];
                        aside.numThings--;
                        break;
                    }
                }
                if (item.thumb == nullptr) {
                    // No thumbnail shows this entry yet, so both its flags are raised for
                    // rendering. The flags may be fewer than the entries after a list was replaced
                    // in the open mode, so they are extended before being written.
                    ensureFlags(e + 1);
                    renderFlags.theArray[e * 2] = 1;
                    renderFlags.theArray[e * 2 + 1] = 1;
                }
                item.mod = entries.theArray[e];
                item.x = x;
                item.y = y - p;
                item.index = e;
                items.push(item);
            }
            c++;
            e++;
            placedEntry = true;
        }
    }
    // y is the top of the last row, so the height of that row is added unless a heading came last.
    // Three styles at scale 1 and top 0 fill rows at 40 and 310, the heading starts at 630, its
    // button of 222 takes y to 865, and the end is 905; a page of 800 then overflows by 105.
    int end = y + (int)(40 * cs) + (placedEntry ? rowHeight : 0);
    if (end - pageHeight > 0) contentOverflow = end - pageHeight;

    const float bgWidth = thumbBackground->width * thumbBackground->scale;
    for (int i = 0; i < items.numThings; i++) {
        ThumbnailItem& item = items.theArray[i];
        if (item.thumb == nullptr) {
            // Leftover sprites are handed out only now, after the entries had their chance to
            // claim their own; done in the loop above, one entry could take the picture a later
            // one still needs. Taking from the end uses up the sprites that were already hidden
            // first.
            if (aside.numThings > 0) {
                ThumbnailItem& last = aside.theArray[aside.numThings - 1];
                item.thumb = last.thumb;
                item.xButton = last.xButton;
                item.label = last.label;
                aside.numThings--;
            } else {
                newItemObjects(item);
            }
            item.thumb->setImage(*placeholderImage);
        }
        item.thumb->x = (float)item.x;
        item.thumb->y = (float)item.y;
        item.thumb->z = 0;
        item.thumb->active = true;
        item.xButton->x = item.thumb->x + bgWidth - item.xButton->width * item.xButton->scale - (int)(20 * cs);
        item.xButton->y = (float)(item.y - (int)(16 * cs));
        item.xButton->z = 0;
        item.xButton->active = true;
        item.label->x = item.x;
        item.label->y = (int)((int)(5 * cs) + item.y + item.thumb->height * item.thumb->scale);
        if (item.mod) item.label->setText(item.mod->displayName);
        item.label->active = true;
        item.backgroundX = item.x - 17 * cs;
        item.backgroundY = item.y - 17 * cs;
    }
    for (int i = 0; i < aside.numThings; i++) {
        ThumbnailItem item = aside.theArray[i];
        // Hidden items keep their mod, so an entry that scrolls back can find its picture again,
        // provided its sprites were not given to another entry meanwhile.
        if (item.thumb) item.thumb->active = false;
        if (item.xButton) item.xButton->active = false;
        if (item.label) item.label->active = false;
        items.push(item);
    }
}

// --- Opening and closing. ---

void FilterPreviewPage::relayout() {
    if (mode == kModeBorders) resetThumbnails();
    slidePhase = kPhaseSlidingIn;
    slideClock = 0;
    layoutThumbnails(true);
    // Opening starts inside the limits, even if the chooser was left while pulled past an end.
    int p = clampInt(scroll.position, 0, contentOverflow > 0 ? contentOverflow : 0);
    scroll.maxPosition = contentOverflow > 0 ? contentOverflow : 0;
    scroll.visibleSize = pageHeight;
    scroll.position = p;
    scroll.dragStartPosition = p;
    scroll.dragDistance = 0;
    scroll.velocity = 0;
    scroll.overscroll = 100;
    scroll.position = clampInt(scroll.position, -100, scroll.maxPosition + 100);
    // A thumbnail still marked as pressed from before would otherwise count toward a long press
    // once the slide is over.
    for (int i = 0; i < items.numThings; i++)
        if (items.theArray[i].thumb) releaseThumb(items.theArray[i].thumb);
}

void FilterPreviewPage::startSlideOut() {
    // Once the chooser has gone the main page changes the mods again, so no render may be left
    // running on them.
    pauseRenderer();
    slidePhase = kPhaseSlidingOut;
    slideClock = 0;
}

void FilterPreviewPage::releaseThumb(SpriteButton* thumb) {
    // update counts the hold from this mark, so clearing it ends the press for a gesture that was
    // taken as something else.
    thumb->down = false;
    thumb->currentFrame = 0;
    thumb->animationMode = 2;
}

// --- Input. ---

void FilterPreviewPage::chooseEntry(ImageMod* m) {
    // The choice changes the variables of the mods a running render reads.
    pauseRenderer();
    // The kind decides the branch and is what makes the cast to a border valid.
    if (m->getModKind() == kModBorder) {
        world->setBorder(static_cast<ImageModBorder*>(m));
    } else {
        // Read before setStyle, which may change it. Choosing the current style again thus does
        // not queue its thumbnail for another render.
        ImageMod* s = world->currentStyle;
        world->setStyle(m);
        if (m != s) requeueMod(m);
    }
    world->transitionState = PVWorldManager::kTransitionChooserChose;
}

void FilterPreviewPage::update(float dt) {
    const float cs = world->contentScale;
    WorldObjectPage::update(dt);

    // The slide: no input and no new render while it runs.
    if (slideClock > slideDuration) {
        // The clock is back at 0 outside a slide, so this end step runs once per slide.
        slidePhase = slidePhase == kPhaseSlidingOut ? kPhaseHidden : kPhaseShown;
        slideClock = 0;
        layoutThumbnails(true);
        return;
    }
    if (slidePhase == kPhaseSlidingIn || slidePhase == kPhaseSlidingOut) {
        // Laid out before the clock advances, so the first frame shows the slide at its very
        // start.
        layoutThumbnails(true);
        slideClock += dt;
        return;
    }

    InputTracker* in = world->input;
    const float down = in->value(touch1Down);
    const float dx = in->value(touch1X) - in->value(lastTouchX);
    const float dy = in->value(touch1Y) - in->value(lastTouchY);

    // The long press on a style offers its actions.
    if (holdTime > 1.15f && heldThumb != nullptr) {
        // Reset at once, or the sheet would be raised again in the next frame while the finger is
        // still down.
        holdTime = 0;
        // The button is looked up among the items because sprites move from entry to entry; its
        // item tells which mod it shows now.
        ThumbnailItem* held = nullptr;
        for (int i = 0; i < items.numThings && held == nullptr; i++)
            if (items.theArray[i].thumb == heldThumb) held = &items.theArray[i];
        if (held != nullptr) {
            releaseThumb(held->thumb);
            if (held->mod != nullptr && holds(styleList, held->mod)) {
                // The answer arrives later through dialogChoice, which finds the style in
                // heldStyle. Adjustments and borders are not in styleList and so get no sheet.
                world->heldStyle = held->mod;
                GrowString title("What would you like to do with the style ");
                title.append(held->mod->displayName);
                title.append("?");
                GrowArray<GrowString> choices;
                choices.push(deleteChoice);
                choices.push(renameChoice);
                systemFunctions().showActionSheet(world, GrowString("PreviewPageFilterOperation"), title, choices);
            }
        }
    }

    if (closeButton->clicked) {
        world->transitionState = PVWorldManager::kTransitionCloseChooser;
        return;
    }
    if (down > 0 && std::fabs(dx) > std::fabs(dy) && std::fabs(dx) > 50) {
        // A sideways swipe is not a press on the thumbnail it began on. Either direction releases
        // the thumbnails, but only one to the left closes the chooser.
        for (int i = 0; i < items.numThings; i++)
            if (items.theArray[i].thumb) releaseThumb(items.theArray[i].thumb);
        if (dx < -50) {
            world->transitionState = PVWorldManager::kTransitionCloseChooser;
            return;
        }
    } else if (cropButton->clicked) {
        if (world->sourcePhoto != nullptr)
            world->transitionState = PVWorldManager::kTransitionCropFromChooser;
        else
            systemFunctions().showAlert(GrowString("No Photo Loaded"), GrowString("Can't crop because no photo is loaded."));
        return;
    } else if (onlineLibraryButton->clicked) {
        if (systemFunctions().isNetworkReachable())
            openWebServerPage(world, "/zez2_aziziv_urorazado");
        else
            systemFunctions().showAlert(GrowString("Internet connection Unavailable"),
                                        GrowString("You do not appear to be connected to the internet. Please try "
                                                   "again when a connection is available."));
        return;
    }

    // Scrolling.
    if (down > 0) {
        if (!scroll.dragging) {
            // The position at the start of the drag is held fixed, and the list follows the finger
            // from there: starting at 300, a dy of -80 gives 380.
            scroll.dragStartPosition = scroll.position;
            scroll.dragDistance = 0;
        }
        scroll.dragging = true;
        if (std::fabs(dy) > std::fabs(dx)) {
            int p = scroll.dragStartPosition - (int)dy;
            // Adds up the movement in both directions, so a drag that returns to its start is
            // still not taken for a tap. The sum lasts until the next drag begins, which covers
            // the frame in which the finger lifts.
            scroll.dragDistance += std::abs(p - scroll.position);
            // The movement of this frame becomes the speed for the momentum. A frame without
            // movement leaves the earlier value.
            if (p != scroll.position) scroll.velocity = (float)(p - scroll.position);
            scroll.position = clampInt(p, -scroll.overscroll, scroll.maxPosition + scroll.overscroll);
        }
        layoutThumbnails(true);
    } else if (in->value(scrollWheelY) != 0) {
        // The mouse wheel moves the list as a drag does, without momentum or overscroll.
        scroll.dragging = false;
        scroll.velocity = 0;
        scroll.position = clampInt(scroll.position + (int)in->value(scrollWheelY), 0, scroll.maxPosition);
        layoutThumbnails(true);
    } else {
        scroll.dragging = false;
        // Also runs at zero speed while the list stands beyond a limit, so it is not left there.
        if (scroll.velocity != 0 || scroll.position < 0 || scroll.position > scroll.maxPosition) {
            applyScrollMomentum(scroll, dt);
            layoutThumbnails(true);
        }
    }
    if (mode >= 0 && mode < modeScrollPositions.numThings) modeScrollPositions.theArray[mode] = scroll.position;

    collectRenderResult();

    // The entries: a tap chooses, a hold counts toward the long press.
    bool anyHeld = false;
    for (int i = 0; i < items.numThings; i++) {
        ThumbnailItem& item = items.theArray[i];
        if (item.thumb == nullptr) continue;
        item.thumb->update(dt);
        item.xButton->update(dt);
        // The limit grows with the content scale: 30 at scale 1, 60 at scale 2. Hidden items are
        // passed over, since their position is out of date.
        if (std::abs(scroll.dragDistance) < 30 * cs && item.thumb->active) {
            if (item.thumb->down) anyHeld = true;
            if (!item.xButton->down && item.thumb->clicked) {
                // A choice ends the frame, so at most one entry is chosen and no new render starts
                // on mods that were just changed.
                chooseEntry(item.mod);
                return;
            }
            if (item.thumb->down) {
                holdTime += dt;
                heldThumb = item.thumb;
            }
        }
    }
    // anyHeld is set only below the drag limit, so scrolling cancels a long press just as lifting
    // the finger does.
    if (!anyHeld) holdTime = 0;

    if (scroll.velocity < 100) startNextRender();
}

// --- Drawing and size. ---

void FilterPreviewPage::draw2D() {
    const float cs = world->contentScale;
    WorldObjectPage::draw2D();
    // The thumbnails are not children of the page, so the base has not drawn them. Background,
    // picture and label are drawn in that order, each over the one before.
    for (int i = 0; i < items.numThings; i++) {
        ThumbnailItem& item = items.theArray[i];
        if (item.thumb == nullptr || !item.thumb->active) continue;
        Sprite* backgrounds[3] = {thumbBackground, thumbBackgroundHigh, thumbBackgroundSelected};
        for (Sprite* b : backgrounds) {
            b->x = item.backgroundX;
            b->y = item.backgroundY;
            b->z = 0;
        }
        Sprite* background = thumbBackground;
        // Pressed wins over selected, and uses the same drag limit as the tap in update, so the
        // highlight goes out once the press has turned into scrolling.
        if (item.thumb->down && std::abs(scroll.dragDistance) < 30 * cs && !item.xButton->down)
            background = thumbBackgroundHigh;
        else if (item.mod != nullptr &&
                 (item.mod == (ImageMod*)world->currentBorder || item.mod == world->currentStyle))
            background = thumbBackgroundSelected;
        background->draw2D();
        item.thumb->draw2D();
        item.label->draw2D();
    }
}

void FilterPreviewPage::resize(int w, int h) {
    WorldObjectPage::resize(w, h);
    pageHeight = world->screenHeight;
    edgeShadow->setSize(edgeShadow->width * edgeShadow->scale, (float)h);
    panelBackground->setSize(614 * world->contentScale, (float)pageHeight);
    // The sprites are thrown away rather than moved, so the layout below finds nothing to match,
    // builds new ones and raises the flags of the entries near the screen again.
    for (int i = 0; i < items.numThings; i++) deleteItemObjects(items.theArray[i]);
    items.freeArray();
    // It may point at one of the buttons just deleted.
    heldThumb = nullptr;
    layoutThumbnails(true);
}
