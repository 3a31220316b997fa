// The chooser's thumbnail queue: which entry renders next, on which picture and with which chain,
// one render at a time on the page's threaded renderer, and taking the finished picture. Every
// entry is rendered twice, half size first so that everything in view quickly shows something.
// Main thread only; the renderer's worker only runs the render itself, on renderBuffer, which the
// main thread touches only while no render is outstanding.
#include "app/FilterPreviewPage.h"
#include "app/PVWorldManager.h"
#include "engine/ImageModCompound.h"
#include "engine/ImageModderMulti.h"
#include "scene/SpriteButton.h"
#include "styles/borders/ImageModBorder.h"

namespace {

// The records kept for tests keep only their latest kRecordLimit entries, so a long session does
// not hold them all.
constexpr int kRecordLimit = 1024;
template <class T>
void record(GrowArray<T>& list, T value) {
    pushKeepingLatest(list, value, kRecordLimit);
}

}  // namespace

void FilterPreviewPage::stopRenderer() {
    if (renderer != nullptr) renderer->cancelAndWait();
}

void FilterPreviewPage::pauseRenderer() {
    if (renderer == nullptr || renderTag == -1) return;
    if (renderer->isDone()) return;  // finished: the result is taken by the next update
    stopRenderer();
    // The stopped picture is incomplete: it is never shown, and its pass is rendered again.
    int flag = renderTag * 2 + (renderPass == 0 ? 0 : 1);
    if (flag >= 0 && flag < renderFlags.numThings) renderFlags.theArray[flag] = 1;
    renderTag = -1;
}

void FilterPreviewPage::resetThumbnails() {
    stopRenderer();
    renderer->clearCache();
    for (int i = 0; i < renderFlags.numThings; i++) renderFlags.theArray[i] = 1;
    for (int i = 0; i < items.numThings; i++)
        if (items.theArray[i].thumb) items.theArray[i].thumb->setImage(*placeholderImage);
}

void FilterPreviewPage::requeueMod(ImageMod* mod) {
    record(requeued, mod);
    for (int i = 0; i < items.numThings; i++) {
        ThumbnailItem& item = items.theArray[i];
        if (item.mod != mod) continue;
        if (item.thumb) item.thumb->setImage(*placeholderImage);
        if (item.index >= 0 && item.index < renderFlags.numThings / 2) {
            renderFlags.theArray[item.index * 2] = 1;
            renderFlags.theArray[item.index * 2 + 1] = 1;
        }
    }
}

void FilterPreviewPage::collectRenderResult() {
    if (!renderer->isDone() || renderTag == -1) return;
    for (int i = 0; i < items.numThings; i++) {
        ThumbnailItem& item = items.theArray[i];
        if (item.index != renderTag || item.thumb == nullptr) continue;
        fitImageInto(*displayImage, *renderBuffer);
        item.thumb->setImage(*displayImage);
        break;
    }
    renderTag = -1;
}

void FilterPreviewPage::thumbnailChain(int index, GrowArray<ImageMod*>& chain, ImageModBorder** borderOut) {
    chain.numThings = 0;
    *borderOut = nullptr;
    ImageMod* entry = index >= 0 && index < entries.numThings ? entries.theArray[index] : nullptr;
    ImageMod* k = mode == kModeBorders ? world->currentStyle : entry;

    // A compound contributes its direct sub-mods whatever its Amount; top-level borders go.
    if (k != nullptr) {
        ImageModCompound* compound = k->getModKind() == kModCompound ? dynamic_cast<ImageModCompound*>(k) : nullptr;
        if (compound != nullptr) {
            for (int i = 0; i < compound->subMods.numThings; i++) addPointerOnce(chain, compound->subMods.theArray[i]);
        } else {
            chain.push(k);
        }
    }
    int kept = 0;
    for (int i = 0; i < chain.numThings; i++)
        if (chain.theArray[i]->getModKind() != kModBorder) chain.theArray[kept++] = chain.theArray[i];
    chain.numThings = kept;

    ImageMod* border;
    if (mode != kModeBorders) {
        border = world->currentBorder;
        if (border != nullptr && border == (ImageMod*)styleBorderChoice) border = k ? k->findBorder() : nullptr;
    } else {
        border = entry;
        if (entry != nullptr && entry == (ImageMod*)styleBorderChoice) {
            ImageMod* own = world->currentStyle ? world->currentStyle->findBorder() : nullptr;
            if (own != nullptr) border = own;
        }
    }
    if (border == nullptr || border == (ImageMod*)noBorderChoice || border->getModKind() != kModBorder) return;
    *borderOut = static_cast<ImageModBorder*>(border);
}

void FilterPreviewPage::startNextRender() {
    if (renderTag != -1) return;
    const int n = items.numThings;
    const int middle = n / 2;
    const int pairs = renderFlags.numThings / 2;
    for (int pass = 0; pass < 2; pass++) {
        for (int visit = 0; visit < n; visit++) {
            // m, m - 1, m + 1, m - 2, m + 2, ...
            int position = visit % 2 == 1 ? middle - (visit + 1) / 2 : middle + visit / 2;
            if (position < 0 || position >= n) continue;
            int i = items.theArray[position].index;
            if (i < 0 || i >= entries.numThings || i >= pairs) continue;
            if (renderFlags.theArray[i * 2 + pass] == 0) continue;

            GrowArray<ImageMod*> chain;
            ImageModBorder* border = nullptr;
            thumbnailChain(i, chain, &border);

            const FlexImage<unsigned char>& filled = *filledSample;
            const FlexImage<unsigned char>& fitted = *fittedSample;
            if (border != nullptr) {
                // Not every border's geometry writes the insets: none may be left from the last render.
                for (int k = 0; k < 4; k++) renderBuffer->insets[k] = 0;
                float boxW = pass == 0 ? (float)(int)(filled.width / 2) : (float)filled.width;
                float boxH = pass == 0 ? (float)(int)(filled.height / 2) : (float)filled.height;
                border->renderGeometry(filled, *renderBuffer, boxW, boxH, nullptr, 0.0f, 0);
            } else if (pass == 0) {
                int w = (int)(fitted.width / 2), h = (int)(fitted.height / 2);
                int channels = renderBuffer->channels != 0 ? renderBuffer->channels : 3;
                if (renderBuffer->width != w || renderBuffer->height != h || renderBuffer->channels != channels ||
                    renderBuffer->data == nullptr)
                    renderBuffer->resize(w, h, channels);
                fitImageInto(*renderBuffer, fitted);
                // The half-size picture stands for twice the sample's pixels, whatever rendered last.
                renderBuffer->pixelScale = fitted.pixelScale * (float)fitted.width / (float)(w > 0 ? w : 1);
            } else {
                copyImage(*renderBuffer, fitted, false);
            }
            renderFlags.theArray[i * 2 + pass] = 0;
            if (border != nullptr) addPointerOnce(chain, (ImageMod*)border);

            record(startedIndices, i);
            record(startedPasses, pass);
            renderPass = pass;
            renderer->render(chain, renderBuffer, -1, 0);
            renderTag = i;
            return;
        }
    }
}
