// The program-wide locks and strings that live beside their only users (the scene's frame lock,
// the frame border's and the watermark's image locks, the activity indicator's lock, the style
// sheet's choices) exist before any test runs; the render-job hand-off is checked with the engine.
#include <gtest/gtest.h>

#include "adjustments/Watermark.h"
#include "app/FilterPreviewPage.h"
#include "scene/WorldManager.h"
#include "services/SystemFunctionsHelper.h"
#include "styles/borders/ImageModBorderFile.h"

namespace {

TEST(ProgramObjects, LocksAndSheetChoicesExistAtStart) {
    for (LXThreadLock* lock : {&renderLock, &borderImageLock, &spinnerLock, &overlayImageLock}) {
        lock->lock();
        lock->unlock();
    }
    EXPECT_STREQ(deleteChoice.c_str(), "Delete");
    EXPECT_STREQ(renameChoice.c_str(), "Rename");
}

}  // namespace
