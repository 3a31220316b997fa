// The main page's preview: the screen-sized masters cut from the photo, the half-size picture
// rendered at once on the main thread, the tagged full-size render on a worker started from the
// draw pass 0.1 s after the last change, and the tiny bubble preview on its own low-priority worker.
//
// The threaded renderers apply the mods they are given until they are done, so they are given
// clones made here on the main thread (fullChain, tinyChain), freed only once their render ended.
// fullPreviewImage is touched only while the full renderer is done, tinyMaster only while the tiny
// renderer is done or has just reported its result.
#include <cstdio>
#include <cstdlib>

#include "app/FilterPreviewPage.h"
#include "app/MainInterfacePage.h"
#include "app/PVWorldManager.h"
#include "engine/ImageModderMulti.h"
#include "engine/Resample.h"
#include "scene/ExpandableSprite.h"
#include "scene/Sprite.h"
#include "styles/borders/ImageModBorder.h"

namespace {

// The records kept for tests keep only their latest kRecordLimit entries, so a long session does
// not hold them all.
constexpr int kRecordLimit = 1024;
template <class T>
void record(GrowArray<T>& list, T value) {
    pushKeepingLatest(list, value, kRecordLimit);
}

// The chain as clones the worker may read while the main thread changes the originals.
void cloneChain(const GrowArray<ImageMod*>& chain, GrowArray<ImageMod*>& clones) {
    deleteModList(clones);
    for (int i = 0; i < chain.numThings; i++) clones.push(cloneMod(*chain.theArray[i]));
}

// Resizes image to w x h x c unless it has that size already (a new 4-channel buffer is opaque).
void ensureSize(FlexImage<unsigned char>*& image, int w, int h, int c) {
    if (image == nullptr) image = new FlexImage<unsigned char>(10, 10, c);
    if (image->width != w || image->height != h || image->channels != c || image->data == nullptr)
        image->resize(w, h, c);
}

}  // namespace

void MainInterfacePage::showPicture(const FlexImage<unsigned char>& image) {
    previewSprite->setImage(image);
    shownImage = &image;
}

ImageModBorder* MainInterfacePage::effectiveBorder() { return world->effectiveBorder(); }

void MainInterfacePage::cancelFullRender() {
    if (fullRenderer) fullRenderer->cancelAndWait();
}

void MainInterfacePage::setPhoto(FlexImage<unsigned char>* newPhoto, bool resetCrop) {
    if (resetCrop) {
        crop = CropFractions();
        cropAtDragStart = CropFractions();
    }
    photo = newPhoto;
    if (photo != nullptr) {
        // The crop editor shows the whole photo, also for a photo that arrives or a resize while
        // it is open.
        setThumbMaster(!cropMode);
        previewSprite->active = true;
        for (int i = 0; i < children.numThings; i++)
            if (children.theArray[i] == introGroup) {
                removeChild(introGroup, 1);  // kept (and deleted) by the page
                break;
            }
    }
    ImageModBorder* border = effectiveBorder();
    if (border != lastBorder) refreshFromMaster();
    lastBorder = border;
    requestPreview();
    syncSliderToTarget();
    layout();
}

void MainInterfacePage::setThumbMaster(bool withCrop) {
    cancelFullRender();
    previewTag = -1;
    if (photo == nullptr || photo->width <= 0 || photo->height <= 0) return;
    delete thumbMaster;
    thumbMaster = nullptr;
    previewRenderer->clearCache();
    fullRenderer->clearCache();
    tinyRenderer->clearCache();

    double a = withCrop ? (photo->width * (1.0 - (crop.left + crop.right))) / (photo->height * (1.0 - (crop.top + crop.bottom)))
                        : (double)photo->width / (double)photo->height;
    int w = previewAreaWidth, h = previewAreaHeight;
    if (h < 1) h = 1;
    if (w < 1) w = 1;
    double area = (double)w / (double)h;
    if (a > area)
        w = (int)(a * h);
    else if (a < area)
        h = (int)(w / a);
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    thumbMaster = resampleImage(*photo, w, h, withCrop ? &crop : nullptr);
    std::printf("original thumb master now %i by %i with scale factor %f (from %i %i %f)\n", thumbMaster->width,
                thumbMaster->height, thumbMaster->pixelScale, photo->width, photo->height, photo->pixelScale);
    refreshFromMaster();

    // The chooser's sample pictures follow the photo.
    FilterPreviewPage* chooser = world->filterPreviewPage;
    if (chooser != nullptr && chooser->fittedSample != nullptr && chooser->filledSample != nullptr) {
        chooser->stopRenderer();
        const int s = chooser->thumbSize;
        const float m = (float)thumbMaster->width / (float)thumbMaster->height;
        if (m > 1) {
            resampleImage(*thumbMaster, s, (int)(s / m), nullptr, 0, nullptr, chooser->fittedSample);
            resampleImage(*thumbMaster, (int)(s * m), s, nullptr, 0, nullptr, chooser->filledSample);
        } else {
            resampleImage(*thumbMaster, (int)(m * s), s, nullptr, 0, nullptr, chooser->fittedSample);
            resampleImage(*thumbMaster, s, (int)((float)s * thumbMaster->height / thumbMaster->width), nullptr, 0,
                          nullptr, chooser->filledSample);
        }
        chooser->resetThumbnails();
    }
}

