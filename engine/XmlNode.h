// XmlNode: the in-memory element of a style document, a tree of named elements with
// attributes and text. A tree has an unnamed document node at its top whose children are the
// document's top-level elements; the document node itself is never written.
#pragma once

#include <cstdio>

#include "engine/GrowArray.h"
#include "engine/GrowString.h"

struct XmlNode {
    GrowArray<XmlNode> children;            // child elements in document order, by value
    GrowString text;                        // the element's text (empty by default)
    GrowString tag;                         // the element's name
    GrowArray<GrowString> attributeNames;   // in the order added; duplicates allowed
    GrowArray<GrowString> attributeValues;  // parallel to the names

    XmlNode();
    // Deep copies: text, tag, attributes and, recursively, the children.
    XmlNode(const XmlNode& other);
    XmlNode& operator=(const XmlNode& other);
    ~XmlNode();

    // Appends an element with that tag and text and returns it. The pointer stays valid only
    // until the next child is added to this node.
    XmlNode* addChild(const GrowString& childTag, const GrowString& childText);
    // Appends the name and the value; an attribute of the same name is not replaced.
    void addAttribute(const GrowString& name, const GrowString& value);
    // Deep copy of the source (children, text, tag and attributes); the old children are
    // destroyed first and the new child array has exactly as many slots as children.
    void assign(const XmlNode& source);
    // The growth step of the child array: 2 slots when it has none, else twice the capacity.
    void growChildren();
    // Prints the element and its subtree, indented by two spaces per level of depth. The
    // characters " < > in names, values and text are written as &quot; &lt; &gt;; everything
    // else is written byte for byte. Stream errors are left to the caller (ferror).
    void write(FILE* file, int depth) const;

    // The value of the first attribute of that name, or null.
    const GrowString* findAttribute(const GrowString& name) const;
    // Exchanges the whole contents of two nodes without copying.
    void swapWith(XmlNode& other);
};
