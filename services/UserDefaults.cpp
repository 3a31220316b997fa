/*
 * Keeps string settings in two parallel arrays, where keys[i] names values[i], and mirrors them to
 * a text file. Readers call load and then find; writers go through store, which also loads first,
 * so a save cannot drop entries that were on disk but not yet read. The helpers in the unnamed
 * namespace take no lock themselves: whoever touches the arrays or flags must already hold
 * defaultsMutex.
 */
#include "services/UserDefaults.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "services/PlatformFiles.h"

// File format: one "key=value" per line. In keys and values a backslash, a line feed and a
// carriage return are written as \\, \n and \r; a key cannot hold '='. Lines without '=' are
// skipped.

namespace {

std::mutex defaultsMutex;
bool loaded = false;
bool lastWriteOk = true;
GrowArray<GrowString> keys;
GrowArray<GrowString> values;

// Undoes appendEscaped. A backslash before any character other than n or r yields that character,
// and a lone backslash at the very end is kept as it is.
GrowString unescape(const char* s, size_t n) {
    GrowString out;
    for (size_t i = 0; i < n; i++) {
        char c = s[i];
        if (c == '\\' && i + 1 < n) {
            char e = s[++i];
            out.appendChar(e == 'n' ? '\n' : e == 'r' ? '\r' : e);
        } else {
            out.appendChar(c);
        }
    }
    return out;
}

void appendEscaped(GrowArray<char>& out, const char* s) {
    for (; *s; s++) {
        if (*s == '\\' || *s == '\n' || *s == '\r') {
            out.push('\\');
            out.push(*s == '\n' ? 'n' : *s == '\r' ? 'r' : '\\');
        } else {
            out.push(*s);
        }
    }
}

GrowString path() {
    GrowString folder;
    configDirectory(folder);
    // The name is appended with no separator in between, so the folder text has to bring its own.
    folder.append("defaults");
    return folder;
}

// Linear search by exact, case-sensitive match; the index is valid for both arrays, and -1 means
// absent.
int find(const char* key) {
    for (int i = 0; i < keys.numThings; i++)
        if (std::strcmp(keys.theArray[i].c_str(), key) == 0) return i;
    return -1;
}

void load() {
    if (loaded) return;
    // Set before the file is opened, so a missing file counts as loaded and empty and is not tried
    // again until reloadUserDefaults.
    loaded = true;
    keys.freeArray();
    values.freeArray();
    FILE* file = std::fopen(path().c_str(), "rb");
    if (file == nullptr) return;
    GrowArray<char> line;
    int c;
    bool end = false;
    while (!end) {
        line.numThings = 0;
        while ((c = std::fgetc(file)) != EOF && c != '\n') line.push((char)c);
        if (c == EOF) end = true;
        line.push('\0');
        const char* text = line.theArray;
        const char* equals = std::strchr(text, '=');
        // Also skips a line with an empty key. Only the first '=' separates, so "a=b=c" gives key
        // "a" and value "b=c".
        if (equals == nullptr || equals == text) continue;
        GrowString key = unescape(text, (size_t)(equals - text));
        GrowString value = unescape(equals + 1, std::strlen(equals + 1));
        int at = find(key.c_str());
        if (at >= 0) {
            // For a repeated key the last line wins, in the position of the first.
            values.theArray[at] = value;
        } else {
            keys.push(key);
            values.push(value);
        }
    }
    std::fclose(file);
}

void save() {
    GrowArray<char> text;
    for (int i = 0; i < keys.numThings; i++) {
        appendEscaped(text, keys.theArray[i].c_str());
        text.push('=');
        appendEscaped(text, values.theArray[i].c_str());
        text.push('\n');
    }
    GrowString file = path();
    lastWriteOk = createDirectoryForPath(file) && writeFileAtomically(file, text.theArray, text.numThings);
    if (!lastWriteOk) std::printf("could not write the user defaults to %s\n", file.c_str());
}

void store(const char* key, const GrowString& value) {
    // A key containing '=' would be split in the wrong place on the next load, so it is silently
    // ignored, as are null and empty keys.
    if (key == nullptr || key[0] == '\0' || std::strchr(key, '=') != nullptr) return;
    load();
    int at = find(key);
    if (at >= 0) {
        // An unchanged value returns before save and costs no disk write.
        if (values.theArray[at].equals(value)) return;
        values.theArray[at] = value;
    } else {
        keys.push(GrowString(key));
        values.push(value);
    }
    save();
}

}  // namespace

GrowString userDefaultString(const char* key) {
    std::lock_guard<std::mutex> hold(defaultsMutex);
    load();
    int at = find(key);
    return at >= 0 ? values.theArray[at] : GrowString();
}

int userDefaultInt(const char* key) {
    GrowString text = userDefaultString(key);
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    // Trailing text is accepted, so "12abc" gives 12, while "abc" and out-of-range numbers give 0.
    // The INT limits matter where long is wider than int.
    if (end == text.c_str() || errno != 0 || value > INT_MAX || value < INT_MIN) return 0;
    return (int)value;
}

bool hasUserDefault(const char* key) {
    std::lock_guard<std::mutex> hold(defaultsMutex);
    load();
    return find(key) >= 0;
}

void setUserDefaultString(const char* key, const GrowString& value) {
    std::lock_guard<std::mutex> hold(defaultsMutex);
    store(key, value);
}

void setUserDefaultInt(const char* key, int value) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    std::lock_guard<std::mutex> hold(defaultsMutex);
    store(key, GrowString(text));
}

// Must not hold defaultsMutex here: both calls lock it, and std::mutex is not recursive. At
// INT_MAX the counter stays put instead of overflowing.
int incrementUserDefault(const char* key) {
    int value = userDefaultInt(key);
    if (value < INT_MAX) value++;
    setUserDefaultInt(key, value);
    return value;
}

void reloadUserDefaults() {
    std::lock_guard<std::mutex> hold(defaultsMutex);
    loaded = false;
    keys.freeArray();
    values.freeArray();
}

GrowString userDefaultsPath() { return path(); }

bool userDefaultsWriteOk() {
    std::lock_guard<std::mutex> hold(defaultsMutex);
    return lastWriteOk;
}
