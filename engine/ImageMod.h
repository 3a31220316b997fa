// ImageMod: the base class of every image modification (adjustments, camera looks, borders and
// compound styles). It carries the mod's names, its parameters as three parallel variable lists
// (current, preview, stored), free string attributes, the enabled flag and the formula
// generation, and declares the virtual interface through which the renderer, the style documents
// and the application drive every mod without knowing its class. A plain ImageMod does nothing
// to pixels.
//
// A copy of a mod is always made as newInstance() followed by copyFrom() on the new object.
#pragma once

#include "engine/FlexImage.h"
#include "engine/GrowArray.h"
#include "engine/GrowString.h"
#include "engine/ImageModVariable.h"
#include "engine/TileContext.h"

// Mod kinds (ImageMod::getModKind).
enum : int {
    kModAdjustment = 0,
    kModBorder = 1,
    kModLook = 2,
    kModCompound = 3,
};

// Stages (ImageMod::getStage).
enum : int {
    kStageCrop = 0,
    kStageOrdinary = 1,
    kStageOutput = 2,
};

// Geometry kinds (ImageMod::getGeometryKind).
enum : int {
    kGeometryNone = 0,
    kGeometryCrop = 1,
    kGeometrySize = 2,
    kGeometryBorder = 4,
};

class ImageMod {
public:
    GrowArray<GrowString> attrNames;   // names of free string attributes
    GrowArray<GrowString> attrValues;  // their values, index for index
    GrowArray<ImageModVariable*> variables;         // current parameters, owned
    GrowArray<ImageModVariable*> previewVariables;  // values shown as a catalogue prototype, owned
    GrowArray<ImageModVariable*> storedVariables;   // snapshot for restoreVariables, owned
    GrowString typeName;     // the class key ("name" of a "mod" element in style documents)
    GrowString displayName;  // the name shown to the user
    GrowString description;  // help text
    bool enabled = true;     // the mod takes part in rendering
    int version = 1;         // generation of the mod's formulas

    // No names, no variables, enabled, version 1.
    ImageMod();
    // setNames(typeName, displayName): an empty display name becomes the type name.
    ImageMod(const GrowString& typeName, const GrowString& displayName);
    ImageMod(const ImageMod&) = delete;
    ImageMod& operator=(const ImageMod&) = delete;

    // Virtual operations, in this order in every class.

    // Copies names, description, the three variable lists, enabled, version and attributes.
    virtual void copyFrom(const ImageMod& other);
    virtual ~ImageMod();
    // The strength variable: the first current variable named "Amount", or null.
    virtual ImageModVariable* getAmountVariable();
    // 0 crop, 1 ordinary mods, 2 output size and borders.
    virtual int getStage() const;
    // Pixels of neighbourhood read around each output pixel for a picture of that size and pixel
    // scale.
    virtual int getTileMargin(int width, int height, float pixelScale) const;
    // 0 adjustment, 1 border, 2 camera look, 3 compound.
    virtual int getModKind() const;
    // A fresh object of the same class with the class's defaults; the caller owns it.
    virtual ImageMod* newInstance() const;
    // 0 none, 1 crop, 2 output size, 4 border.
    virtual int getGeometryKind() const;
    virtual bool isGeometry() const;
    // Changes the 3-channel float image (samples on the 0..255 scale) in place. The context
    // says where the image lies in the whole picture; null means it is the whole picture.
    // The base does nothing.
    virtual void apply(FlexImage<float>* image, const TileContext* context = nullptr);
    // The first current variable, or null.
    virtual ImageModVariable* getFirstVariable();
    // Called after the variables changed; classes with derived state rebuild it.
    virtual void variablesChanged();
    // A new array of the first current variable named "Variation" (none: empty). The caller
    // owns the array, not the variables.
    virtual GrowArray<ImageModVariable*> getVariationVariables();
    // The border this mod is or holds, or null.
    virtual ImageMod* findBorder();
    // The style document a compound was read from; empty for other mods.
    virtual GrowString getSourcePath() const;
    // Type name, enabled flag, number and values of the current variables, version.
    virtual bool equals(const ImageMod& other) const;
    // Current values := stored values.
    virtual void restoreVariables();
    // Stored values := fresh copies of the current values.
    virtual void storeVariables();

    // Non-virtual operations.

    // typeName := type; displayName := display, or the type name when display reads as empty.
    void setNames(const GrowString& type, const GrowString& display);
    // Appends a copy of the variable to each of the three lists; returns the current copy so the
    // caller can set fields only the current value should have.
    ImageModVariable* addVariable(const ImageModVariable& variable);
    // Deletes every variable of the three lists and frees the arrays.
    void clearVariables();

    // The first current variable whose name equals the given name, or null.
    ImageModVariable* findVariable(const GrowString& name) const;
    // Index of the first free attribute of that name, or -1.
    int findAttribute(const GrowString& name) const;
};

// Deletes every mod of the list through its virtual destructor and frees the list.
void deleteModList(GrowArray<ImageMod*>& list);
// A copy of the mod made the program's way: newInstance, then copyFrom.
ImageMod* cloneMod(const ImageMod& mod);
