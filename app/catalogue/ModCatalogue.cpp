/*
 * Builds the prototype list once, on first request, by passing one heap array through the three
 * builders in turn; it is never freed, so returned references stay valid.
 */
#include "app/catalogue/ModCatalogue.h"

void buildStyleCatalog(GrowArray<ImageMod*>& out) {
    (void)out;
}

void buildAdjustmentCatalog(GrowArray<ImageMod*>& out) {
    (void)out;
}

void buildBorderCatalog(GrowArray<ImageMod*>& out) {
    (void)out;
}

const GrowArray<ImageMod*>& allModPrototypes() {
    static const GrowArray<ImageMod*>* all = [] {
        GrowArray<ImageMod*>* list = new GrowArray<ImageMod*>;
        buildStyleCatalog(*list);
        buildAdjustmentCatalog(*list);
        buildBorderCatalog(*list);
        return list;
    }();
    return *all;
}
