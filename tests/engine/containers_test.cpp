/*
 * Checks the growing array and the string built on it, mostly through their public fields:
 * numThings, the count in use, and maxThings, the capacity. A string keeps its characters in such
 * an array and counts the closing NUL as an element, so "abc" has numThings 4. Small helpers put
 * strings into states that ordinary construction does not give, and turn them into std::string for
 * comparison. Several tests repeat a call on a string without storage, because it reads like an
 * empty one but has different counts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/GrowArray.h"
#include "engine/GrowString.h"

namespace {

// A string whose elements are exactly the given bytes (no terminate).
GrowString rawString(const char* bytes, int count) {
    // The default string already holds a NUL, so its array is released first; otherwise that NUL
    // would stand in front of the bytes. With count 0 nothing is pushed and the string stays
    // without storage.
    GrowString s;
    s.chars.freeArray();
    for (int i = 0; i < count; i++) s.chars.push(bytes[i]);
    return s;
}

// Gives a string in the state freeArray leaves: null pointer, numThings 0, maxThings 0, so not
// even a NUL is stored.
GrowString allZero() {
    GrowString s;
    s.chars.freeArray();
    return s;
}

// Reading stops at the first NUL, so elements behind it do not show here; numThings has to be
// checked for those.
std::string text(const GrowString& s) { return std::string(s.c_str()); }

TEST(GrowArrayTest, GrowthStartsAtTwoAndDoubles) {
    GrowArray<int> a;
    EXPECT_EQ(a.theArray, nullptr);
    EXPECT_EQ(a.numThings, 0);
    EXPECT_EQ(a.maxThings, 0);
    a.push(10);
    EXPECT_EQ(a.maxThings, 2);
    a.push(11);
    EXPECT_EQ(a.maxThings, 2);
    a.push(12);
    EXPECT_EQ(a.numThings, 3);
    EXPECT_EQ(a.maxThings, 4);
    EXPECT_EQ(a[0], 10);
    EXPECT_EQ(a[1], 11);
    EXPECT_EQ(a[2], 12);
    // The array holds 3 of 4 here. Pushing 20 fills it, and 21 needs a fifth place, so the
    // capacity doubles once, to 8.
    for (int i = 0; i < 2; i++) a.push(20 + i);
    EXPECT_EQ(a.maxThings, 8);
    // Pushing an element of the array itself while it reallocates.
    GrowArray<int> b;
    b.push(7);
    b.push(8);
    // b is full with 2 of 2, so this push moves to a new block while its argument still refers to
    // the old one. The value 7 has to be taken before the old block goes away.
    b.push(b[0]);
    EXPECT_EQ(b[2], 7);
}

TEST(GrowArrayTest, CopiesHoldExactlyTheElements) {
    GrowArray<int> a;
    for (int i = 0; i < 5; i++) a.push(i);
    EXPECT_EQ(a.maxThings, 8);
    // Five pushes took the capacity through 2 and 4 to 8, but a copy gets only the room its
    // elements need.
    GrowArray<int> copy(a);
    EXPECT_EQ(copy.numThings, 5);
    EXPECT_EQ(copy.maxThings, 5);
    EXPECT_NE(copy.theArray, a.theArray);
    for (int i = 0; i < 5; i++) EXPECT_EQ(copy[i], i);

    GrowArray<int> empty;
    GrowArray<int> target;
    target.push(1);
    // Assigning an empty array gives back the target's storage instead of only setting the count
    // to zero.
    target = empty;
    EXPECT_EQ(target.theArray, nullptr);
    EXPECT_EQ(target.numThings, 0);
    EXPECT_EQ(target.maxThings, 0);

    a.freeArray();
    EXPECT_EQ(a.theArray, nullptr);
    EXPECT_EQ(a.numThings, 0);
    EXPECT_EQ(a.maxThings, 0);
}

TEST(GrowArrayTest, AddPointerOnceSkipsDuplicates) {
    int x = 0, y = 0;
    GrowArray<int*> list;
    addPointerOnce(list, &x);
    // x and y are both 0, so keeping two entries shows that addresses are compared and not the
    // values behind them.
    addPointerOnce(list, &y);
    addPointerOnce(list, &x);
    ASSERT_EQ(list.numThings, 2);
    EXPECT_EQ(list[0], &x);
    EXPECT_EQ(list[1], &y);
}

TEST(GrowStringTest, ProgramWideStrings) {
    EXPECT_EQ(emptyGrowString.chars.numThings, 1);
    EXPECT_EQ(emptyGrowString.chars.theArray[0], 0);
    EXPECT_STREQ(variationName.c_str(), "Variation");
    EXPECT_EQ(variationName.chars.numThings, 10);
    EXPECT_STREQ(remixLabel.c_str(), "Remix");
    EXPECT_EQ(remixLabel.chars.numThings, 6);
    // A string without storage reads as the characters of the program-wide empty string.
    GrowString none = allZero();
    // Two char pointers are compared as addresses, so c_str() has to hand out the shared string's
    // own buffer and not just an equal text.
    EXPECT_EQ(none.c_str(), emptyGrowString.c_str());
    EXPECT_STREQ(none.c_str(), "");
    // Copies of the constants are ordinary strings.
    GrowString v(variationName);
    v.append("s");
    EXPECT_STREQ(v.c_str(), "Variations");
    EXPECT_STREQ(variationName.c_str(), "Variation");
}

// Each way of building a string leaves its own spare room. For "abc" with numThings 4, assign
// gives capacity 5, operator= gives 4 and the copy constructor 6; construction from text leaves
// one spare place, as "hello" shows with 6 and 7.
TEST(GrowStringTest, ConstructionAndAssignmentCapacities) {
    struct Case {
        const char* what;
        GrowString s;
        int numThings;
        int maxThings;
        const char* expected;
    };
    GrowString abc;
    abc.assign("abc");
    GrowString kept;
    kept.assign("keep");
    // A null text leaves the string as it was, while constructing from null gives an empty string.
    kept.assign(nullptr);
    GrowString assigned;
    assigned = abc;
    GrowString fromNone;
    // The source has no elements, yet the target ends up with one, the NUL.
    fromNone = allZero();
    GrowString zero = allZero();
    // Entries written as GrowString(...) are built in place under C++17. One more copy would show
    // in maxThings: "hello" would have 6 + 2 = 8 instead of 7.
    Case cases[] = {
        {"default", GrowString(), 1, 2, ""},
        {"copy of abc", abc, 4, 6, "abc"},  // copy constructor: numThings + 2
        {"copy of all-zero", GrowString(zero), 1, 2, ""},
        {"from text", GrowString("hello"), 6, 7, "hello"},
        {"from null text", GrowString(static_cast<const char*>(nullptr)), 1, 2, ""},
        {"utf-8 passes", GrowString("d\xc3\xa9j\xc3\xa0"), 7, 8, "d\xc3\xa9j\xc3\xa0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.s.chars.numThings, c.numThings);
        EXPECT_EQ(c.s.chars.maxThings, c.maxThings);
        EXPECT_EQ(text(c.s), c.expected);
    }
    EXPECT_EQ(abc.chars.numThings, 4);
    EXPECT_EQ(abc.chars.maxThings, 5);
    EXPECT_EQ(text(kept), "keep");
    EXPECT_EQ(assigned.chars.numThings, 4);
    EXPECT_EQ(assigned.chars.maxThings, 4);
    EXPECT_EQ(fromNone.chars.numThings, 1);
    // Assigning a text that lives inside the string itself.
    GrowString self("xabc");
    // The argument points into the buffer being replaced, so the text must be taken over before
    // that buffer is overwritten or released.
    self.assign(self.c_str() + 1);
    EXPECT_EQ(text(self), "abc");
}

TEST(GrowStringTest, TerminateNormalisesTheNul) {
    struct Case {
        const char* bytes;
        int count;
        const char* expected;
        int numThings;
    };
    Case cases[] = {
        {"ab", 2, "ab", 3},        // no NUL: one appended
        {"a\0b", 3, "a", 2},       // inner NUL cuts
        {"a\0", 2, "a", 2},        // already terminated
        {"", 0, "", 1},            // no elements
        {"\0b", 2, "", 3},         // a NUL at index 0 does not cut
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        GrowString s = rawString(c.bytes, c.count);
        // The return value is the element count after the call. For the bytes a, NUL, b the string
        // is cut behind the NUL and 3 elements become 2. For NUL, b nothing is cut but a closing
        // NUL is added, so 2 become 3 while the text still reads as empty.
        int n = s.terminate();
        EXPECT_EQ(n, c.numThings);
        EXPECT_EQ(s.chars.numThings, c.numThings);
        EXPECT_EQ(text(s), c.expected);
    }
    GrowString none = allZero();
    EXPECT_EQ(none.terminate(), 1);
    EXPECT_EQ(none.chars.maxThings, 2);
}

TEST(GrowStringTest, EqualsAndFind) {
    // No storage and a lone NUL count as equal in both directions, although numThings is 0 in one
    // and 1 in the other.
    EXPECT_TRUE(allZero().equals(GrowString()));
    EXPECT_TRUE(GrowString().equals(allZero()));
    EXPECT_FALSE(GrowString("ab").equals(GrowString("abc")));
    EXPECT_TRUE(GrowString("abc").equals(GrowString("abc")));
    EXPECT_FALSE(GrowString("").equals(GrowString("a")));
    EXPECT_FALSE(GrowString("abc").equals(GrowString("abd")));
    // Bytes beyond the text take part through numThings.
    EXPECT_FALSE(GrowString("ab").equals(rawString("ab\0\0", 4)));

    struct Case {
        const char* hay;
        const char* needle;
        int expected;
    };
    Case cases[] = {
        {"abc://x", "://", 3}, {"abc://x", "", -1}, {"", "a", -1},
        {"ab", "abc", -1},     {"aab", "ab", 1},    {"abc", "abc", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hay) + " / " + c.needle);
        // An empty needle is reported as not found. In "aab" the first a matches and the second
        // does not match b, so the search has to go back to index 1 to find "ab" there.
        EXPECT_EQ(GrowString(c.hay).find(GrowString(c.needle)), c.expected);
    }
    EXPECT_EQ(allZero().find(GrowString("a")), -1);
}

TEST(GrowStringTest, LeftConcatAppend) {
    GrowString abc("abc");
    // The number is the index of the last character taken, not a length: 1 gives two characters.
    // Index 3 is the NUL of "abc" and gives the whole text; 4 and -1 lie outside and give an empty
    // string.
    EXPECT_EQ(text(GrowString::left(abc, 1)), "ab");
    EXPECT_EQ(text(GrowString::left(abc, 3)), "abc");
    EXPECT_EQ(text(GrowString::left(abc, 4)), "");
    EXPECT_EQ(text(GrowString::left(abc, -1)), "");
    EXPECT_EQ(GrowString::left(abc, -1).chars.numThings, 1);
    EXPECT_EQ(text(GrowString::left(allZero(), 0)), "");

    EXPECT_EQ(text(GrowString::concat(abc, "de")), "abcde");
    EXPECT_EQ(text(GrowString::concat(abc, GrowString("de"))), "abcde");
    EXPECT_EQ(text(GrowString::concat(allZero(), "de")), "de");
    EXPECT_EQ(text(GrowString::concat(abc, static_cast<const char*>(nullptr))), "abc");
    EXPECT_EQ(text(GrowString::concat(abc, abc)), "abcabc");
    // b is read up to its first NUL.
    EXPECT_EQ(text(GrowString::concat(abc, rawString("x\0y", 3))), "abcx");

    GrowString s("ab");
    s.append("cd");
    EXPECT_EQ(text(s), "abcd");
    // append leaves no spare room: four characters and the NUL fill the capacity of 5 exactly.
    EXPECT_EQ(s.chars.numThings, 5);
    EXPECT_EQ(s.chars.maxThings, 5);
    // Source and target are the same object, so the old text must stay readable until the longer
    // one is complete.
    s.append(s);
    EXPECT_EQ(text(s), "abcdabcd");
    GrowString none = allZero();
    none.append("x");
    EXPECT_EQ(text(none), "x");
}

TEST(GrowStringTest, CharacterEdits) {
    GrowString s("ab");
    s.appendChar('c');
    EXPECT_EQ(text(s), "abc");
    EXPECT_EQ(s.chars.numThings, 4);
    int before = s.chars.numThings;
    s.appendChar('\0');
    EXPECT_EQ(text(s), "abc");
    EXPECT_EQ(s.chars.numThings, before);
    GrowString e;
    e.appendChar('\0');
    // Had the NUL before been stored as a character, this x would stand behind it and the text
    // would read as empty.
    e.appendChar('x');
    EXPECT_EQ(text(e), "x");
    EXPECT_EQ(e.chars.numThings, 2);

    GrowString none = allZero();
    none.appendChar('z');
    EXPECT_EQ(text(none), "z");
    EXPECT_EQ(none.chars.numThings, 2);

    GrowString i("ac");
    i.insertAt(1, 'b');
    EXPECT_EQ(text(i), "abc");
    EXPECT_EQ(i.chars.numThings, 4);
    // Indexes outside the string are ignored without any change; the same holds for eraseAt below.
    i.insertAt(-1, 'x');
    i.insertAt(9, 'x');
    EXPECT_EQ(text(i), "abc");
    GrowString fromNothing = allZero();
    fromNothing.insertAt(0, 'q');
    EXPECT_EQ(fromNothing.chars.numThings, 1);
    EXPECT_EQ(fromNothing.chars.maxThings, 2);

    GrowString r("abc");
    r.eraseAt(1);
    EXPECT_EQ(text(r), "ac");
    EXPECT_EQ(r.chars.numThings, 3);
    r.eraseAt(5);
    r.eraseAt(-1);
    EXPECT_EQ(text(r), "ac");
    r.eraseAt(2);  // the NUL: terminated again
    EXPECT_EQ(text(r), "ac");
    EXPECT_EQ(r.chars.numThings, 3);
}

TEST(GrowStringTest, ReplaceAll) {
    struct Case {
        const char* source;
        const char* search;
        const char* with;
        const char* expected;
    };
    Case cases[] = {
        {"a%20%20b", "%20", " ", "a  b"},
        {"__", "_", " ", "  "},
        {"a\\b\\c", "\\", "/", "a/b/c"},
        {"xax", "x", "", "a"},
        {"aaa", "a", "aa", "aaaaaa"},  // scanning resumes after the inserted text
        {"abab", "ab", "", ""},
        {"abc", "abcd", "x", "abc"},   // a match must lie inside the string
        {"", "a", "b", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        GrowString r = GrowString::replaceAll(c.source, c.search, c.with);
        EXPECT_EQ(text(r), c.expected);
        // The count shows that nothing is left behind the closing NUL: "a%20%20b" shrinks from 9
        // elements to 5.
        EXPECT_EQ(r.chars.numThings, static_cast<int>(std::strlen(c.expected)) + 1);
    }
    EXPECT_EQ(text(GrowString::replaceAll(allZero(), "a", "b")), "");
    // An empty search text matches nowhere, so the source comes back unchanged.
    EXPECT_EQ(text(GrowString::replaceAll("abc", "", "x")), "abc");
}

TEST(GrowStringTest, NextTokenSplitsWords) {
    GrowString source("  mod name=\"Color Balance\" version=\"1\"");
    // Each call cuts the token off the front of source. Leading blanks are skipped, and a blank
    // inside quotes does not end the token; the quotes themselves stay in it.
    EXPECT_EQ(text(GrowString::nextToken(source)), "mod");
    EXPECT_EQ(text(GrowString::nextToken(source)), "name=\"Color Balance\"");
    EXPECT_EQ(text(GrowString::nextToken(source)), "version=\"1\"");
    // A used-up source has no elements, not even a NUL. A loop can therefore end on numThings 0 or
    // on an empty token.
    EXPECT_EQ(source.chars.numThings, 0);
    EXPECT_NE(source.chars.theArray, nullptr);  // storage kept
    EXPECT_EQ(text(GrowString::nextToken(source)), "");
    EXPECT_EQ(source.chars.numThings, 0);

    // One separator is dropped, further whitespace stays; CR is an ordinary character.
    GrowString s("a \t\rb\nc");
    EXPECT_EQ(text(GrowString::nextToken(s)), "a");
    EXPECT_EQ(text(s), "\t\rb\nc");
    // The tab left in front is skipped as leading whitespace, the CR starts the token and the
    // newline ends it.
    EXPECT_EQ(text(GrowString::nextToken(s)), "\rb");
    EXPECT_EQ(text(GrowString::nextToken(s)), "c");
    EXPECT_EQ(s.chars.numThings, 0);

    GrowString blanks("  \t ");
    EXPECT_EQ(text(GrowString::nextToken(blanks)), "");
    EXPECT_EQ(blanks.chars.numThings, 0);
    GrowString none = allZero();
    EXPECT_EQ(text(GrowString::nextToken(none)), "");

    // An open quote groups up to the end.
    GrowString open("x=\"a b c");
    EXPECT_EQ(text(GrowString::nextToken(open)), "x=\"a b c");
}

TEST(GrowStringTest, PathHelpers) {
    struct Case {
        const char* path;
        const char* stripped;
        const char* file;
        const char* directory;
    };
    Case cases[] = {
        {"photo.jpg", "photo", "photo.jpg", "photo.jpg/"},
        {"a.b.c", "a.b", "a.b.c", "a.b.c/"},
        {".profile", ".profile", ".profile", ".profile/"},
        {"dir.d/file", "dir", "file", "dir.d/file/"},
        {"a\\b/c.txt", "a\\b/c", "c.txt", "a/b/"},
        {"a/b/c.txt", "a/b/c", "c.txt", "a/b/"},
        {"a/b", "a/b", "b", "a/b/"},
        {"a/b/", "a/b/", "", "a/b/"},
        {"name.", "name", "name.", "name./"},
        {"", "", "", ""},
    };
    // stripExtension cuts at the last dot of the whole path unless that dot is the first
    // character. fileNameOf takes what follows the last '/'. In these cases directoryOf drops a
    // last part that has a dot and stands after a '/'; any other non-empty path is kept whole and
    // ends in '/'. It also turns backslashes into slashes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        GrowString p(c.path);
        EXPECT_EQ(text(stripExtension(p)), c.stripped);
        EXPECT_EQ(text(fileNameOf(p)), c.file);
        EXPECT_EQ(text(directoryOf(p)), c.directory);
    }
    GrowString none = allZero();
    // The result has no elements here, while the copy constructor would have given one, the NUL.
    EXPECT_EQ(stripExtension(none).chars.numThings, 0);
    EXPECT_EQ(text(fileNameOf(none)), "");
    EXPECT_EQ(text(directoryOf(none)), "");
}

TEST(GrowStringTest, StringArrays) {
    GrowArray<GrowString> list;
    growStringArray(list);
    EXPECT_EQ(list.numThings, 0);
    EXPECT_EQ(list.maxThings, 2);
    // growStringArray raises only the capacity. The slots beyond numThings are already constructed
    // strings, so they can be assigned, but the count has to be set by hand afterwards.
    list.theArray[0].assign("one");
    list.theArray[1].assign("two");
    list.numThings = 2;
    growStringArray(list);
    EXPECT_EQ(list.maxThings, 4);
    EXPECT_EQ(list.numThings, 2);
    EXPECT_EQ(text(list[0]), "one");
    EXPECT_EQ(text(list[1]), "two");
    EXPECT_EQ(list[2].chars.numThings, 1);
    // Two of four places are taken: "three" and "four" fill the array and "five" doubles it to 8.
    list.push(GrowString("three"));
    list.push(GrowString("four"));
    list.push(GrowString("five"));
    EXPECT_EQ(list.maxThings, 8);
    EXPECT_EQ(text(list[4]), "five");

    GrowArray<GrowString> copy;
    copy.push(GrowString("old"));
    copyStringArray(copy, list);
    EXPECT_EQ(copy.numThings, 5);
    EXPECT_EQ(copy.maxThings, 5);
    EXPECT_EQ(text(copy[3]), "four");
    // The strings are copied along with the array: each has its own character buffer, so editing
    // one list does not change the other.
    EXPECT_NE(copy[0].chars.theArray, list[0].chars.theArray);
    GrowArray<GrowString> empty;
    copyStringArray(copy, empty);
    EXPECT_EQ(copy.theArray, nullptr);
    EXPECT_EQ(copy.numThings, 0);
    EXPECT_EQ(copy.maxThings, 0);
}

}  // namespace
