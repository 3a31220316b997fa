/*
 * Implements a byte string on top of GrowArray<char>, together with string arrays and path
 * helpers. Builders fill in the raw characters first and let terminate() supply the closing NUL,
 * so the stored count includes that NUL while length() does not. New texts are put together in
 * fresh storage, usually sized so that terminate() has no need to reallocate. The program-wide
 * constants sit on static buffers instead, which the destructor recognises by address and must not
 * free. nextToken consumes its argument, so repeated calls walk through a text.
 */
#include "engine/GrowString.h"

#include <cstring>

namespace {

// Storage of the program-wide constant strings. It lives for the whole program and is never
// freed, so the strings stay readable during static initialisation and destruction.
char emptyChars[2] = {0, 0};
char variationChars[] = "Variation";
char remixChars[] = "Remix";

// Compares addresses, not text: a heap copy of "Remix" is not static. A further constant with its
// own static buffer has to be listed here, or the destructor would call delete[] on memory that
// never came from new.
bool isStaticStorage(const char* p) {
    return p != nullptr && (p == emptyChars || p == variationChars || p == remixChars);
}

// Carriage return (13) is not in the set, so nextToken leaves it attached to the last word of a
// line that ends in CR LF.
bool isWhitespace(char c) { return c == 9 || c == 10 || c == 32; }

// Number of characters before the first NUL among the first count elements.
int textLength(const char* a, int count) {
    if (a == nullptr) return 0;
    int n = 0;
    while (n < count && a[n] != 0) n++;
    return n;
}

// A string without storage (numThings 0).
GrowString allZeroString() {
    // The default constructor allocates two characters. They are freed here so that callers can
    // point theArray at their own buffer without leaking.
    GrowString s;
    s.chars.freeArray();
    return s;
}

// A string of the given characters with capacity count + extra, terminated.
GrowString stringOfChars(const char* a, int count, int extra) {
    // An extra of 1 gives terminate() the slot for the NUL, so it need not reallocate: three
    // letters make capacity 4 and, after termination, count 4.
    GrowString s = allZeroString();
    s.chars.theArray = new char[count + extra];
    for (int i = 0; i < count; i++) s.chars.theArray[i] = a[i];
    s.chars.numThings = count;
    s.chars.maxThings = count + extra;
    s.terminate();
    return s;
}

}  // namespace

constinit const GrowString emptyGrowString(GrowString::StaticStorage{}, emptyChars, 1);
// sizeof counts the literal's closing NUL, so numThings is 10 for nine letters, the same
// convention as in heap strings.
constinit const GrowString variationName(GrowString::StaticStorage{}, variationChars,
                                         static_cast<int>(sizeof variationChars));
constinit const GrowString remixLabel(GrowString::StaticStorage{}, remixChars,
                                      static_cast<int>(sizeof remixChars));

GrowString::GrowString() { terminate(); }

// An all-zero source copies nothing and becomes one NUL in a buffer of two.
GrowString::GrowString(const GrowString& other) {
    int n = other.chars.numThings > 0 && other.chars.theArray != nullptr ? other.chars.numThings : 0;
    chars.theArray = new char[n + 2];
    for (int i = 0; i < n; i++) chars.theArray[i] = other.chars.theArray[i];
    chars.numThings = n;
    chars.maxThings = n + 2;
    terminate();
}

GrowString::GrowString(const char* text) {
    if (text != nullptr)
        assign(text);
    else
        terminate();
}

GrowString& GrowString::operator=(const GrowString& other) {
    if (this != &other) {
        // The array assignment copies the characters, so assigning from a program-wide constant
        // still gives this string heap storage of its own. terminate() matters when the source is
        // all zero or lacks its NUL.
        chars = other.chars;
        terminate();
    }
    return *this;
}

GrowString& GrowString::operator=(const char* text) {
    assign(text);
    return *this;
}

GrowString::~GrowString() {
    // Without this detour the destructor of chars, which runs afterwards, would apply delete[] to
    // a static array.
    if (isStaticStorage(chars.theArray)) {
        // Program-wide constant: its storage stays valid; only detach it from the array.
        chars.theArray = nullptr;
        chars.numThings = 0;
        chars.maxThings = 0;
        return;
    }
    chars.freeArray();
}

