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

void buildStyleCatalog(GrowArray<ImageMod*>& out) {
    out.push(new ImageMod1958(2));
    out.push(new ImageMod1962(4));
    out.push(new ImageMod1974(3));
    out.push(new ImageMod1983(3));
    out.push(new ImageModAutochrome(3));
    out.push(new ImageModColorcross(1.0f, 0.0f));
    out.push(new ImageModDariz(2));
    out.push(new ImageModInstant(2));
    out.push(new ImageModItaliano(2));
    out.push(new ImageModLolo());
    out.push(new ImageModMagazine(3));
    out.push(new ImageModMatte(4));
    out.push(new ImageModMono(1.0f, 0.0f));
    out.push(new ImageModPoolside(2));
    out.push(new ImageModSilver(2));
    out.push(new ImageModSkater(3));
    out.push(new ImageModWedding());
    out.push(new ImageModHipster());
    out.push(new ImageModPlastic());
    out.push(new ImageModSaloon());
}

void buildAdjustmentCatalog(GrowArray<ImageMod*>& out) {
    const Curve identity = identityCurve();
    const ColorRGBA red = makeColor(255.0f, 0.0f, 0.0f, 255.0f);
    const ColorRGBA black = makeColor(0.0f, 0.0f, 0.0f, 255.0f);
    out.push(new ImageModCrop());
    out.push(new ImageModExposure(1.0f));
    out.push(new ImageModContrast(1.0f, 90.0f));
    out.push(new ImageModSaturation(2, 1.0f));
    out.push(new ImageModToneCurve(identity));
    out.push(new ImageModLuminanceContrast(1.0f, 90.0f));
    out.push(new ImageModShadows(1.0f));
    out.push(new ImageModHighlights());
    out.push(new ImageModDynamics());
    out.push(new ImageModBrightness(1.0f));
    out.push(new ImageModColorTemperature());
    out.push(new ImageModColorizeNoCurve(makeColor(127.0f, 63.0f, 0.0f, 255.0f)));
    out.push(new ImageModColorizeCurve(curveFromText("0 .5 .5 .6 1 .5"),
                                       makeColor(127.0f, 63.0f, 0.0f, 255.0f), 0, 1.0f));
    out.push(new ImageModRGBCurves(identity, identity, identity, identity, 1.0f));
    out.push(new ImageModSaturationCurve(defaultHueSaturationCurve()));
    out.push(new ImageModHueShift(defaultHueShiftCurve()));
    out.push(new ImageModHueBrightness(defaultHueBrightnessCurve()));
    out.push(new ImageModSplitTone(makeColor(0.0f, 24.415525f, 101.20623f, 255.0f),
                                   makeColor(255.0f, 220.66708f, 107.36842f, 255.0f), 0.0f));
    out.push(new ImageModColorBalance());
    out.push(new ImageModVignette(1.0f, 50.0f, 1.0f));
    out.push(new ImageModLightleak());
    out.push(new ImageModNoise(25.0f, 20.0f, 0.0f));
    out.push(new ImageModSharpen());
    out.push(new ImageModBlur(25.0f, 100.0f));
    out.push(new ImageModRadialBlur(0.5f, 1.0f));
    out.push(new ImageModImageOverlay());
    out.push(new ImageModSize());
    out.push(new ImageModSelectiveColor(makeColor(229.0f, 182.0f, 171.0f, 255.0f)));
    out.push(new ImageModColorCorrector(black, black, black, 1.0f));
    out.push(new ImageModWhiteBalance(red));
    out.push(new ImageModGammaLegacy(1.0f));
    out.push(new ImageModMultiTool());
    out.push(new ImageModRGBCombinedCurve(identity, 1.0f));
    out.push(new ImageModLuminanceCurve(identity, 1.0f));
    out.push(new ImageModTint(red));
    out.push(new ImageModColorize(red));
    out.push(new ImageModColorFilter(makeColor(255.0f, 127.0f, 127.0f, 255.0f), 0.0f));
    out.push(new ImageModDye(2, red, 0.0f));
    out.push(new ImageModRGBSwap(red, makeColor(0.0f, 255.0f, 0.0f, 255.0f),
                                 makeColor(0.0f, 0.0f, 255.0f, 255.0f)));
    out.push(new ImageModDiscolor(makeColor(255.0f, 127.0f, 0.0f, 255.0f), 1.0f, 0.0f, 1.0f, 1.0f));
    out.push(new ImageModContrastAndSaturation());
}

void buildBorderCatalog(GrowArray<ImageMod*>& out) {
    appendBorderList(out, frameResourceFolder());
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
