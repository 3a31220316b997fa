// FilterPreviewPage: the thumbnail chooser for styles (mode 0), adjustments (mode 1) and borders
// (mode 2). At this stage it holds the lists the world manager hands it and the re-queueing of a
// mod's thumbnails; the panel, grid and thumbnail renderer are added on top of this surface.
#pragma once

#include "engine/GrowArray.h"
#include "engine/ImageMod.h"
#include "scene/WorldObject.h"

class PVWorldManager;
class ImageModBorder;

class FilterPreviewPage : public WorldObjectPage {
public:
    PVWorldManager* world;  // not owned
    int mode = 0;           // 0 styles, 1 adjustments, 2 borders

    // The lists shown, as the world manager last handed them (pointers into its lists).
    GrowArray<ImageMod*> styleList;
    GrowArray<ImageMod*> adjustmentList;
    GrowArray<ImageMod*> borderList;
    ImageModBorder* styleBorderChoice = nullptr;
    ImageModBorder* noBorderChoice = nullptr;

    explicit FilterPreviewPage(PVWorldManager* world);
    ~FilterPreviewPage() override;

    void setMode(int mode);
    void setStyleList(const GrowArray<ImageMod*>& list);
    void setAdjustmentList(const GrowArray<ImageMod*>& list);
    void setBorderList(const GrowArray<ImageMod*>& list, ImageModBorder* styleBorder,
                       ImageModBorder* noBorder);
    // Every thumbnail of that mod (pointer identity) is rendered again.
    void requeueMod(ImageMod* mod);
    void resize(int w, int h) override;

    GrowArray<ImageMod*> requeued;  // the mods re-queued so far (for tests)
};