// The pointer is borrowed: it refers to the live storage and goes stale once the string is
// reallocated or destroyed.
const char* GrowString::c_str() const {
    if (chars.numThings >= 1 && chars.theArray != nullptr) return chars.theArray;
    return emptyChars;
}

int GrowString::length() const { return textLength(chars.theArray, chars.numThings); }

void GrowString::assign(const char* text) {
    if (text == nullptr) return;
    int n = static_cast<int>(std::strlen(text));
    // Fill the new storage before freeing the old, so a text inside this string stays valid.
    char* storage = new char[n + 2];
    for (int i = 0; i < n; i++) storage[i] = text[i];
    chars.freeArray();
    chars.theArray = storage;
    // The count leaves the NUL out until terminate() pushes it: "abc" has n 3 and capacity 5, and
    // ends with count 4.
    chars.numThings = n;
    chars.maxThings = n + 2;
    terminate();
}

int GrowString::terminate() {
    if (chars.numThings <= 0) {
        // A string emptied by nextToken still has its storage, which is reused here instead of
        // being allocated anew.
        if (chars.theArray == nullptr || chars.maxThings < 1) {
            chars.freeArray();
            chars.theArray = new char[2];
            chars.maxThings = 2;
        }
        chars.theArray[0] = 0;
        chars.numThings = 1;
        return 1;
    }
    int firstNul = -1;
    for (int i = 0; i < chars.numThings; i++) {
        if (chars.theArray[i] == 0) {
            firstNul = i;
            break;
        }
    }
    if (firstNul == chars.numThings - 1) return chars.numThings;
    // The cut removes the NUL as well, and the push below writes a new one in its place: a, b,
    // NUL, c goes from count 4 to 2 and then to 3. A NUL at index 0 is not cut, so such a string
    // keeps its elements and gains another NUL, though it still reads as empty.
    if (firstNul >= 1) chars.numThings = firstNul;
    chars.push(0);
    return chars.numThings;
}

GrowString GrowString::concat(const GrowString& a, const char* s) {
    if (s == nullptr) s = "";
    int n = a.chars.theArray != nullptr && a.chars.numThings > 0 ? a.chars.numThings : 0;
    // The closing NUL has to go, or the text of s would land behind it and be cut off by
    // terminate(). For "ab" and "cd", n and m are both 2, and the NUL fills the last of the five
    // slots.
    if (n > 0 && a.chars.theArray[n - 1] == 0) n--;
    int m = static_cast<int>(std::strlen(s));
    GrowString r = allZeroString();
    r.chars.theArray = new char[n + m + 1];
    for (int i = 0; i < n; i++) r.chars.theArray[i] = a.chars.theArray[i];
    for (int i = 0; i < m; i++) r.chars.theArray[n + i] = s[i];
    r.chars.numThings = n + m;
    r.chars.maxThings = n + m + 1;
    r.terminate();
    return r;
}

GrowString GrowString::concat(const GrowString& a, const GrowString& b) {
    // b's characters up to its first NUL; c_str() of b reads exactly those.
    if (&a == &b) {
        GrowString copy(b);
        return concat(a, copy.c_str());
    }
    return concat(a, b.c_str());
}

// concat finishes the new string before the assignment frees the old storage, so text may point
// into this string. Each call copies the whole text again, which adds up in long loops.
void GrowString::append(const char* text) { *this = concat(*this, text); }

void GrowString::append(const GrowString& text) { *this = concat(*this, text); }

void GrowString::appendChar(char c) {
    // Appending NUL leaves the string as it is.
    if (c == 0) return;
    int firstNul = -1;
    if (chars.theArray != nullptr) {
        for (int i = 0; i < chars.numThings; i++) {
            if (chars.theArray[i] == 0) {
                firstNul = i;
                break;
            }
        }
    }
    if (firstNul >= 0) {
        // The insertion moves the NUL one place up, so c becomes the last visible character.
        // Elements behind an inner NUL are cut by the terminate() below.
        insertAt(firstNul, c);
    } else {
        chars.push(c);
    }
    terminate();
}

