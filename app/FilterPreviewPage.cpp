#include "app/FilterPreviewPage.h"

#include "app/PVWorldManager.h"

FilterPreviewPage::FilterPreviewPage(PVWorldManager* w) : world(w) {}
FilterPreviewPage::~FilterPreviewPage() = default;

void FilterPreviewPage::setMode(int m) { mode = m; }
void FilterPreviewPage::setStyleList(const GrowArray<ImageMod*>& list) { styleList = list; }
void FilterPreviewPage::setAdjustmentList(const GrowArray<ImageMod*>& list) { adjustmentList = list; }
void FilterPreviewPage::setBorderList(const GrowArray<ImageMod*>& list, ImageModBorder* styleBorder,
                                      ImageModBorder* noBorder) {
    borderList = list;
    styleBorderChoice = styleBorder;
    noBorderChoice = noBorder;
}
void FilterPreviewPage::requeueMod(ImageMod* mod) { requeued.push(mod); }
void FilterPreviewPage::resize(int w, int h) { WorldObjectPage::resize(w, h); }
