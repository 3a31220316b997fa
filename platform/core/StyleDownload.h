// Style downloads: fetching one style document over HTTP(S) into the style folder.
//
// The address must be http:// or https:// with a host; the file name is the last component of
// the URL's path (query and fragment cut off), "%20" read as " " and "_" as " ", and must be a
// plain name ending in ".pvf" (see styleDownloadFileName). The fetch runs on a worker with the
// activity indicator shown: connect and total timeouts, a size cap, redirects only to http(s),
// status 200 only. The body must read as a style document with the program's reader (first
// element "filter", at least one mod of a known kind, within the document limits). Only then is it
// written to a temporary file in the style folder and renamed over folder + file name. The result
// is handed to the callback on the main thread (through the main-thread queue).
#pragma once

#include <string>

#include "engine/GrowArray.h"
#include "engine/GrowString.h"
#include "engine/ImageMod.h"

struct StyleDownloadLimits {
    long connectTimeoutSeconds = 10;
    long totalTimeoutSeconds = 30;
    long maxBytes = 1024 * 1024;
    long maxRedirects = 3;
};

struct StyleDownloadResult {
    GrowString url;
    GrowString fileName;    // "Old Film 2.pvf"
    GrowString styleName;   // "Old Film 2"
    GrowString targetPath;  // folder + fileName
    bool ok = false;        // the file was written
    int httpStatus = 0;     // 0 when no response arrived
    GrowString error;       // why it failed (for the console), "" on success
};

typedef void (*StyleDownloadDone)(void* context, const StyleDownloadResult& result);

// The name a download of url is saved under, and the style's name; false when the address or the
// name is refused: not http(s) or no host, an empty name, ".", "..", a leading '.', a '/' or '\'
// or control character or any of " < > after decoding, over 100 bytes, or no ".pvf" (any case).
bool styleDownloadFileName(const GrowString& url, GrowString& fileName, GrowString& styleName);

// Checks a downloaded body: it reads as a style document whose first element is "filter" and
// builds at least one mod from the registry of prototypes, within the document limits.
bool styleDocumentIsUsable(const char* data, long length, const GrowArray<ImageMod*>& registry);

// Whether the file at path (at most the download size cap) reads as a style document: its first
// element is "filter", within the document limits, and whatever mods it names are read against
// the registry. A style with no mods (the file of an empty chain) is one.
bool styleFileReadsAsStyle(const std::string& path, const GrowArray<ImageMod*>& registry);

// Starts a download of url into folder (ending in "/"). The body is checked against the program's
// prototypes (allModPrototypes). False, with nothing started and the callback never called, when
// styleDownloadFileName refuses the address. Otherwise the callback runs once on the main thread
// with the result, unless cancelStyleDownloads(context) came first.
bool startStyleDownload(const GrowString& url, const GrowString& folder, StyleDownloadDone done,
                        void* context, const StyleDownloadLimits& limits = StyleDownloadLimits());
// Aborts every running download started with this context and drops its results (callable from
// the context's destructor); the worker writes nothing after it.
void cancelStyleDownloads(void* context);
// Downloads started and not yet delivered or dropped.
int runningStyleDownloads();
