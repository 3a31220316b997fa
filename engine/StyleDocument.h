// Style documents (".pvf"): one "filter" element whose children describe a list of mods with
// their parameters.
//
//   <filter version="3">
//     <submod name="S">                    a compound's sub-mods, then its own "mod" element
//       <mod name="X" version="1" enabled="1"></mod>
//     </submod>
//     <mod name="S" version="1" enabled="1">
//       <var name="Amount" type="float">0.500000</var>
//       <attr name="key">value</attr>
//     </mod>
//   </filter>
//
// Documents come from downloads and imports and are treated as untrusted: numbers that are not
// finite, or texts that are not one number, are ignored, and a document over the size, depth,
// mod-count or cost limits reads as holding no mods.
#pragma once

#include <cstddef>

#include "engine/GrowArray.h"
#include "engine/GrowString.h"
#include "engine/ImageMod.h"
#include "engine/XmlNode.h"

// Limits of what a style document may hold.
constexpr std::size_t kMaxStyleDocumentBytes = 16u * 1024u * 1024u;  // file size
constexpr int kMaxStyleElementDepth = 64;        // nesting of elements
constexpr int kMaxStyleElements = 100000;        // elements in one document
constexpr int kMaxStyleAttributes = 200000;      // attributes in one document
constexpr int kMaxStyleMods = 2048;              // mods built from one document, nested ones included
constexpr int kMaxStyleNesting = 16;             // nesting of compounds inside the style
constexpr int kMaxStyleCurvePoints = 256;        // control points of one curve

// The cost budget of a style: what its mods ask of a render, counted in points. Every mod costs
// the points of its kind (a look runs several steps per pixel); a neighbourhood step adds its
// tile margin m at a reference picture of kStyleCostReferenceSide pixels square (the context
// every tile reads along the chain) and m * m / 8 for the pixels a kernel of that reach may read
// per pixel, so that both the work per pixel and the margins are bounded. A compound costs its
// blend plus its sub-mods.
// Measured on one thread over 1200 x 900 pixels (bench_mod_costs): the adjustments take 1-66 ms
// (39 at most without a margin; a circular blur at full strength 442), the borders 1-3 ms, the
// looks 33-212 ms, so one point is about 5 ms there. The default styles cost 32-88 points (Dariz
// the most, its radial blur's margin 16; Film Mix, Matte + Instant, 81); the limit is eleven times
// the costliest of them: some 25 looks, 128 adjustments, 11 Dariz or 9 circular blurs at full
// strength.
constexpr int kStyleCostReferenceSide = 1200;
constexpr int kStyleCostAdjustment = 8;          // an adjustment or a border
constexpr int kStyleCostLook = 40;               // a camera look
constexpr int kStyleCostCompound = 8;            // a compound's own blend, besides its sub-mods
constexpr long long kStyleCostTouchedPerPoint = 8;  // margin * margin per point
constexpr long long kMaxStyleCost = 1024;  // points of the whole style

// Appends the elements of one mod to the parent: for a compound a "submod" element with its
// sub-mods, then for every mod a "mod" element with one "var" per current variable and one
// "attr" per free attribute.
void writeModXml(const ImageMod& mod, XmlNode& parent);

// Reads a document's text into the document node (its old contents are dropped). Returns false,
// leaving the node without children, when the file cannot be read or is over a limit.
bool readXmlTree(const GrowString& path, XmlNode& document);
// The same over text in memory.
bool readXmlText(const char* text, std::size_t length, XmlNode& document);

// Fills output (passed empty) with new mods built from the children of a "filter" or "submod"
// element by cloning prototypes: the last of the first registry with the element's name, else
// the last of the second. A "submod" becomes a compound that is appended to the first registry.
// The caller owns the new mods and the compounds added to the first registry. Returns false,
// leaving output empty, when the document builds more mods or deeper compounds than the limits
// allow, or when the mods of the filter element cost more than kMaxStyleCost.
bool readModsXml(GrowArray<ImageMod*>& output, const XmlNode& element,
                 GrowArray<ImageMod*>& firstRegistry, const GrowArray<ImageMod*>& secondRegistry);

// The points of the cost budget a list of mods costs (see kMaxStyleCost).
long long styleCostOf(const GrowArray<ImageMod*>& mods);
long long styleCostOf(const ImageMod& mod);

// The document of a mod list: a "filter" element of version 3 holding every mod in order.
void buildStyleDocument(const GrowArray<ImageMod*>& mods, XmlNode& document);
// Writes every top-level element of the document at depth 0 into a new file beside the path,
// then renames it over the path. On any failure the old file stays as it was, nothing is left
// behind and the result is false.
bool writeXmlFile(const GrowString& path, const XmlNode& document);
// buildStyleDocument + writeXmlFile.
bool writeStyleFile(const GrowString& path, const GrowArray<ImageMod*>& mods);

// Reads the style document at path against the catalogue of prototypes: output receives the
// mods of its "filter" element (none when the first element is not "filter"). Compounds of the
// document's "submod" elements are resolved inside the file. Returns false when the file cannot
// be read or is over a limit (output then stays empty).
bool readStyleFile(const GrowString& path, GrowArray<ImageMod*>& output,
                   const GrowArray<ImageMod*>& catalogue);
