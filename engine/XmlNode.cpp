/*
 * Builds, copies, grows and prints a tree of elements in which a parent holds its children by
 * value in one growable array. New children go into spare slots; when the slots run out the array
 * doubles and the old children are swapped across instead of copied. Attributes live in two arrays
 * matched by index, so a name and its value have to be pushed together. Copying and printing both
 * recurse through the children, so their stack use follows the depth of the tree.
 */
#include "engine/XmlNode.h"

#include <utility>

namespace {

// Exchanges pointer, count and capacity together, so ownership of the storage passes over and no
// element is copied.
template <class T>
void swapArrays(GrowArray<T>& a, GrowArray<T>& b) {
    std::swap(a.theArray, b.theArray);
    std::swap(a.numThings, b.numThings);
    std::swap(a.maxThings, b.maxThings);
}

void writeIndent(FILE* file, int depth) {
    for (int i = 0; i < depth; i++) std::fputs("  ", file);
}

// Writes the text with " < > as entities; the rest byte for byte.
void writeEscaped(FILE* file, const GrowString& s) {
    const char* p = s.c_str();
    // Start of the bytes not yet written. Plain stretches go out in one call: for a<b that is a,
    // then the entity, then b after the loop.
    const char* run = p;
    for (; *p != '\0'; p++) {
        const char* entity = nullptr;
        switch (*p) {
        case '"': entity = "&quot;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        default: break;
        }
        if (entity == nullptr) continue;
        if (p > run) std::fwrite(run, 1, static_cast<std::size_t>(p - run), file);
        std::fputs(entity, file);
        run = p + 1;
    }
    if (p > run) std::fwrite(run, 1, static_cast<std::size_t>(p - run), file);
}

}  // namespace

XmlNode::XmlNode() = default;

XmlNode::XmlNode(const XmlNode& other) { assign(other); }

XmlNode& XmlNode::operator=(const XmlNode& other) {
    if (this != &other) assign(other);
    return *this;
}

XmlNode::~XmlNode() = default;

XmlNode* XmlNode::addChild(const GrowString& childTag, const GrowString& childText) {
    if (children.numThings >= children.maxThings) growChildren();
    XmlNode& child = children.theArray[children.numThings++];
    // The slot is an already constructed node, so it is emptied and assigned to instead of being
    // constructed here.
    child.children.freeArray();
    child.attributeNames.freeArray();
    child.attributeValues.freeArray();
    child.tag = childTag;
    child.text = childText;
    return &child;
}

void XmlNode::addAttribute(const GrowString& name, const GrowString& value) {
    attributeNames.push(name);
    attributeValues.push(value);
}

void XmlNode::assign(const XmlNode& source) {
    if (this == &source) return;
    children.freeArray();
    if (source.children.numThings > 0) {
        children.theArray = new XmlNode[source.children.numThings];
        children.maxThings = source.children.numThings;
        for (int i = 0; i < source.children.numThings; i++)
            children.theArray[i].assign(source.children.theArray[i]);
        children.numThings = source.children.numThings;
    }
    text = source.text;
    tag = source.tag;
    attributeNames = source.attributeNames;
    attributeValues = source.attributeValues;
}

void XmlNode::growChildren() {
    if (children.theArray == nullptr || children.maxThings <= 0) {
        delete[] children.theArray;
        children.theArray = new XmlNode[2];
        children.numThings = 0;
        children.maxThings = 2;
        return;
    }
    // The old children move into the new storage whole; what is left behind is empty.
    XmlNode* bigger = new XmlNode[static_cast<std::size_t>(children.maxThings) * 2];
    // Swapping hands over each child's own child array, so pointers to grandchildren stay valid
    // while pointers to the children themselves do not.
    for (int i = 0; i < children.numThings; i++) bigger[i].swapWith(children.theArray[i]);
    delete[] children.theArray;
    children.theArray = bigger;
    children.maxThings *= 2;
}

void XmlNode::write(FILE* file, int depth) const {
    writeIndent(file, depth);
    std::fprintf(file, "<%s", tag.c_str());
    for (int i = 0; i < attributeNames.numThings; i++) {
        std::fputc(' ', file);
        writeEscaped(file, attributeNames.theArray[i]);
        std::fputs("=\"", file);
        // A name without a matching value is still printed, with empty quotes.
        if (i < attributeValues.numThings) writeEscaped(file, attributeValues.theArray[i]);
        std::fputc('"', file);
    }
    // A childless element stays on one line with its text. Otherwise the children come first and
    // the text follows on its own line, since its place among them is not recorded.
    if (children.numThings == 0) {
        std::fputc('>', file);
        writeEscaped(file, text);
        std::fprintf(file, "</%s>\n", tag.c_str());
        return;
    }
    std::fputs(">\n", file);
    for (int i = 0; i < children.numThings; i++) children.theArray[i].write(file, depth + 1);
    if (text.length() > 0) {
        writeIndent(file, depth);
        writeEscaped(file, text);
        std::fputc('\n', file);
    }
    writeIndent(file, depth);
    std::fprintf(file, "</%s>\n", tag.c_str());
}

const GrowString* XmlNode::findAttribute(const GrowString& name) const {
    // Stops at the shorter array, so a match always has a value. The result points into this
    // node's own array and is not a copy.
    for (int i = 0; i < attributeNames.numThings && i < attributeValues.numThings; i++)
        if (attributeNames.theArray[i].equals(name)) return &attributeValues.theArray[i];
    return nullptr;
}

void XmlNode::swapWith(XmlNode& other) {
    swapArrays(children, other.children);
    swapArrays(text.chars, other.text.chars);
    swapArrays(tag.chars, other.tag.chars);
    swapArrays(attributeNames, other.attributeNames);
    swapArrays(attributeValues, other.attributeValues);
}
