// FilterPreviewPage: the thumbnail chooser that slides in over the main page from the left. A
// panel along the left edge holds a scrolling two-column grid of square thumbnails, each the
// sample picture (or the current photo) rendered with one style (mode 0), one adjustment (mode 1)
// or, in the borders mode (2), the current style framed by one border. A tap makes the entry
// current and closes the chooser; a long press on a style offers to delete or rename it; the
// borders list is headed by the crop entry and the styles list ends with the online library link.
//
// The thumbnails are rendered one at a time on the page's own threaded renderer
// (ThumbnailRenderer.cpp): every entry first at half size, then at full size, taken from the
// middle of the laid-out items outward. Main thread only, except the render itself.
//
// The class is implemented in two slices; the members below are grouped the same way:
//   FilterPreviewPage.cpp  construction, destruction, modes and lists (setMode, setStyleList,
//                          setAdjustmentList, setBorderList), makeHeader, layoutThumbnails,
//                          relayout, startSlideOut, update, draw2D, resize, and the private
//                          chooseEntry, releaseThumb, newItemObjects, deleteItemObjects, ensureFlags
//   ThumbnailRenderer.cpp  stopRenderer, pauseRenderer, resetThumbnails, requeueMod,
//                          collectRenderResult, startNextRender, thumbnailChain
#pragma once

#include "engine/FlexImage.h"
#include "engine/GrowArray.h"
#include "engine/GrowString.h"
#include "engine/ImageMod.h"
#include "scene/ScrollState.h"
#include "scene/WorldObject.h"

class PVWorldManager;
class ImageModBorder;
class ImageModderMulti;
class Sprite;
class SpriteButton;
class ExpandableSprite;
class LXTextBox;

// The two entries of the style action sheet ("PreviewPageFilterOperation") that a long press on a
// style raises, "Delete" and "Rename"; the dialog answers compare the chosen text with them. Main
// thread only; built before the program's entry runs and freed at exit (the other program-wide
// constant strings, emptyGrowString, variationName and remixLabel, live with GrowString).
extern const GrowString deleteChoice;
extern const GrowString renameChoice;

// One shown entry of the grid. The objects belong to the page; a pooled item has them inactive.
struct ThumbnailItem {
    SpriteButton* thumb = nullptr;    // the thumbnail; pressing it selects the entry
    SpriteButton* xButton = nullptr;  // updated, never drawn; while held the thumb does not select
    LXTextBox* label = nullptr;       // the entry's display name under the thumbnail
    ImageMod* mod = nullptr;          // not owned
    int x = 0, y = 0;                 // top-left corner on screen (scroll applied)
    int index = -1;                   // position of mod in entries; indexes renderFlags
    float backgroundX = 0, backgroundY = 0;  // where the frame behind the thumbnail is drawn
};

// A heading inside the list, standing before entry `index` (the entry count: after the last).
struct ChooserHeader {
    int index = 0;
    LXTextBox* title = nullptr;        // owned child of the page; "" takes no room
    LXTextBox* description = nullptr;  // owned child of the page; "" takes no room
    WorldObject* extra = nullptr;      // child of the page, not owned (crop or library button)
};

class FilterPreviewPage : public WorldObjectPage {
public:
    // The values of mode: the list the chooser shows.
    enum ChooserMode : int { kModeStyles = 0, kModeAdjustments = 1, kModeBorders = 2 };
    // The values of slidePhase.
    enum SlidePhase : int { kPhaseHidden = 0, kPhaseShown = 1, kPhaseSlidingIn = 2, kPhaseSlidingOut = 3 };

