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
// Documents come from downloads and imports and are treated as untrusted: non-finite numbers are
// ignored, and a document over the size, depth or mod-count limits reads as holding no mods.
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
// allow.
bool readModsXml(GrowArray<ImageMod*>& output, const XmlNode& element,
                 GrowArray<ImageMod*>& firstRegistry, const GrowArray<ImageMod*>& secondRegistry);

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