void MainInterfacePage::refreshFromMaster() {
    if (photo == nullptr || thumbMaster == nullptr) return;
    std::printf("updating from master, at %i by %i from %i %i\n", previewAreaWidth, previewAreaHeight,
                thumbMaster->width, thumbMaster->height);
    // The laid-out picture changes under the renderers' stages: none may be running or keep one.
    cancelFullRender();
    previewTag = -1;
    previewRenderer->clearCache();
    fullRenderer->clearCache();
    tinyRenderer->clearCache();
    delete originalImageThumb;
    delete tinyThumb;
    originalImageThumb = tinyThumb = nullptr;

    const int margin = cropMode ? 20 : 0;
    int boxW = previewAreaWidth - 2 * margin, boxH = previewAreaHeight - 2 * margin;
    if (boxW < 1) boxW = 1;
    if (boxH < 1) boxH = 1;
    ImageModBorder* border = effectiveBorder();
    if (border == nullptr || cropMode) {
        const float r = (float)thumbMaster->width / (float)thumbMaster->height;
        int w, h;
        if (r > (float)boxW / (float)boxH) {
            w = boxW;
            h = (int)(boxW / r + 0.5f);
        } else {
            w = (int)(r * boxH + 0.5f);
            h = boxH;
        }
        originalImageThumb = resampleImage(*thumbMaster, w < 1 ? 1 : w, h < 1 ? 1 : h);
        std::printf("   originalImageThumb pixelScale is %f from thumbMaster %f, width %i from %i\n",
                    originalImageThumb->pixelScale, thumbMaster->pixelScale, originalImageThumb->width,
                    thumbMaster->width);
    } else {
        originalImageThumb = new FlexImage<unsigned char>(10, 10, 3);
        border->renderGeometry(*thumbMaster, *originalImageThumb, (float)boxW, (float)boxH, nullptr, 0, 0);
    }
    showPicture(*originalImageThumb);
    const float cs = world->contentScale;
    previewFrame->setSize((int)(40 * cs + previewSprite->width * previewSprite->scale),
                          (int)(40 * cs + previewSprite->height * previewSprite->scale));
    tinyThumb = resampleImage(*thumbMaster, 140, 140);
    tinySprite->setImage(*tinyThumb);
}

void MainInterfacePage::requestPreview() {
    renderPreview();
    if (photo == nullptr || thumbMaster == nullptr || originalImageThumb == nullptr) return;
    cancelFullRender();
    previewTag = -1;

    const FlexImage<unsigned char>& original = *originalImageThumb;
    ensureSize(displayImage, original.width, original.height, 4);
    int hw = (int)(original.width * 0.5), hh = (int)(original.height * 0.5);
    ensureSize(halfPreviewImage, hw < 1 ? 1 : hw, hh < 1 ? 1 : hh, 3);
    fitImageInto(*halfPreviewImage, original);
    halfPreviewImage->pixelScale = original.pixelScale * 2;

    GrowArray<ImageMod*> chain;
    if (!cropMode) world->buildProcessingChain(chain, true);
    previewRenderer->render(chain, halfPreviewImage, -1, 0);
    chain.freeArray();

    fitImageInto(*displayImage, *halfPreviewImage);
    showPicture(*displayImage);
    previewTag = std::rand() % 1000000;
    previewCountdown = 0.1f;

    FilterPreviewPage* chooser = world->filterPreviewPage;
    if (chooser != nullptr && world->currentStyle != nullptr) chooser->requeueMod(world->currentStyle);
}

void MainInterfacePage::renderPreview() {
    if (!tinyRenderer->isDone() || tinyThumb == nullptr) return;
    int w = (int)(0.5 * tinyThumb->width), h = (int)(0.5 * tinyThumb->height);
    ensureSize(tinyMaster, w < 1 ? 1 : w, h < 1 ? 1 : h, 3);
    fitImageInto(*tinyMaster, *tinyThumb);
    GrowArray<ImageMod*> chain;
    world->buildProcessingChain(chain, false);
    cloneChain(chain, tinyChain);
    chain.freeArray();
    tinyRenderer->render(tinyChain, tinyMaster, -1, 0);
}

void MainInterfacePage::takeTinyResult() {
    int tag = 0;
    if (!tinyRenderer->takeResult(&tag) || tinyMaster == nullptr || tinyThumb == nullptr) return;
    ensureSize(tinyDisplayImage, tinyThumb->width, tinyThumb->height, 4);
    fitImageInto(*tinyDisplayImage, *tinyMaster);
    tinySprite->setImage(*tinyDisplayImage);
}

void MainInterfacePage::drawPreview() {
    if (previewCountdown > 0) previewCountdown -= frameStep;
    int tag = 0;
    if (fullRenderer->takeResult(&tag)) {
        if (tag == previewTag && fullPreviewImage != nullptr) {
            previewTag = -1;
            showPicture(*fullPreviewImage);
            record(fullResultsShown, tag);
        }
    }
    if (previewCountdown <= 0 && previewTag >= 0 && originalImageThumb != nullptr && fullRenderer->isDone()) {
        if (fullPreviewImage == nullptr) fullPreviewImage = new FlexImage<unsigned char>(10, 10, 4);
        if (fullPreviewImage->channels != 4) fullPreviewImage->resize(fullPreviewImage->width, fullPreviewImage->height, 4);
        copyImage(*fullPreviewImage, *originalImageThumb, false);
        GrowArray<ImageMod*> chain;
        if (!cropMode) world->buildProcessingChain(chain, true);
        cloneChain(chain, fullChain);
        chain.freeArray();
        record(fullRendersStarted, previewTag);
        fullRenderer->render(fullChain, fullPreviewImage, previewTag, 0);
    }
    if (photo != nullptr) {
        const float cs = world->contentScale;
        previewFrame->active = true;
        previewFrame->x = (int)(previewSprite->x - 20 * cs);
        previewFrame->y = (int)(previewSprite->y - 20 * cs);
    }
}
