/*
 * Creates one object of each listed mod class and gathers the pointers in a GrowArray. Three
 * builders append to whatever array they are handed; the borders come from appendBorderList, given
 * the folder that frameResourceFolder returns. allModPrototypes runs the three on one shared array
 * at its first call and hands out that same array from then on. A builder called directly makes
 * fresh objects, separate from the shared ones.
 */
#include "catalogue/ModCatalogue.h"

#include "styles/borders/BorderList.h"
#include "styles/Instant.h"
#include "styles/ItalianoDariz.h"
#include "styles/Look1962_1958.h"
#include "styles/Look1974.h"
#include "styles/Look1983.h"
#include "styles/MatteMagazine.h"
#include "styles/MonoColorcross.h"
#include "styles/PlasticHipster.h"
#include "styles/SaloonWeddingLolo.h"
#include "styles/SilverAutochrome.h"
#include "styles/SkaterPoolside.h"

#include "adjustments/AdjustmentFamily.h"
#include "adjustments/BlurSharpen.h"
#include "adjustments/ColorTemperature.h"
#include "adjustments/ColorizeMethod.h"
#include "adjustments/CompositeTone.h"
#include "adjustments/ContrastSaturation.h"
#include "adjustments/CropOutputSize.h"
#include "adjustments/CurveAdjustments.h"
#include "adjustments/Dye.h"
#include "adjustments/Dynamics.h"
#include "adjustments/ExposureAdjustments.h"
#include "adjustments/Grain.h"
#include "adjustments/HueRegion.h"
#include "adjustments/RadialBlur.h"
#include "adjustments/ShadowsHighlights.h"
#include "adjustments/SimpleColor.h"
#include "adjustments/SplitToneCorrection.h"
#include "adjustments/ToneCurve.h"
#include "adjustments/VignetteDiscolorLightLeak.h"
#include "adjustments/Watermark.h"

// The first seventeen stand in name order, 1958 to Wedding; Hipster, Plastic and Saloon follow
// outside it. A class inserted in the middle shifts the index of everything behind it, here and in
// the shared list.
void buildStyleCatalog(GrowArray<ImageMod*>& out) {
    out.push(new ImageMod1958());
    out.push(new ImageMod1962());
    out.push(new ImageMod1974());
    out.push(new ImageMod1983());
    out.push(new ImageModAutochrome());
    out.push(new ImageModColorcross());
    out.push(new ImageModDariz());
    out.push(new ImageModInstant());
    out.push(new ImageModItaliano());
    out.push(new ImageModLolo());
    out.push(new ImageModMagazine());
    out.push(new ImageModMatte());
    out.push(new ImageModMono());
    out.push(new ImageModPoolside());
    out.push(new ImageModSilver());
    out.push(new ImageModSkater());
    out.push(new ImageModWedding());
    out.push(new ImageModHipster());
    out.push(new ImageModPlastic());
    out.push(new ImageModSaloon());
}

// Every prototype is made with its class's defaults, the same ones its newInstance() gives.
void buildAdjustmentCatalog(GrowArray<ImageMod*>& out) {
    // Twenty looks precede these in the shared list, so the crop prototype has index 20 there and
    // the last of the forty-one adjustments index 60.
    out.push(new ImageModCrop());
    out.push(new ImageModExposure());
    out.push(new ImageModContrast());
    out.push(new ImageModSaturation());
    out.push(new ImageModToneCurve());
    out.push(new ImageModLuminanceContrast());
    out.push(new ImageModShadows());
    out.push(new ImageModHighlights());
    out.push(new ImageModDynamics());
    out.push(new ImageModBrightness());
    out.push(new ImageModColorTemperature());
    out.push(new ImageModColorizeNoCurve());
    out.push(new ImageModColorizeCurve());
    out.push(new ImageModRGBCurves());
    out.push(new ImageModSaturationCurve());
    out.push(new ImageModHueShift());
    out.push(new ImageModHueBrightness());
    out.push(new ImageModSplitTone());
    out.push(new ImageModColorBalance());
    out.push(new ImageModVignette());
    out.push(new ImageModLightleak());
    out.push(new ImageModNoise());
    out.push(new ImageModSharpen());
    out.push(new ImageModBlur());
    out.push(new ImageModRadialBlur());
    out.push(new ImageModImageOverlay());
    out.push(new ImageModSize());
    out.push(new ImageModSelectiveColor());
    out.push(new ImageModColorCorrector());
    out.push(new ImageModWhiteBalance());
    out.push(new ImageModGammaLegacy());
    out.push(new ImageModMultiTool());
    out.push(new ImageModRGBCombinedCurve());
    out.push(new ImageModLuminanceCurve());
    out.push(new ImageModTint());
    out.push(new ImageModColorize());
    out.push(new ImageModColorFilter());
    out.push(new ImageModDye());
    out.push(new ImageModRGBSwap());
    out.push(new ImageModDiscolor());
    out.push(new ImageModContrastAndSaturation());
}

// How many borders there are is settled by appendBorderList. They start at index 61 of the shared
// list, so a change in their number leaves the looks and adjustments where they are.
void buildBorderCatalog(GrowArray<ImageMod*>& out) {
    appendBorderList(out, frameResourceFolder());
}

// The array is const but the mods it points to are not, so the compiler does not stop a caller
// from changing a prototype that everyone shares.
const GrowArray<ImageMod*>& allModPrototypes() {
    // The initialiser runs once, and a second thread arriving meanwhile waits for it, so no caller
    // sees a half-filled list. Nothing the builders run may call allModPrototypes, because
    // re-entering this initialisation is undefined.
    static const GrowArray<ImageMod*>* all = [] {
        // Held through a plain pointer, so no destructor runs at exit and other static destructors
        // can still read the list.
        GrowArray<ImageMod*>* list = new GrowArray<ImageMod*>;
        buildStyleCatalog(*list);
        buildAdjustmentCatalog(*list);
        buildBorderCatalog(*list);
        return list;
    }();
    return *all;
}
