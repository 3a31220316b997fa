/*
 * Converts lists of mods to an element tree and a file on disk, and back. Writing builds the whole
 * tree in memory, prints it to a temporary file and renames that over the target. Reading loads
 * the bytes, parses them into a tree under fixed limits, then clones a prototype per "mod" element
 * and overwrites the clone's values. One budget and one growing registry of compounds are shared
 * through the recursion, so a "submod" must stand before the "mod" that names it. Numbers pass
 * through the C locale in both directions.
 */
#include "engine/StyleDocument.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cfloat>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/Curve.h"
#include "engine/ImageModCompound.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Numbers and strings

locale_t cLocale() {
    // Created once, on the first call, and kept for the life of the program, so the handle can be
    // handed out without a matching free.
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

// printf in the C locale, whatever locale the program runs in.
GrowString formatNumber(const char* format, double value) {
    // The largest double printed with "%f" has 309 digits, a point and 6 decimals; with a sign and
    // the NUL that is 318 characters, so 400 are enough.
    char buffer[400];
    // uselocale changes the calling thread alone, and the previous locale is put back below, so
    // other threads and later code see no difference.
    locale_t previous = uselocale(cLocale());
    std::snprintf(buffer, sizeof buffer, format, value);
    uselocale(previous);
    return GrowString(buffer);
}

// Six decimals are kept: 0.5 becomes "0.500000" and 0.0000001 becomes "0.000000", so very small
// values do not survive a save.
GrowString formatFloat(float value) { return formatNumber("%f", static_cast<double>(value)); }

GrowString formatInt(int value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%i", value);
    return GrowString(buffer);
}

// A number of a document that a float can hold: finite and within the float range.
bool toFiniteFloat(double value, float* out) {
    // Tested before the cast because converting a double outside the float range is undefined. On
    // false the caller's variable is left untouched.
    if (!std::isfinite(value) || value > FLT_MAX || value < -FLT_MAX) return false;
    *out = static_cast<float>(value);
    return true;
}

// Wider than isSeparator, which lacks CR. In a list with CRLF line ends the CR stays on the token,
// and skipping it here still lets the number be read.
bool isNumberSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A document's number: the whole text, spaces around it aside, must be one C-locale number (as
// the writer's "%f" prints it). A text without one ("", "abc") or with more after it ("1,5",
// "0.5x") gives false, and the caller keeps what it had.
bool readDocumentNumber(const char* text, double* out) {
    while (isNumberSpace(*text)) text++;
    if (*text == '\0') return false;
    const char* end = nullptr;
    // Whether the value is finite is not tested here; readFloat and toFiniteFloat do that for the
    // callers.
    double value = readCNumber(text, &end);
    if (end == nullptr || end == text) return false;
    while (isNumberSpace(*end)) end++;
    if (*end != '\0') return false;
    *out = value;
    return true;
}

// A string of exactly these bytes (the bytes hold no NUL).
GrowString makeString(const char* bytes, std::size_t length) {
    GrowString s;
    s.chars.freeArray();
    s.chars.theArray = new char[length + 2];
    if (length > 0) std::memcpy(s.chars.theArray, bytes, length);
    s.chars.theArray[length] = '\0';
    // numThings counts the closing NUL and maxThings must match the allocation: "mod" gives 4 and
    // 5.
    s.chars.numThings = static_cast<int>(length) + 1;
    s.chars.maxThings = static_cast<int>(length) + 2;
    return s;
}

// The writer's three entities decoded; every other "&" stays as it is.
GrowString decodeEntities(const char* bytes, std::size_t length) {
    GrowString s;
    s.chars.freeArray();
    // Decoding can only shorten the text, so the input length plus two is enough room for any
    // result.
    s.chars.theArray = new char[length + 2];
    std::size_t n = 0;
    for (std::size_t i = 0; i < length; i++) {
        char c = bytes[i];
        if (c == '&') {
            std::size_t rest = length - i;
            // The remaining length is compared first because the bytes may end anywhere, and
            // memcmp must not read beyond them.
            if (rest >= 6 && std::memcmp(bytes + i, "&quot;", 6) == 0) {
                c = '"';
                // The loop's own i++ takes the sixth character. Decoded output is not scanned
                // again, so one pass never decodes twice.
                i += 5;
            } else if (rest >= 4 && std::memcmp(bytes + i, "&lt;", 4) == 0) {
                c = '<';
                i += 3;
            } else if (rest >= 4 && std::memcmp(bytes + i, "&gt;", 4) == 0) {
                c = '>';
                i += 3;
            }
        }
        s.chars.theArray[n++] = c;
    }
    s.chars.theArray[n] = '\0';
    s.chars.numThings = static_cast<int>(n) + 1;
    s.chars.maxThings = static_cast<int>(length) + 2;
    return s;
}

// The separators between tokens, and also the characters the tree reader skips before a tag or a
// text.
bool isSeparator(char c) { return c == ' ' || c == '\n' || c == '\t'; }

// Splits a text into tokens the way GrowString::nextToken does (TAB, LF and SPACE separate;
// double quotes group words and stay in the token; one separator is consumed after each token),
// in one pass over the text.
class TokenScanner {
public:
    // Keeps pointers into the text without copying it, so the text must outlive the scanner and
    // the tokens it hands out.
    TokenScanner(const char* text, std::size_t length) : p_(text), end_(text + length) {}
    explicit TokenScanner(const GrowString& text)
        : TokenScanner(text.c_str(), static_cast<std::size_t>(text.length())) {}

    // A token points into the text, has no NUL after it and is at least one character long, which
    // lets handleTag look at its first and last characters. The text var name="a b" gives var and
    // then name="a b", because the space falls after an odd number of quotes. An unclosed quote
    // makes the token run to the end.
    bool next(const char** start, std::size_t* length) {
        while (p_ < end_ && isSeparator(*p_)) p_++;
        if (p_ >= end_) return false;
        const char* s = p_;
        int quotes = 0;
        const char* q = p_;
        for (; q < end_; q++) {
            if (*q == '"')
                quotes++;
            else if (isSeparator(*q) && quotes % 2 == 0)
                break;
        }
        *start = s;
        *length = static_cast<std::size_t>(q - s);
        // Steps over the separator that ended the token, but not past the end when the text ended
        // it.
        p_ = q < end_ ? q + 1 : end_;
        return true;
    }

private:
    const char* p_;
    const char* end_;
};

// The first maxCount numbers of a list text (colour components, curve points); a number that is
// not a finite float is stored as NaN for the caller to reject.
void readNumberList(const GrowString& text, int maxCount, GrowArray<float>& numbers) {
    TokenScanner scanner(text);
    const char* start;
    std::size_t length;
    // The count is tested first, so a very long list costs no more than maxCount tokens.
    while (numbers.numThings < maxCount && scanner.next(&start, &length)) {
        GrowString token = makeString(start, length);
        double number = NAN;
        float value;
        // NaN holds the place of a bad number. Without it "1 x 3" would become 1, 3 and later
        // values would slide into the wrong component or point.
        if (!readDocumentNumber(token.c_str(), &number) || !toFiniteFloat(number, &value)) value = NAN;
        numbers.push(value);
    }
}

// The list must hold at least count numbers; both callers make sure of that before they call.
bool allFinite(const GrowArray<float>& numbers, int count) {
    for (int i = 0; i < count; i++)
        if (!std::isfinite(numbers.theArray[i])) return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writing

const char* typeText(int kind) {
    switch (kind) {
    case kVariableFloat: return "float";
    case kVariableCurve: return "curve";
    case kVariableColor: return "color";
    case kVariableChoice: return "choice";
    case kVariableFile: return "file";
    // readVariable has no branch for this text, so such a variable keeps its prototype's value
    // when the document is read back.
    default: return "unknown";
    }
}

// Lists get a space after each number, the last one included, which the token scanner skips: one
// point (0, 1) becomes "0.000000 1.000000 ". The alpha of a colour is not written; readColor sets
// it to 255.
GrowString valueText(const ImageModVariable& variable) {
    GrowString text;
    switch (variable.getKind()) {
    case kVariableFloat:
        return formatFloat(variable.value);
    case kVariableCurve:
        for (int i = 0; i < variable.curve.points.numThings; i++) {
            const CurvePoint& point = variable.curve.points.theArray[i];
            text.append(formatFloat(point.x));
            text.append(" ");
            text.append(formatFloat(point.y));
            text.append(" ");
        }
        return text;
    case kVariableColor:
        text.append(formatFloat(variable.color.r));
        text.append(" ");
        text.append(formatFloat(variable.color.g));
        text.append(" ");
        text.append(formatFloat(variable.color.b));
        text.append(" ");
        return text;
    case kVariableChoice:
        // A choice is stored as the text of its option, not as its index, so it still resolves if
        // the options change order. An index out of range writes an empty text.
        if (variable.choiceIndex >= 0 && variable.choiceIndex < variable.options.numThings)
            return variable.options.theArray[variable.choiceIndex];
        return text;
    case kVariableFile:
        return variable.path;
    default:
        return text;
    }
}

// ---------------------------------------------------------------------------------------------
// Reading the element tree

class TreeReader {
public:
    TreeReader(const char* data, std::size_t length, XmlNode& document)
        : data_(data), length_(length), document_(document), current_(&document) {}

    // Alternates between tags and the text between them until the data ends. False comes only from
    // a limit reached in handleTag; elements still open at the end of the data are accepted as
    // they are.
    bool read() {
        std::size_t i = 0;
        while (true) {
            while (i < length_ && isSeparator(data_[i])) i++;
            if (i >= length_) return true;
            char c = data_[i++];
            if (c == '<') {
                std::size_t start = i;
                while (i < length_ && data_[i] != '>') i++;
                // The tag ended at the first '>', even one inside quotes, so an attribute value
                // has to carry that character as "&gt;". A tag cut off by the end of the data is
                // handled with what there is.
                GrowString tagText = collect(start, i, '<', false);
                if (i < length_) i++;  // the '>'
                if (!handleTag(tagText)) return false;
            } else {
                std::size_t start = i - 1;
                while (i < length_ && data_[i] != '<') i++;
                // A '>' inside the run is dropped unless it is the run's last character.
                GrowString run = collect(start, i, '>', true);
                // A later run replaces an earlier one: <a>x<b></b>y</a> leaves "y" as the text of
                // a. Separators before a run were skipped above, so indentation between elements
                // never overwrites a text, while separators at the end of a run are kept.
                current_->text = decodeEntities(run.c_str(), static_cast<std::size_t>(run.length()));
            }
        }
    }

private:
    // The bytes of [start, end) without NULs and without the dropped character (kept as the
    // last character when keepLast is set).
    GrowString collect(std::size_t start, std::size_t end, char dropped, bool keepLast) const {
        GrowString s;
        s.chars.freeArray();
        s.chars.theArray = new char[end - start + 2];
        std::size_t n = 0;
        for (std::size_t k = start; k < end; k++) {
            char c = data_[k];
            if (c == '\0') continue;
            // For the run "a>b>" the first '>' goes and the last stays, giving "ab>".
            if (c == dropped && !(keepLast && k + 1 == end)) continue;
            s.chars.theArray[n++] = c;
        }
        s.chars.theArray[n] = '\0';
        s.chars.numThings = static_cast<int>(n) + 1;
        s.chars.maxThings = static_cast<int>(end - start) + 2;
        return s;
    }

    // The first token opens or closes an element and the rest become attributes of the current
    // element. All tokens point into tagText, which has to live until the call ends.
    bool handleTag(const GrowString& tagText) {
        TokenScanner scanner(tagText);
        const char* start;
        std::size_t length;
        if (scanner.next(&start, &length)) {
            if (start[0] == '/') {
                // The name in a closing tag is not compared; it closes the innermost open element.
                // A surplus closing tag leaves the document node current.
                if (depth_ > 0) depth_--;
                current_ = depth_ > 0 ? stack_[depth_ - 1] : &document_;
            } else if (start[length - 1] != '/') {
                // Tested before the push, so the index into stack_ stays within the array: the
                // 64th open element takes slot 63 and a 65th is refused.
                if (depth_ >= kMaxStyleElementDepth || elements_ >= kMaxStyleElements)
                    return false;
                current_ = current_->addChild(makeString(start, length), GrowString());
                stack_[depth_++] = current_;
                elements_++;
            }
        }
        while (scanner.next(&start, &length)) {
            // Counted over the whole document, not per element; the 200000th attribute passes and
            // the next one fails the read.
            if (attributes_++ >= kMaxStyleAttributes) return false;
            // Splits at the first '=', so a value may contain more of them. memchr is given the
            // length because the token has no NUL of its own.
            const char* equals = static_cast<const char*>(std::memchr(start, '=', length));
            if (equals == nullptr) {
                current_->addAttribute(decodeEntities(start, length), GrowString());
                continue;
            }
            std::size_t nameLength = static_cast<std::size_t>(equals - start);
            // For name="S" the token has 8 characters: 4 of name, 3 of value, and the text taken
            // is the single S two places after the '='. A value shorter than two characters counts
            // as empty.
            std::size_t valueLength = length - nameLength - 1;
            // The value without its first and last characters (the quotes).
            GrowString value = valueLength >= 2 ? decodeEntities(equals + 2, valueLength - 2)
                                                : GrowString();
            current_->addAttribute(decodeEntities(start, nameLength), value);
        }
        return true;
    }

    const char* data_;
    std::size_t length_;
    XmlNode& document_;
    XmlNode* current_;
    // The open elements; a pointer stays valid because only the current element gets children.
    XmlNode* stack_[kMaxStyleElementDepth] = {};
    // The number of open elements; current_ is stack_[depth_ - 1], or the document node at 0. The
    // two totals below only grow.
    int depth_ = 0;
    int elements_ = 0;
    int attributes_ = 0;
};

// The old contents move into the local node and are released with it on return.
void resetDocument(XmlNode& document) {
    XmlNode empty;
    document.swapWith(empty);
}

// ---------------------------------------------------------------------------------------------
// Building mods

struct ReadBudget {
    int mods = 0;
    long long cost = 0;  // of the mods built at the top level, the ones a render runs
};

// Counts the mod itself plus everything nested in it: a compound of two plain mods gives 3. The
// loop stops once the limit is passed, so a result above kMaxStyleMods means "too many" and is not
// an exact count.
int countMods(const ImageMod& mod) {
    int count = 1;
    if (const ImageModCompound* compound = dynamic_cast<const ImageModCompound*>(&mod))
        for (int i = 0; i < compound->subMods.numThings && count <= kMaxStyleMods; i++)
            count += countMods(*compound->subMods.theArray[i]);
    return count;
}

// A plain mod gives 0, a compound of plain mods 1, and a compound holding such a compound 2.
int nestingOf(const ImageMod& mod) {
    const ImageModCompound* compound = dynamic_cast<const ImageModCompound*>(&mod);
    if (compound == nullptr) return 0;
    int deepest = 0;
    for (int i = 0; i < compound->subMods.numThings; i++) {
        int n = nestingOf(*compound->subMods.theArray[i]);
        if (n > deepest) deepest = n;
    }
    return deepest + 1;
}

// Searched from the back so that the latest entry wins when a name occurs twice, as when a
// document defines the same "submod" name again.
const ImageMod* findPrototype(const GrowArray<ImageMod*>& registry, const GrowString& name) {
    for (int i = registry.numThings - 1; i >= 0; i--)
        if (registry.theArray[i] != nullptr && registry.theArray[i]->typeName.equals(name))
            return registry.theArray[i];
    return nullptr;
}

// The result refers to the node's own string or to the fallback, so both must outlive its use;
// callers pass a static empty string. An absent attribute and an empty one look the same.
const GrowString& attributeOr(const XmlNode& node, const char* name, const GrowString& fallback) {
    const GrowString* value = node.findAttribute(GrowString(name));
    return value ? *value : fallback;
}

void readFloat(ImageModVariable& variable, const GrowString& text) {
    double value;
    if (!readDocumentNumber(text.c_str(), &value) || !std::isfinite(value)) return;
    // Clamped as a double, before narrowing: 1e300 with a maximum of 1 becomes 1. Without a
    // maximum toFiniteFloat refuses it and the old value stays.
    if (variable.clampMin && value < variable.min) value = variable.min;
    if (variable.clampMax && value > variable.max) value = variable.max;
    float stored;
    if (toFiniteFloat(value, &stored)) variable.value = stored;
}

void readChoice(ImageModVariable& variable, const GrowString& text) {
    // The last of several equal options wins. A text that matches none leaves the choice the clone
    // came with.
    for (int i = variable.options.numThings - 1; i >= 0; i--) {
        if (variable.options.theArray[i].equals(text)) {
            variable.choiceIndex = i;
            return;
        }
    }
}

void readColor(ImageModVariable& variable, const GrowString& text) {
    GrowArray<float> numbers;
    readNumberList(text, 3, numbers);
    // All three components or none: one bad number keeps the whole old colour. Numbers after the
    // third are not read.
    if (numbers.numThings < 3 || !allFinite(numbers, 3)) return;
    variable.color.r = numbers.theArray[0];
    variable.color.g = numbers.theArray[1];
    variable.color.b = numbers.theArray[2];
    variable.color.a = 255.0f;
}

void readCurve(ImageModVariable& variable, const GrowString& text, const GrowString* hueOffset) {
    GrowArray<float> numbers;
    // One pair more than the limit tells an over-long curve from one that just fits.
    readNumberList(text, 2 * kMaxStyleCurvePoints + 2, numbers);
    // An odd number at the end is dropped: five numbers make two pairs. With a limit of 256 up to
    // 514 numbers are read, so an over-long curve shows up as 257 pairs and is refused instead of
    // cut short.
    int pairs = numbers.numThings / 2;
    // The points only with at least two usable pairs; the hue offset in any case.
    if (pairs >= 2 && pairs <= kMaxStyleCurvePoints && allFinite(numbers, 2 * pairs)) {
        GrowArray<CurvePoint> points;
        for (int i = 0; i < pairs; i++) {
            CurvePoint point;
            point.x = numbers.theArray[2 * i];
            point.y = numbers.theArray[2 * i + 1];
            points.push(point);
        }
        // The points are taken as they stand, without normalising.
        variable.curve.points = points;
        variable.curve.update();
    }
    // Unlike the points, an absent or unreadable offset does not keep the clone's value but goes
    // back to 180.
    float offset = 180.0f;
    if (hueOffset != nullptr && hueOffset->length() > 0) {
        double number;
        float parsed;
        if (readDocumentNumber(hueOffset->c_str(), &number) && toFiniteFloat(number, &parsed))
            offset = parsed;
    }
    variable.curve.hueOffset = offset;
}

void readVariable(ImageMod& mod, const XmlNode& element) {
    static const GrowString none;
    const GrowString& type = attributeOr(element, "type", none);
    const GrowString& name = attributeOr(element, "name", none);
    // The variable is found by name on the clone, and the element's type text then picks the
    // parser. Names the mod does not have are skipped, so a document can carry variables this mod
    // lacks.
    ImageModVariable* variable = mod.findVariable(name);
    if (variable == nullptr) return;
    const GrowString& text = element.text;
    if (type.equals(GrowString("float")))
        readFloat(*variable, text);
    else if (type.equals(GrowString("choice")))
        readChoice(*variable, text);
    else if (type.equals(GrowString("file")))
        variable->path = text;
    else if (type.equals(GrowString("color")))
        readColor(*variable, text);
    else if (type.equals(GrowString("curve")))
        readCurve(*variable, text, element.findAttribute(GrowString("hueOffset")));
}

// The free attributes of one mod being read, by name: the first of each name, as
// ImageMod::findAttribute finds it, without a search through the list per "attr" element.
// Makes room for capacity strings at once, moving the ones held (their storage changes hands, no
// characters are copied), so that pushing many does not copy every string at each doubling.
void reserveStrings(GrowArray<GrowString>& array, int capacity) {
    if (capacity <= array.maxThings) return;
    GrowString* bigger = new GrowString[capacity];
    for (int i = 0; i < array.numThings; i++) {
        // The three fields are swapped together because they describe one allocation. The old
        // slots receive the new array's empty strings, which delete[] then releases, so no storage
        // is freed twice.
        std::swap(bigger[i].chars.theArray, array.theArray[i].chars.theArray);
        std::swap(bigger[i].chars.numThings, array.theArray[i].chars.numThings);
        std::swap(bigger[i].chars.maxThings, array.theArray[i].chars.maxThings);
    }
    delete[] array.theArray;
    array.theArray = bigger;
    array.maxThings = capacity;
}

// Maps the attribute names of one mod to their slots in attrNames and attrValues, so reading many
// "attr" elements does not take time growing with the square of their number. The slots hold only
// while nothing else adds to or reorders those lists.
class AttributeIndex {
public:
    // attrElements: how many "attr" elements are to be read into the mod.
    AttributeIndex(ImageMod& mod, int attrElements) {
        // An upper limit, since an element that repeats a name reuses its slot. The pushes in read
        // then need no further growth.
        reserveStrings(mod.attrNames, mod.attrNames.numThings + attrElements);
        reserveStrings(mod.attrValues, mod.attrValues.numThings + attrElements);
        index_.reserve(static_cast<std::size_t>(mod.attrNames.numThings + attrElements));
        for (int i = 0; i < mod.attrNames.numThings; i++) {
            const GrowString& name = mod.attrNames.theArray[i];
            // emplace leaves an existing key alone, which is what makes the first of several equal
            // names count.
            index_.emplace(std::string(name.c_str(), static_cast<std::size_t>(name.length())), i);
        }
    }

    void read(ImageMod& mod, const XmlNode& element) {
        static const GrowString none;
        const GrowString& name = attributeOr(element, "name", none);
        std::string key(name.c_str(), static_cast<std::size_t>(name.length()));
        auto found = index_.find(key);
        // A known name has its value replaced in place, so attributes cloned from the prototype
        // are overridden and, among repeated elements, the last value wins.
        if (found != index_.end() && found->second < mod.attrValues.numThings) {
            mod.attrValues.theArray[found->second] = element.text;
            return;
        }
        // The slot is noted before the push: with two names held the new one gets index 2, which
        // is numThings at this moment.
        if (found == index_.end()) index_.emplace(std::move(key), mod.attrNames.numThings);
        mod.attrNames.push(name);
        mod.attrValues.push(element.text);
    }

private:
    std::unordered_map<std::string, int> index_;
};

// Builds the children in document order and calls itself for "submod" contents. On false, output
// and the first registry may already hold objects; freeing them is left to the caller, which is
// why the recursive call and readModsXml each delete their list.
bool readMods(GrowArray<ImageMod*>& output, const XmlNode& element,
              GrowArray<ImageMod*>& firstRegistry, const GrowArray<ImageMod*>& secondRegistry,
              ReadBudget& budget, int nesting) {
    static const GrowString none;
    static const GrowString modTag("mod");
    static const GrowString submodTag("submod");
    static const GrowString attrTag("attr");
    static const GrowString varTag("var");
    for (int c = 0; c < element.children.numThings; c++) {
        const XmlNode& child = element.children.theArray[c];
        if (child.tag.equals(modTag)) {
            const GrowString& name = attributeOr(child, "name", none);
            bool enabled = true;
            if (const GrowString* text = child.findAttribute(GrowString("enabled"))) {
                // Any finite number except zero enables the mod; a value that is not finite leaves
                // it enabled.
                double value = readCNumber(text->c_str());
                if (std::isfinite(value)) enabled = value != 0.0;
            }
            int version = 1;
            if (const GrowString* text = child.findAttribute(GrowString("version"))) {
                double value = readCNumber(text->c_str());
                if (std::isfinite(value)) {
                    // Brought into range first because casting an out-of-range double to int is
                    // undefined: 3000000000 becomes 2147483647. A fraction is cut off, so 2.7
                    // gives 2.
                    if (value > INT_MAX) value = INT_MAX;
                    if (value < INT_MIN) value = INT_MIN;
                    version = static_cast<int>(value);
                }
            }
            // Compounds of the document come before the catalogue, so a "submod" can take over a
            // catalogue name. A name found in neither is skipped with its contents, and the rest
            // is still read.
            const ImageMod* prototype = findPrototype(firstRegistry, name);
            if (prototype == nullptr) prototype = findPrototype(secondRegistry, name);
            if (prototype == nullptr) continue;
            // Tested before cloning because a short document can multiply: S1 with two plain mods
            // counts 3, S2 with two S1 counts 7, S3 with two S2 counts 15. Refusing here avoids
            // building the copies at all.
            if (budget.mods + countMods(*prototype) > kMaxStyleMods) return false;
            // The clone's own depth is added to the level it is placed at: at level 14 a compound
            // of depth 2 just fits the limit of 16, one of depth 3 does not.
            if (nesting + nestingOf(*prototype) > kMaxStyleNesting) return false;

            ImageMod* mod = prototype->newInstance();
            budget.mods += countMods(*mod);
            mod->enabled = enabled;
            mod->version = version;
            int attrElements = 0;
            for (int k = 0; k < child.children.numThings; k++)
                if (child.children.theArray[k].tag.equals(attrTag)) attrElements++;
            AttributeIndex attributes(*mod, attrElements);
            for (int k = 0; k < child.children.numThings; k++) {
                const XmlNode& part = child.children.theArray[k];
                if (part.tag.equals(attrTag))
                    attributes.read(*mod, part);
                else if (part.tag.equals(varTag))
                    readVariable(*mod, part);
            }
            // Handed over before the cost test, so that a failure there leaves the mod in the list
            // the caller deletes.
            output.push(mod);
            // The cost depends on the values just read (a blur's reach).
            if (nesting == 0) {
                // Mods inside a "submod" are not charged where they are defined. Their cost comes
                // in when a top-level mod clones the compound, once per use; a compound that is
                // never used costs nothing, though its mods count.
                budget.cost += styleCostOf(*mod);
                if (budget.cost > kMaxStyleCost) return false;
            }
        } else if (child.tag.equals(submodTag)) {
            if (nesting + 1 > kMaxStyleNesting || budget.mods + 1 > kMaxStyleMods) return false;
            GrowArray<ImageMod*> inner;
            if (!readMods(inner, child, firstRegistry, secondRegistry, budget, nesting + 1)) {
                deleteModList(inner);
                return false;
            }
            // Created after the inner mods were read without failure, so the failure path above
            // has only the inner list to free.
            ImageModCompound* compound = new ImageModCompound(attributeOr(child, "name", none));
            budget.mods += 1;
            for (int k = 0; k < inner.numThings; k++) compound->addSubMod(inner.theArray[k]);
            // Drops the list of pointers but not the mods, which now belong to the compound;
            // deleteModList here would destroy them under it.
            inner.freeArray();
            // Registered after its contents, so a compound cannot contain itself. Nested ones go
            // into the same registry and stay usable by later elements outside the enclosing
            // "submod".
            firstRegistry.push(compound);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Files

bool readWholeFile(const GrowString& path, GrowArray<char>& bytes) {
    // Opened without waiting, and only a regular file is read: a FIFO named like a style would
    // hold the thread in open() or read() for good.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    // Asks the open descriptor, not the path, so the file tested is the one that is read even if
    // the name is replaced meanwhile.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        (S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) > kMaxStyleDocumentBytes)) {
        close(fd);
        return false;
    }
    // One byte more than the limit tells an over-long stream from one that just fits.
    const std::size_t capacity = kMaxStyleDocumentBytes + 1;
    char* buffer = new char[capacity];
    std::size_t total = 0;
    bool ok = true;
    // read may deliver less than asked for, so it is repeated until the end of the file or a full
    // buffer. A signal that interrupts it is no failure.
    while (total < capacity) {
        ssize_t got = read(fd, buffer + total, capacity - total);
        if (got < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (got == 0) break;
        total += static_cast<std::size_t>(got);
    }
    close(fd);
    if (!ok || total > kMaxStyleDocumentBytes) {
        delete[] buffer;
        return false;
    }
    bytes.freeArray();
    bytes.theArray = buffer;
    // The cast cannot overflow, as the total is at most 16 MiB. The array takes over the buffer,
    // which has no NUL at its end; the tree reader works by length.
    bytes.numThings = static_cast<int>(total);
    bytes.maxThings = static_cast<int>(capacity);
    return true;
}

// A new file beside the target, created exclusively with the usual permissions.
int createTemporaryBeside(const GrowString& path, GrowString& temporaryPath) {
    // Shared by all threads, so two saves in one process get different names; the process id
    // separates processes. A leftover file with the same name just moves on to the next number.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; attempt++) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".tmp-%ld-%u", static_cast<long>(getpid()),
                      counter.fetch_add(1));
        // The same directory keeps the file on the target's file system, which the later rename
        // needs.
        temporaryPath = GrowString::concat(path, suffix);
        int fd = open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        // Other errors, such as a directory that does not exist, would not go away with another
        // name.
        if (errno != EEXIST) return -1;
    }
    return -1;
}

}  // namespace

// -------------------------------------------------------------------------------------------------

long long styleCostOf(const ImageMod& mod) {
    const ImageModCompound* compound =
        mod.getModKind() == kModCompound ? dynamic_cast<const ImageModCompound*>(&mod) : nullptr;
    if (compound != nullptr) {
        long long cost = kStyleCostCompound;
        // Stops once the limit is passed, so a result above kMaxStyleCost says "too costly" and is
        // not the full sum.
        for (int i = 0; i < compound->subMods.numThings && cost <= kMaxStyleCost; i++)
            if (compound->subMods.theArray[i] != nullptr) cost += styleCostOf(*compound->subMods.theArray[i]);
        return cost;
    }
    long long cost = mod.getModKind() == kModLook ? kStyleCostLook : kStyleCostAdjustment;
    const int side = kStyleCostReferenceSide;
    // Limited to 0 to 1200. An adjustment with margin 16 costs 8 + 16 + 256 / 8 = 56 points; alone
    // it fits the budget up to margin 86 (1018 points), while 87 gives 1041.
    const long long margin = std::min(side, std::max(0, mod.getTileMargin(side, side, 1.0f)));
    // The context every tile reads, and what a kernel of that reach may read per pixel: some
    // 4 m^2 pixels, a point per 32 of them.
    cost += margin + margin * margin / kStyleCostTouchedPerPoint;
    return cost;
}

long long styleCostOf(const GrowArray<ImageMod*>& mods) {
    long long cost = 0;
    for (int i = 0; i < mods.numThings && cost <= kMaxStyleCost; i++)
        if (mods.theArray[i] != nullptr) cost += styleCostOf(*mods.theArray[i]);
    return cost;
}

void writeModXml(const ImageMod& mod, XmlNode& parent) {
    // The parts go first because readMods resolves a "mod" name against compounds already
    // registered. Compound S holding X becomes a "submod" S with X inside, followed by a "mod" S
    // that carries the compound's own values.
    if (mod.getModKind() == kModCompound) {
        // The pointer is used only while the parent gets no further child, since adding one may
        // move its children. The recursion adds below this element, not beside it.
        XmlNode* submod = parent.addChild("submod", GrowString());
        submod->addAttribute("name", mod.typeName);
        if (const ImageModCompound* compound = dynamic_cast<const ImageModCompound*>(&mod))
            for (int i = 0; i < compound->subMods.numThings; i++)
                writeModXml(*compound->subMods.theArray[i], *submod);
    }
    XmlNode* element = parent.addChild("mod", GrowString());
    element->addAttribute("name", mod.typeName);
    element->addAttribute("version", formatInt(mod.version));
    element->addAttribute("enabled", formatInt(mod.enabled ? 1 : 0));
    for (int i = 0; i < mod.variables.numThings; i++) {
        const ImageModVariable& variable = *mod.variables.theArray[i];
        XmlNode* var = element->addChild("var", valueText(variable));
        var->addAttribute("name", variable.name);
        var->addAttribute("type", typeText(variable.getKind()));
        // Other curves are written without the offset and read back with readCurve's 180.
        if (variable.getKind() == kVariableCurve && variable.getSubtype() == kSubtypeHueCurve)
            var->addAttribute("hueOffset", formatFloat(variable.curve.hueOffset));
    }
    for (int i = 0; i < mod.attrNames.numThings; i++) {
        // A name without a matching value is written with an empty text, so the two lists may
        // differ in length.
        const GrowString& value =
            i < mod.attrValues.numThings ? mod.attrValues.theArray[i] : emptyGrowString;
        XmlNode* attr = element->addChild("attr", value);
        attr->addAttribute("name", mod.attrNames.theArray[i]);
    }
}

bool readXmlText(const char* text, std::size_t length, XmlNode& document) {
    resetDocument(document);
    if (text == nullptr || length > kMaxStyleDocumentBytes) return false;
    TreeReader reader(text, length, document);
    if (!reader.read()) {
        // Drops the part of the tree built before the limit was hit, so a failed read never leaves
        // half a document.
        resetDocument(document);
        return false;
    }
    return true;
}

bool readXmlTree(const GrowString& path, XmlNode& document) {
    GrowArray<char> bytes;
    if (!readWholeFile(path, bytes)) {
        resetDocument(document);
        return false;
    }
    // The tree holds its own copies of names and texts, so the bytes can be released when this
    // returns.
    return readXmlText(bytes.theArray, static_cast<std::size_t>(bytes.numThings), document);
}

bool readModsXml(GrowArray<ImageMod*>& output, const XmlNode& element,
                 GrowArray<ImageMod*>& firstRegistry, const GrowArray<ImageMod*>& secondRegistry) {
    ReadBudget budget;
    // Built in a list of its own so that output is touched only on success. Compounds already
    // added to the first registry stay there even on failure, and the caller must delete them.
    GrowArray<ImageMod*> mods;
    if (!readMods(mods, element, firstRegistry, secondRegistry, budget, 0)) {
        deleteModList(mods);
        return false;
    }
    for (int i = 0; i < mods.numThings; i++) output.push(mods.theArray[i]);
    return true;
}

void buildStyleDocument(const GrowArray<ImageMod*>& mods, XmlNode& document) {
    resetDocument(document);
    XmlNode* filter = document.addChild("filter", GrowString());
    filter->addAttribute("version", formatInt(3));
    for (int i = 0; i < mods.numThings; i++)
        if (mods.theArray[i] != nullptr) writeModXml(*mods.theArray[i], *filter);
}

bool writeXmlFile(const GrowString& path, const XmlNode& document) {
    if (path.length() == 0) return false;
    GrowString temporaryPath;
    int fd = createTemporaryBeside(path, temporaryPath);
    if (fd < 0) return false;
    // From here on fclose closes the descriptor too, so close(fd) belongs only to the branch where
    // fdopen failed.
    FILE* file = fdopen(fd, "w");
    if (file == nullptr) {
        close(fd);
        unlink(temporaryPath.c_str());
        return false;
    }
    for (int i = 0; i < document.children.numThings; i++)
        document.children.theArray[i].write(file, 0);
    // The writes above are not checked one by one; the stream keeps its error flag, so ferror
    // still reports an earlier failure. The flush has to come before fsync, which cannot see what
    // is left in the stdio buffer.
    bool ok = std::fflush(file) == 0 && !std::ferror(file);
    // The data should reach the disk before the rename, or a crash could leave the target name on
    // an incomplete file.
    ok = ok && fsync(fileno(file)) == 0;
    // fclose stands on the left of && so that it runs even after a failure; otherwise the stream
    // would leak.
    ok = (std::fclose(file) == 0) && ok;
    // The rename replaces the target in one step, so a reader finds either the old document or the
    // new one.
    ok = ok && std::rename(temporaryPath.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temporaryPath.c_str());
    return ok;
}

bool writeStyleFile(const GrowString& path, const GrowArray<ImageMod*>& mods) {
    XmlNode document;
    buildStyleDocument(mods, document);
    return writeXmlFile(path, document);
}

bool readStyleFile(const GrowString& path, GrowArray<ImageMod*>& output,
                   const GrowArray<ImageMod*>& catalogue) {
    XmlNode document;
    if (!readXmlTree(path, document)) return false;
    // A document without elements, or with another first element, counts as read without mods and
    // not as a failure. Later top-level elements are ignored.
    if (document.children.numThings == 0) return true;
    const XmlNode& first = document.children.theArray[0];
    if (!first.tag.equals(GrowString("filter"))) return true;
    // Keeps the document's compounds apart from the catalogue, which stays unchanged, so names
    // from one file do not reach the next.
    GrowArray<ImageMod*> fileRegistry;
    bool ok = readModsXml(output, first, fileRegistry, catalogue);
    // Needed after a failure as well, since compounds may have been registered before it. Output
    // holds instances made from these prototypes, not the prototypes themselves.
    deleteModList(fileRegistry);
    return ok;
}
