// ImageModCompound: a mod that owns an ordered list of other mods and applies them in turn.
// Every style is one. Its first variable, "Amount", blends the children's result with the
// picture as it was before the compound ran.
#pragma once

#include "engine/ImageMod.h"

class ImageModCompound : public ImageMod {
public:
    GrowArray<ImageMod*> subMods;  // the children in the order they are applied; owned
    GrowString sourcePath;         // the style document the compound was read from, or empty

    // The type name (display name the same), no children, empty sourcePath and the "Amount"
    // variable (1.0 in 0..1, both clamps on, shown scaled as 0..100 on the current copy).
    explicit ImageModCompound(const GrowString& typeName);

    // Nothing changes unless the other mod is a compound; then child i copies the other's
    // child i for every index below both child counts, then the base copy runs. The child list
    // is neither lengthened nor shortened.
    void copyFrom(const ImageMod& other) override;
    // Deletes every child.
    ~ImageModCompound() override;
    // The first current variable, whatever its name.
    ImageModVariable* getAmountVariable() override;
    // The sum of the children's margins, enabled or not: the children run one after the other,
    // each reading its own margin around what the one before produced.
    int getTileMargin(int width, int height, float pixelScale) const override;
    int getModKind() const override;
    // A compound of clones of the children, named like this one, with this one's sourcePath and
    // a new compound's own variables.
    ImageMod* newInstance() const override;
    // Copies the image, runs the enabled children, blends (1 - a) * copy + a * result.
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
    // Every child's Variation variables, first child first.
    GrowArray<ImageModVariable*> getVariationVariables() override;
    // From the last child backwards: a border child, or the border a nested compound holds.
    ImageMod* findBorder() override;
    GrowString getSourcePath() const override;
    // The other mod must be a compound with as many children, pairwise equal; then the base
    // comparison.
    bool equals(const ImageMod& other) const override;
    void restoreVariables() override;
    void storeVariables() override;

    // Appends a child; the compound owns it from now on.
    void addSubMod(ImageMod* mod);
};
