// Support of the tests of the main page and its preview: a world manager on the generated resources (or
// the test's own default styles), a synthetic photo, frames drawn into the headless framebuffer
// (the full preview starts and is collected in the draw pass), and direct renders of the chain to
// compare the page's pictures with.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/MainInterfacePage.h"
#include "app/MainInterfacePositioner.h"
#include "testsupport/PageTest.h"
#include "testsupport/Pictures.h"

namespace apptest {

class MainPageTest : public PageTest {
protected:
    MainInterfacePage& page() { return *world->mainInterfacePage; }
    MainInterfacePositioner& positioner() { return *world->mainInterfacePage->positioner; }
    // Starts on the styles (none: the generated defaults) and makes the GL surface w x h.
    PVWorldManager& openMain(const std::vector<std::pair<std::string, std::string>>& styles, int w = 640,
                             int h = 960, float scale = 1.0f);
    // Hands a photo to the world manager and runs one frame.
    void loadPhoto(int w = 900, int h = 1200);
    // Drawn frames until the page shows a full result newer than the ones counted so far (bounded);
    // false on a timeout.
    bool waitForFullPreview(double seconds = 30);
    // The laid-out picture rendered with the chain including the border, as a 4-channel image.
    std::unique_ptr<FlexImage<unsigned char>> directFullRender();
    // The half-size picture rendered inline with the chain and fitted back to full size.
    std::unique_ptr<FlexImage<unsigned char>> directHalfRender();
};

}  // namespace apptest
