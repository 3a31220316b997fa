// MainInterfacePage: the main editing page (the styled photo, its controls, the crop editor). At
// this stage it holds only what the world manager's start-up and refresh steps call; the page's
// widgets, preview pipeline and positioner are added on top of this surface.
#pragma once

#include "engine/FlexImage.h"
#include "scene/WorldObject.h"

class PVWorldManager;
class ImageModBorder;

class MainInterfacePage : public WorldObjectPage {
public:
    PVWorldManager* world;                 // not owned
    ImageModBorder* lastBorder = nullptr;  // the border the preview master was built for; compared only

    explicit MainInterfacePage(PVWorldManager* world);
    ~MainInterfacePage() override;

    // The photo the page previews (borrowed from the world manager; null for none).
    void setPhoto(FlexImage<unsigned char>* photo, bool newPhoto);
    // Rebuilds the preview master for the current border geometry.
    void refreshFromMaster();
    // Renders a new preview with the current processing chain.
    void requestPreview();
    // Slider value and labels from the world manager's slider target.
    void syncSliderToTarget();
    // Lays the controls out for the screen, ending any running slide.
    void layout();

    void resize(int w, int h) override;

    // Calls of the refresh steps so far (for tests of the world manager).
    int refreshCount = 0, previewRequests = 0, sliderSyncs = 0, layouts = 0;
    FlexImage<unsigned char>* photo = nullptr;  // borrowed
};
