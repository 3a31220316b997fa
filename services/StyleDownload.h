// Style downloads: fetching one style document over HTTP(S) into the style folder.
//
// The address must be http:// or https:// with a host; the file name is the last component of
// the URL's path (query and fragment cut off), "%20" read as " " and "_" as " ", and must be a
// plain name ending in ".pvf" (see styleDownloadFileName). The fetch runs on a worker with the
// activity indicator shown: connect and total timeouts, a size cap, redirects only to http(s),
// status 200 only. The body must pass checkStyleDocument (first element "filter", at least one
// mod of a known kind, within the document limits), the check imports use too. Only then is it
// written to a temporary file in the style folder and renamed over folder + file name. The result
// is handed to the callback on the main thread (through the main-thread queue).
#pragma once

#include "engine/GrowArray.h"
#include "engine/GrowString.h"
#include "engine/ImageMod.h"

// The largest style document a download or an import takes.
constexpr long kMaxStyleFileBytes = 1024 * 1024;

struct StyleDownloadLimits {
    long connectTimeoutSeconds = 10;
    long totalTimeoutSeconds = 30;
    long maxBytes = kMaxStyleFileBytes;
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

// What the check of a style document found, in the order it checks.
enum class StyleDocumentCheck {
    Usable,
    Empty,        // no bytes
    TooLarge,     // more than the byte limit
    NotText,      // holds NUL bytes
    OverLimits,   // over the element, depth, mod-count or cost limits of style documents
    NotAStyle,    // its first element is not "filter"
    NoKnownMods,  // a filter without any mod of a known kind
    NotAFile,     // (files) a folder, link, FIFO or other special file
    Unreadable,   // (files) cannot be opened or read
};

// The one check of a style document that downloads and imports share: at most maxBytes, text
// without NUL bytes, read as a style document whose first element is "filter" and building at
// least one mod from the registry of prototypes, within the document limits (StyleDocument.h).
StyleDocumentCheck checkStyleDocument(const char* data, long length, const GrowArray<ImageMod*>& registry,
                                      long maxBytes = kMaxStyleFileBytes);
// checkStyleDocument(...) == Usable.
bool styleDocumentIsUsable(const char* data, long length, const GrowArray<ImageMod*>& registry,
                           long maxBytes = kMaxStyleFileBytes);
// The same check of a file: it must be a regular file (a symbolic link only when followLinks;
// opened without waiting, so a FIFO is refused and never blocks), read whole into bytes (when
// given) up to maxBytes. errno is kept for Unreadable.
StyleDocumentCheck checkStyleFile(const GrowString& path, const GrowArray<ImageMod*>& registry, bool followLinks,
                                  GrowArray<char>* bytes = nullptr, long maxBytes = kMaxStyleFileBytes);
// Why a document was refused, as a clause for the user: "it is empty", "it is not a style
// document", ... ("" for Usable).
const char* styleDocumentProblem(StyleDocumentCheck check);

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
