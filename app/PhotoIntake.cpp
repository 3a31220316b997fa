// The final picture of the loaded photo and its save.
#include "app/PhotoIntake.h"

#include <cstdio>
#include <new>
#include <string>

#include "app/MainInterfacePage.h"
#include "app/MainInterfacePositioner.h"
#include "app/PVWorldManager.h"
#include "engine/ImageModderMulti.h"
#include "services/SystemFunctionsHelper.h"
#include "services/UserDefaults.h"
#include "base/ThreadObject.h"
#include "styles/borders/BorderList.h"
#include "styles/borders/ImageModBorder.h"

FlexImage<unsigned char>* renderFinalPicture(PVWorldManager& world, int size, const CropFractions& crop) {
    if (world.sourcePhoto == nullptr) return nullptr;
    // The canvas: the bordered picture reduced to a size x size box (never enlarged), or the
    // cropped photo with its longer side at size.
    // Where the canvas is the photo unchanged, the render reads the photo itself and fills it.
    GrowArray<ImageMod*> chain;
    world.buildProcessingChain(chain, true);
    const FlexImage<unsigned char>* start = nullptr;
    FlexImage<unsigned char>* result = nullptr;
    try {
        result = world.modder != nullptr
                     ? prepareFinalCanvas(*world.sourcePhoto, world.effectiveBorder(), size, &crop, chain, &start)
                     : renderFinalCanvas(*world.sourcePhoto, world.effectiveBorder(), size, &crop);
    } catch (const std::bad_alloc&) {
        result = nullptr;
    }
    // The final renderer is not threaded: render returns with the picture finished, its tiles run
    // on the high-priority pool. A canvas or a render that ran out of memory gives no picture.
    if (result != nullptr && result->data != nullptr && world.modder != nullptr &&
        (chain.numThings > 0 || start != nullptr)) {
        world.modder->render(chain, result, -1, 0, start);
        const std::string failure = world.modder->lastFailure();
        if (!failure.empty()) {
            std::fprintf(stderr, "vavivazir: the final render failed: %s\n", failure.c_str());
            delete result;
            result = nullptr;
        }
    }
    if (result != nullptr && result->data == nullptr) {
        std::fprintf(stderr, "vavivazir: not enough memory for the final picture\n");
        delete result;
        result = nullptr;
    }
    chain.freeArray();
    return result;
}

// A new photo becomes the source photo and the main page's picture; an open menu closes.
void PVWorldManager::imageLoaded(FlexImage<unsigned char>* photo) {
    if (photo == nullptr) return;
    incrementUserDefault("statTotalPhotosLoaded");
    showActivityIndicator();
    if (sourcePhoto != photo) delete sourcePhoto;  // its samples, metadata and name with it
    sourcePhoto = photo;
    // The new photo's layout ends a running slide at once. A menu that was sliding open then never
    // counts as open, and would stay in the page lists under the main page: it is closed like an
    // open one.
    const bool menuOpening = mainInterfacePage && mainInterfacePage->positioner &&
                             mainInterfacePage->positioner->kind == MainInterfacePositioner::kSlideMenuOpen;
    // The page builds its preview masters and renders the half-size preview in this call.
    if (mainInterfacePage) mainInterfacePage->setPhoto(sourcePhoto, true);
    // Hidden from a worker, so the indicator goes only after the hand-over.
    startThreadObject(new ThreadObject(hideActivityIndicator, nullptr, nullptr, 0.5f));
    if (menuOpening)
        transitionState = kTransitionCloseMenu;
    else
        closeMenu();
}

FlexImage<unsigned char>* PVWorldManager::renderFinalImage(int size) {
    return renderFinalPicture(*this, size, mainPageCrop(*this));
}

CropFractions mainPageCrop(PVWorldManager& world) {
    return world.mainInterfacePage ? world.mainInterfacePage->crop : CropFractions();
}

bool savePhotoAtSize(PVWorldManager& world, int size) {
    std::printf("should save at %i pixels\n", size);
    showActivityIndicator();
    SystemFunctionsHelper& platform = systemFunctions();
    bool saved = false;
    if (world.sourcePhoto != nullptr) {
        incrementUserDefault("statLibrarySaves");
        FlexImage<unsigned char>* picture = world.renderFinalImage(size);
        const bool rendered = picture != nullptr;
        if (rendered) saved = platform.saveImageToLibrary(*picture, world.sourcePhoto->metadata);
        delete picture;
        if (!rendered)
            platform.showAlert(GrowString("Photo Not Saved"),
                               GrowString("There is not enough memory to render the photo at this size. Choose a "
                                          "smaller size, or close other programs, and try again."));
        else if (!saved)
            platform.showAlert(GrowString("Photo Not Saved"),
                               GrowString("The photo could not be saved to your pictures folder. Check that "
                                          "the folder exists, can be written and has free space, then try again."));
    } else {
        platform.showAlert(GrowString("No Photo Loaded"), GrowString("Can't save because no photo is loaded."));
    }
    startThreadObject(new ThreadObject(hideActivityIndicator, nullptr, nullptr, 0.5f));
    world.closeMenu();
    return saved;
}