    PVWorldManager* world;  // not owned
    int pageHeight = 100;
    GrowArray<ThumbnailItem> items;  // entries laid out in view, then pooled inactive ones
    int thumbSize = 200;
    FlexImage<unsigned char>* fittedSample = nullptr;  // longer side thumbSize; owned
    FlexImage<unsigned char>* filledSample = nullptr;  // shorter side thumbSize; owned
    FlexImage<unsigned char>* renderBuffer = nullptr;  // the picture being rendered; owned
    FlexImage<unsigned char>* displayImage = nullptr;  // a finished render fitted for display; owned
    FlexImage<unsigned char>* placeholderImage = nullptr;  // (25, 25, 25, 255) everywhere; owned
    SpriteButton* closeButton = nullptr;        // owned child
    Sprite* thumbBackground = nullptr;          // owned, drawn by the page
    Sprite* thumbBackgroundHigh = nullptr;      // owned, drawn by the page
    Sprite* thumbBackgroundSelected = nullptr;  // owned, drawn by the page
    Sprite* edgeShadow = nullptr;               // owned child
    Sprite* panelBackground = nullptr;          // owned child
    ExpandableSprite* scrollIndicator = nullptr;  // owned child
    float holdTime = 0;
    // The thumb held in the last update (the item is looked up again by it, since every layout
    // rebuilds the item list); null for none.
    SpriteButton* heldThumb = nullptr;
    GrowArray<ImageMod*> entries;       // the list shown in the current mode (not owned)
    GrowArray<unsigned char> renderFlags;  // two bytes per entry: half size, full size pending
    int mode = kModeStyles;  // ChooserMode
    GrowArray<ImageMod*> styleList, adjustmentList, borderList;  // copies; mods not owned
    ImageModBorder* noBorderChoice = nullptr;     // "No Border"
    ImageModBorder* styleBorderChoice = nullptr;  // "Default Border"
    SpriteButton* cropButton = nullptr;           // owned; heads the borders list
    SpriteButton* onlineLibraryButton = nullptr;  // owned; ends the styles list
    GrowArray<ChooserHeader> headers;
    GrowArray<int> modeScrollPositions;  // scroll position last seen in each mode
    ScrollState scroll;
    float slideDuration = 0.261f;
    int slidePhase = kPhaseHidden;  // SlidePhase; above kPhaseShown exactly while a slide runs
    float slideClock = 0;
    ImageModderMulti* renderer = nullptr;  // owned
    int renderTag = -1;   // entry index of the outstanding render, -1 none
    int renderPass = 0;   // pass of the outstanding render: 0 half size, 1 full size
    int contentOverflow = 0;

    // --- Page, lists, layout, input and the slide (FilterPreviewPage.cpp). ---
    explicit FilterPreviewPage(PVWorldManager* world);
    ~FilterPreviewPage() override;

    void setMode(int mode);
    void setStyleList(const GrowArray<ImageMod*>& styles);
    void setAdjustmentList(const GrowArray<ImageMod*>& adjustments);
    void setBorderList(const GrowArray<ImageMod*>& borders, ImageModBorder* styleBorder,
                       ImageModBorder* noBorder);
    void makeHeader(int index, const GrowString& title, const GrowString& description, WorldObject* extra);
    // Places everything; with createItems false it only measures (every item becomes pooled).
    void layoutThumbnails(bool createItems);
    // Lays the chooser out again and starts its slide in.
    void relayout();
    // Starts the slide out (the page transitions call it).
    void startSlideOut();

    void update(float dt) override;
    void draw2D() override;
    void resize(int w, int h) override;
    bool isBusy() override { return slidePhase > kPhaseShown; }

    // --- Thumbnail rendering (ThumbnailRenderer.cpp). ---
    // Cancels the running render and returns once the renderer is idle.
    void stopRenderer();
    // Stops the renderer and puts the interrupted entry's pass back in the queue, so it is rendered
    // again later; the stopped picture is never shown. Used before the page's mods change or stop
    // being the page's to read (a choice, the slide out).
    void pauseRenderer();
    // Every entry renders again from scratch.
    void resetThumbnails();
    // Every item showing mod (pointer identity) renders again.
    void requeueMod(ImageMod* mod);
    // Shows a finished render on its entry.
    void collectRenderResult();
    // Starts the render of the next pending entry, if any.
    void startNextRender();
    // The chain and border a thumbnail of entry index is rendered with (pointers into the lists).
    void thumbnailChain(int index, GrowArray<ImageMod*>& chain, ImageModBorder** border);

    // Records for tests: the entry index and pass of every render started, every mod re-queued.
    GrowArray<int> startedIndices, startedPasses;
    GrowArray<ImageMod*> requeued;

private:
    // FilterPreviewPage.cpp.
    void chooseEntry(ImageMod* mod);
    void releaseThumb(SpriteButton* thumb);
    void newItemObjects(ThumbnailItem& item);
    void deleteItemObjects(ThumbnailItem& item);
    void ensureFlags(int entryCount);
};
