// GrowString: the program's string, a GrowArray<char> whose count includes the terminating NUL.
//
// A string can be empty in two ways, and both read as "": all zero (no storage, numThings 0) or
// holding one NUL (numThings 1). Characters are bytes; no encoding is interpreted. c_str() is the
// accessor for every hand-over to a C interface and never yields a null pointer.
#pragma once

#include "engine/GrowArray.h"

struct GrowString {
    GrowArray<char> chars;

    // One NUL: numThings 1, maxThings 2.
    GrowString();
    // Storage of other's numThings + 2 characters, all of other's characters copied, terminated.
    GrowString(const GrowString& other);
    // Convenience: the same as a default-constructed string followed by assign(text)
    // (numThings strlen + 1, maxThings strlen + 2); a null pointer gives "".
    GrowString(const char* text);
    // Exact copy of other's characters with capacity equal to their count, then terminated.
    GrowString& operator=(const GrowString& other);
    // The same as assign(text).
    GrowString& operator=(const char* text);
    // Frees the storage; numThings and maxThings become 0.
    ~GrowString();

    // Constant initialisation over static storage that is never freed (program-wide constants).
    struct StaticStorage {};
    constexpr GrowString(StaticStorage, char* storage, int count)
        : chars(storage, count, count) {}

    // The characters as a C string: theArray when numThings >= 1, else those of emptyGrowString.
    const char* c_str() const;
    // Length of the text up to its first NUL (0 for either empty form).
    int length() const;

    // A null pointer leaves the string unchanged; else the string becomes a copy of text with
    // numThings strlen + 1 and maxThings strlen + 2.
    void assign(const char* text);
    // Normalises the NUL: an empty array gets one NUL; an inner NUL at index >= 1 cuts the string
    // there; a string whose last element is not NUL gets one pushed. Returns the new numThings.
    int terminate();

    // a's characters (its last element dropped when it is a NUL) followed by s, terminated.
    static GrowString concat(const GrowString& a, const char* s);
    static GrowString concat(const GrowString& a, const GrowString& b);
    // The string becomes concat(*this, text); its capacity equals its new count.
    void append(const char* text);
    void append(const GrowString& text);
    // Appends one character before the NUL; appending NUL changes nothing.
    void appendChar(char c);
    // Inserts c at index, shifting the rest up; numThings + 1 (no new terminate). An index
    // outside 0..numThings changes nothing.
    void insertAt(int index, char c);
    // Removes the character at index (0..numThings-1) and terminates; other indices change nothing.
    void eraseAt(int index);

    // Empty strings (either form) equal each other only; otherwise numThings and all bytes equal.
    bool equals(const GrowString& other) const;
    // First index of needle (up to its NUL) in this string (up to its NUL); -1 when either is
    // empty or the needle is longer.
    int find(const GrowString& needle) const;

    // Characters 0 through index inclusive; "" for a string without storage, a negative index or
    // an index not below numThings.
    static GrowString left(const GrowString& source, int index);
    // Every occurrence of search in source replaced by replacement, scanning on after each
    // inserted text.
    static GrowString replaceAll(const GrowString& source, const GrowString& search,
                                 const GrowString& replacement);
    // Splits off the first whitespace-separated word of source (TAB, LF and SPACE; double quotes,
    // counted from the start of the source, group words). The source keeps the rest after one
    // separator; an exhausted source has numThings 0 and keeps its storage.
    static GrowString nextToken(GrowString& source);
};

// The program-wide strings; constant-initialised, so they are usable at any time, also from
// other static initialisers and destructors.
extern const GrowString emptyGrowString;  // one NUL
extern const GrowString variationName;    // "Variation"
extern const GrowString remixLabel;       // "Remix"

// String arrays.
// The growth step of a string array: 2 default strings when without storage, else doubles the
// capacity, assigning every old string into its new place; numThings is not touched.
void growStringArray(GrowArray<GrowString>& array);
// Destroys the destination's strings and frees it; an empty source leaves it all zero; else its
// capacity and count become the source's numThings and every string is copied.
void copyStringArray(GrowArray<GrowString>& destination, const GrowArray<GrowString>& source);

// Path helpers.
// The path without its extension (the last "." anywhere, when 0 < position < numThings - 1);
// a path without storage gives an all-zero string.
GrowString stripExtension(const GrowString& path);
// Backslashes become "/"; the characters after the last "/"; "" for an empty path or one ending
// in "/".
GrowString fileNameOf(const GrowString& path);
// Backslashes become "/"; a file path gives its folder with the trailing "/"; a folder path gets
// a "/" appended when it does not end in one.
GrowString directoryOf(const GrowString& path);
