// Folders and file helpers of the application's services, on GrowString paths (UTF-8, absolute,
// "/" as separator, a folder path ends with "/"). All real on disk; main thread unless said
// otherwise.
#pragma once

#include "engine/GrowArray.h"
#include "engine/GrowString.h"
#include "scene/ResourcePaths.h"  // bundleResourceDirectory, bundlePathForResource, their override

// Texts coming back from the platform (typed names, button titles, paths, entry names, URLs) are
// cut to this many bytes, at a UTF-8 character boundary.
constexpr int kPlatformTextLimit = 2047;

// The documents folder, ending in exactly one "/": the override when set, else $VV_DOCUMENTS, else
// $XDG_DATA_HOME/vavivazir/, else $HOME/.local/share/vavivazir/. Not created here.
void documentsDirectory(GrowString& out);
// The folder of the user defaults, ending in "/": the override, else $VV_CONFIG, else
// $XDG_CONFIG_HOME/vavivazir/, else $HOME/.config/vavivazir/.
void configDirectory(GrowString& out);
// Test and command-line overrides; "" or null restores the default.
void setDocumentsDirectory(const char* folder);
void setConfigDirectory(const char* folder);

// Appends to out (not cleared first) the name of every entry of the folder ("." and ".." left
// out) in the order the file system lists them; nothing when the folder cannot be read. False
// when it could not be read.
bool listDirectory(const GrowString& folder, GrowArray<GrowString>& out);
// Creates the folder part of path (everything up to and including its last "/") with every
// missing parent; an existing folder is no error. False when it does not exist afterwards.
bool createDirectoryForPath(const GrowString& path);
// Copies the regular file from to to: false (and nothing created) when from is not a regular file.
// Otherwise creates the folder part of to, writes a temporary file beside to and renames it over
// to, so an existing target is replaced whole or not at all. Logs "       Error copying file: %s"
// on a failure.
bool copyFile(const GrowString& from, const GrowString& to);
// Moves a file with rename(2) (same file system, atomic). Refuses, returning false, when to
// already exists (another file, or a different directory entry for the same file) or from is
// missing; a name that differs only in case on a case-insensitive volume is allowed.
bool moveFile(const GrowString& from, const GrowString& to);
// Removes one file (not a folder); false when it could not be removed. error (when given) gets
// the reason, "" on success.
bool removeFile(const GrowString& path, GrowString* error = nullptr);
// True when path names an existing entry of any kind / a regular file (symlinks not followed).
bool pathExists(const GrowString& path);
bool isRegularFile(const GrowString& path);
// Writes the bytes to a temporary file beside path, flushes it to disk and renames it over path.
// False (old file untouched, nothing left behind) on any failure.
bool writeFileAtomically(const GrowString& path, const char* data, long length);

// The extension of a file name: the text after the last '.', when that '.' is not the last
// character; "" otherwise.
GrowString fileExtension(const GrowString& name);
// True when the name's extension is "pvf" in any case (exactCase: exactly "pvf").
bool hasStyleExtension(const GrowString& name, bool exactCase = false);
// text cut to at most limit bytes, never inside a UTF-8 sequence.
GrowString limitUtf8(const GrowString& text, int limit);