void GrowString::insertAt(int index, char c) {
    if (index < 0 || index > chars.numThings) return;
    int capacity = chars.theArray != nullptr ? chars.maxThings : 0;
    // Doubles until a slot stays free after the insertion, room for a NUL that terminate() may
    // still add. With count 4 and capacity 5 the test 4 < 4 fails, so the capacity becomes 10.
    int grown = capacity;
    while (!(grown > index && chars.numThings < grown - 1)) grown = grown > 0 ? grown * 2 : 2;
    if (grown != capacity) {
        char* bigger = new char[grown];
        for (int i = 0; i < chars.numThings; i++) bigger[i] = chars.theArray[i];
        delete[] chars.theArray;
        chars.theArray = bigger;
        chars.maxThings = grown;
    }
    // Runs from the top down, since going upward would overwrite characters not yet moved.
    for (int i = chars.numThings; i > index; i--) chars.theArray[i] = chars.theArray[i - 1];
    chars.theArray[index] = c;
    chars.numThings++;
}

// Erasing the closing NUL has no lasting effect, because terminate() puts it back.
void GrowString::eraseAt(int index) {
    if (index < 0 || index >= chars.numThings || chars.theArray == nullptr) return;
    for (int i = index; i + 1 < chars.numThings; i++) chars.theArray[i] = chars.theArray[i + 1];
    chars.numThings--;
    terminate();
}

bool GrowString::equals(const GrowString& other) const {
    bool thisEmpty = chars.numThings <= 0 || chars.theArray == nullptr || chars.theArray[0] == 0;
    bool otherEmpty = other.chars.numThings <= 0 || other.chars.theArray == nullptr ||
                      other.chars.theArray[0] == 0;
    if (thisEmpty || otherEmpty) return thisEmpty && otherEmpty;
    // Counts include the NUL, so an unterminated "ab" differs from a terminated one. Capacity
    // plays no part.
    if (chars.numThings != other.chars.numThings) return false;
    return std::memcmp(chars.theArray, other.chars.theArray,
                       static_cast<std::size_t>(chars.numThings)) == 0;
}

int GrowString::find(const GrowString& needle) const {
    int n = length();
    int m = needle.length();
    // A length of 0 also covers null storage, so this test must come before the pointers are read.
    if (m == 0 || n == 0 || m > n) return -1;
    const char* hay = chars.theArray;
    const char* pin = needle.chars.theArray;
    for (int i = 0; i + m <= n; i++) {
        int k = 0;
        while (k < m && hay[i + k] == pin[k]) k++;
        if (k == m) return i;
    }
    return -1;
}

// The index is inclusive, hence index + 1 characters: index 1 of "a/b" gives "a/". An index on the
// closing NUL copies the whole string, and terminate() then adds no second one.
GrowString GrowString::left(const GrowString& source, int index) {
    if (source.chars.theArray == nullptr || source.chars.numThings <= 0 || index < 0 ||
        index >= source.chars.numThings)
        return GrowString();
    return stringOfChars(source.chars.theArray, index + 1, 1);
}

GrowString GrowString::replaceAll(const GrowString& source, const GrowString& search,
                                  const GrowString& replacement) {
    if (source.chars.numThings <= 0 || source.chars.theArray == nullptr) return GrowString();
    GrowString result = allZeroString();
    result.chars = source.chars;
    int searchLength = search.length();
    // An empty search text would match at every position without removing anything, and the loop
    // below would never end.
    if (searchLength == 0) {
        result.terminate();
        return result;
    }
    // Copies of the search and replacement texts, in case either is the source itself.
    GrowString what(search);
    GrowString with(replacement);
    int withLength = with.length();
    int pos = 0;
    while (pos < result.chars.numThings) {
        bool match = pos + searchLength <= result.chars.numThings;
        for (int k = 0; match && k < searchLength; k++)
            if (result.chars.theArray[pos + k] != what.chars.theArray[k]) match = false;
        if (!match) {
            pos++;
            continue;
        }
        // Closes the gap first; the replacement then goes in one character at a time, with
        // insertAt growing the storage when needed.
        for (int i = pos; i + searchLength < result.chars.numThings; i++)
            result.chars.theArray[i] = result.chars.theArray[i + searchLength];
        result.chars.numThings -= searchLength;
        for (int k = 0; k < withLength; k++) result.insertAt(pos + k, with.chars.theArray[k]);
        // Skipping the inserted text keeps a replacement that contains the search text from
        // matching again: "a" to "aa" turns "aba" into "aabaa" and stops.
        pos += withLength;
    }
    result.terminate();
    return result;
}

// The text say "a b" c yields say, then "a b" with its quotes kept, then c; after that the source
// has count 0 and the result is "". A quote left open makes the token run to the end of the text.
GrowString GrowString::nextToken(GrowString& source) {
    int n = source.chars.theArray != nullptr ? source.chars.numThings : 0;
    char* a = source.chars.theArray;
    int i = 0;
    while (i < n && isWhitespace(a[i])) i++;
    if (i >= n || a[i] == 0) {
        if (source.chars.numThings > 0) source.chars.numThings = 0;
        return GrowString();
    }
    // Quotes are counted from the start of the source.
    int quotes = 0;
    for (int k = 0; k < i; k++)
        if (a[k] == '"') quotes++;
    int end = i;  // one past the token's last character
    int separator = -1;
    while (end < n && a[end] != 0) {
        if (isWhitespace(a[end]) && quotes % 2 == 0) {
            separator = end;
            break;
        }
        if (a[end] == '"') quotes++;
        end++;
    }
    GrowString token = stringOfChars(a + i, end - i, 1);
    if (separator < 0) {
        source.chars.numThings = 0;
    } else {
        int from = separator + 1;
        // The rest includes the closing NUL, so the shortened source stays terminated. Further
        // whitespace at its front is skipped by the next call.
        int rest = n - from;
        for (int k = 0; k < rest; k++) a[k] = a[from + k];
        source.chars.numThings = rest;
    }
    return token;
}

void growStringArray(GrowArray<GrowString>& array) {
    if (array.theArray == nullptr || array.maxThings <= 0) {
        delete[] array.theArray;
        array.theArray = new GrowString[2];
        array.numThings = 0;
        array.maxThings = 2;
        return;
    }
    GrowString* bigger = new GrowString[static_cast<std::size_t>(array.maxThings) * 2];
    // Each string owns its storage, so the slots are filled by assignment; copying raw bytes would
    // leave two strings freeing one buffer.
    for (int i = 0; i < array.maxThings; i++) bigger[i] = array.theArray[i];
    delete[] array.theArray;
    array.theArray = bigger;
    array.maxThings *= 2;
}

void copyStringArray(GrowArray<GrowString>& destination, const GrowArray<GrowString>& source) {
    if (&destination == &source) return;
    destination = source;
}

GrowString stripExtension(const GrowString& path) {
    int n = path.chars.theArray != nullptr ? path.chars.numThings : 0;
    if (n <= 0) return allZeroString();
    int p = -1;
    for (int i = 0; i < n; i++)
        if (path.chars.theArray[i] == '.') p = i;
    // In "photo.tar.gz" the last dot is at 9, which gives "photo.tar". A leading dot alone, as in
    // ".profile", does not count as an extension.
    if (p > 0 && p < n - 1) return stringOfChars(path.chars.theArray, p, 1);
    return GrowString(path);
}

GrowString fileNameOf(const GrowString& path) {
    GrowString converted = GrowString::replaceAll(path, "\\", "/");
    int n = converted.length();
    if (n == 0) return GrowString();
    int slash = -1;
    for (int i = 0; i < n; i++)
        if (converted.chars.theArray[i] == '/') slash = i;
    if (slash < 0) return converted;
    // For "C:\a\b.jpg" n is 10 and the last slash is at 4, so the five characters of "b.jpg" are
    // copied.
    return stringOfChars(converted.chars.theArray + slash + 1, n - slash - 1, 1);
}

GrowString directoryOf(const GrowString& path) {
    GrowString converted = GrowString::replaceAll(path, "\\", "/");
    int n = converted.length();
    if (n == 0) return GrowString();
    int dot = -1;
    int slash = -1;
    for (int i = 0; i < n; i++) {
        if (converted.chars.theArray[i] == '.') dot = i;
        if (converted.chars.theArray[i] == '/') slash = i;
    }
    // Only a dot after the last slash marks a file; the disk is not consulted. "a/b.jpg" gives
    // "a/", while "a/b" is taken as a folder and gives "a/b/".
    if (slash >= 0 && dot > slash) return GrowString::left(converted, slash);
    if (converted.chars.theArray[n - 1] == '/') return converted;
    return GrowString::concat(converted, "/");
}
