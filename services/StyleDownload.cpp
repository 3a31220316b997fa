/*
 * Downloads style files on worker threads, checks them, stores them in a folder and reports on the
 * main thread. startStyleDownload derives the file name, queues a job and starts a thread;
 * downloadWorker takes the oldest waiting job, fetches and checks it without the lock, and writes
 * the file under jobsMutex. It then posts deliverFinished, which calls the requester back and
 * deletes the job. Cancelling just sets a flag, so a cancelled job still travels to
 * deliverFinished to be freed. The same document check also serves style files already on disk.
 */
#include "services/StyleDownload.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include "catalogue/ModCatalogue.h"
#include "engine/StyleDocument.h"
#include "engine/XmlNode.h"
#include "services/PlatformFiles.h"
#include "services/SystemFunctionsHelper.h"
#include "base/ThreadObject.h"

namespace {

constexpr int kMaxFileNameBytes = 100;

// Belongs to the list that holds it until deliverFinished deletes it. cancelled is atomic because
// the transfer reads it without the lock. context is not looked into here, just compared and
// handed back to done.
struct DownloadJob {
    GrowString url;
    GrowString folder;
    StyleDownloadDone done = nullptr;
    void* context = nullptr;
    StyleDownloadLimits limits;
    std::atomic<bool> cancelled{false};
    StyleDownloadResult result;
};

// Jobs move from waiting (started, no worker yet) through running to finished (waiting for the
// main thread). All three lists and every job's write step are guarded by jobsMutex.
std::mutex jobsMutex;
GrowArray<DownloadJob*> waitingJobs;
GrowArray<DownloadJob*> runningJobs;
GrowArray<DownloadJob*> finishedJobs;

std::once_flag curlInitialised;

// ASCII letters match either case; every other byte only itself (a control byte is never ':').
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithIgnoringCase(const char* s, const char* prefix) {
    for (; *prefix; s++, prefix++)
        if (*s == '\0' || asciiLower(*s) != asciiLower(*prefix)) return false;
    return true;
}

// Closes the gap in place and keeps the order, which makes the lists first in, first out. The job
// itself is not deleted. The caller holds jobsMutex.
void removeJob(GrowArray<DownloadJob*>& list, DownloadJob* job) {
    int kept = 0;
    for (int i = 0; i < list.numThings; i++)
        if (list.theArray[i] != job) list.theArray[kept++] = list.theArray[i];
    list.numThings = kept;
}

// The state of one transfer, shared by the two curl callbacks; it lives on the worker's stack.
// tooLarge lets fetch tell the size stop from other write errors.
struct Body {
    GrowArray<char> bytes;
    long maxBytes = 0;
    bool tooLarge = false;
    const std::atomic<bool>* cancelled = nullptr;
};

// Called by curl for each piece of the body; returning less than n makes it stop. With maxBytes 10
// and 6 bytes held, a piece of 4 is taken and a piece of 5 ends the transfer.
size_t writeBody(char* data, size_t size, size_t count, void* user) {
    Body* body = static_cast<Body*>(user);
    size_t n = size * count;
    if ((long)body->bytes.numThings + (long)n > body->maxBytes) {
        body->tooLarge = true;
        return 0;  // aborts the transfer
    }
    for (size_t i = 0; i < n; i++) body->bytes.push(data[i]);
    return n;
}

// A result other than 0 makes curl abort. It is also called while no data arrives, so a cancelled
// job need not wait for a slow server.
int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const Body* body = static_cast<const Body*>(user);
    return body->cancelled->load() ? 1 : 0;
}

// The fetch itself: the whole body with status 200, or a failure in result.error.
bool fetch(DownloadJob& job, Body& body) {
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        job.result.error = "no transfer handle";
        return false;
    }
    body.maxBytes = job.limits.maxBytes;
    body.cancelled = &job.cancelled;
    char errorText[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_URL, job.url.c_str());
    // Set for the first address and again for redirects, so that a server cannot redirect the
    // transfer to file: or another scheme.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, job.limits.maxRedirects);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, job.limits.connectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, job.limits.totalTimeoutSeconds);
    // Stops early when the server announces a size over the limit; writeBody's own count covers
    // bodies whose size is not announced.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t)job.limits.maxBytes);
    // Keeps curl from using signals for its timeouts, which does not suit a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    // curl calls the progress function only when this is switched off, and cancelling depends on
    // that function.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Vavivazir");
    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    // Must be read before the cleanup, which ends the handle.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    job.result.httpStatus = (int)status;
    // Tested before the general error: a stop by writeBody arrives as a plain write error, whose
    // text would hide the real reason.
    if (body.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        job.result.error = "the file is larger than allowed";
        return false;
    }
    if (code != CURLE_OK) {
        job.result.error = errorText[0] ? errorText : curl_easy_strerror(code);
        return false;
    }
    // curl counts a 404 page as a successful transfer, so the status needs its own test. After
    // redirects it is the status of the last response.
    if (status != 200) {
        char text[64];
        std::snprintf(text, sizeof text, "status %ld", status);
        job.result.error = text;
        return false;
    }
    return true;
}

// Each finished job posts one such call, and each call takes the oldest finished job, which may be
// another worker's; the numbers still match.
void deliverFinished() {
    DownloadJob* job = nullptr;
    {
        std::lock_guard<std::mutex> hold(jobsMutex);
        if (finishedJobs.numThings == 0) return;
        job = finishedJobs.theArray[0];
        removeJob(finishedJobs, job);
    }
    // Runs without the lock, so done may start or cancel downloads, which lock jobsMutex
    // themselves. The result lives in the job and ends with it; done must copy what it wants to
    // keep.
    if (!job->cancelled.load() && job->done != nullptr) job->done(job->context, job->result);
    delete job;
}

void downloadWorker() {
    DownloadJob* job = nullptr;
    {
        std::lock_guard<std::mutex> hold(jobsMutex);
        if (waitingJobs.numThings == 0) return;
        job = waitingJobs.theArray[0];
        // Both list changes happen under one lock, so cancelStyleDownloads cannot miss a job on
        // its way between them.
        removeJob(waitingJobs, job);
        runningJobs.push(job);
    }
    Body body;
    // A job cancelled while waiting skips the fetch but still goes through the steps below, which
    // lead to its deletion.
    bool ok = !job->cancelled.load() && fetch(*job, body);
    if (ok) {
        // Done before taking the lock, so that parsing does not hold up the main thread when it
        // starts or cancels a download.
        StyleDocumentCheck check =
            checkStyleDocument(body.bytes.theArray, body.bytes.numThings, allModPrototypes(), job->limits.maxBytes);
        if (check != StyleDocumentCheck::Usable) {
            job->result.error = styleDocumentProblem(check);
            ok = false;
        }
    }
    {
        // The write and the cancel check happen together, so nothing is written once the
        // requester has cancelled.
        std::lock_guard<std::mutex> hold(jobsMutex);
        if (ok && job->cancelled.load()) {
            job->result.error = "cancelled";
            ok = false;
        }
        if (ok) {
            ok = createDirectoryForPath(job->result.targetPath) &&
                 writeFileAtomically(job->result.targetPath, body.bytes.theArray, body.bytes.numThings);
            if (!ok) job->result.error = "the file could not be written";
        }
        job->result.ok = ok;
        removeJob(runningJobs, job);
        // Once the lock is released the main thread may deliver and delete the job, so its result
        // is complete by now and the job is not touched again below.
        finishedJobs.push(job);
    }
    // Balances the showActivityIndicator in startStyleDownload, for failed and cancelled jobs as
    // well.
    hideActivityIndicator();
    runThreadObjectOnMainThread(new ThreadObject(deliverFinished, nullptr, nullptr, -1));
}

}  // namespace

// Both outputs stay empty unless the result is true. A last component "Old_Film%202.pvf" gives the
// file name "Old Film 2.pvf" and the style name "Old Film 2".
bool styleDownloadFileName(const GrowString& url, GrowString& fileName, GrowString& styleName) {
    fileName = GrowString();
    styleName = GrowString();
    const char* text = url.c_str();
    const char* rest;
    if (startsWithIgnoringCase(text, "https://"))
        rest = text + 8;
    else if (startsWithIgnoringCase(text, "http://"))
        rest = text + 7;
    else
        return false;
    // A query or fragment names no file of its own: such addresses are refused.
    if (std::strpbrk(rest, "?#") != nullptr) return false;
    const char* pathStart = std::strchr(rest, '/');
    if (pathStart == nullptr || pathStart == rest) return false;  // no host, or no path
    // Looks at the host part alone. The unsigned cast keeps bytes from 0x80 up from counting as
    // negative and so as less than a space.
    for (const char* p = rest; p < pathStart; p++)
        if ((unsigned char)*p <= ' ' || *p == '\\') return false;
    // pathStart is itself a slash, so strrchr finds one. A path ending in "/" leaves an empty
    // name, refused below.
    const char* last = std::strrchr(pathStart, '/') + 1;

    // The last component with every "%20" and every "_" shown as " "; any other "%XX" stays as
    // it is written (a link to "a%2Bb.pvf" names the style "a%2Bb").
    GrowString name;
    for (const char* p = last; *p; p++) {
        char c = *p;
        // The tests run left to right and stop at the terminating zero, so a "%" at the very end
        // reads nothing beyond the text.
        if (c == '%' && p[1] == '2' && p[2] == '0') {
            c = ' ';
            p += 2;
        }
        if (c == '_') c = ' ';
        name.appendChar(c);
    }
    const char* n = name.c_str();
    int length = name.length();
    // Counts bytes after the replacement: "a%20b.pvf" has length 7.
    if (length == 0 || length > kMaxFileNameBytes || n[0] == '.') return false;  // "", ".", "..", hidden
    // The name is joined to the folder just as it is, so separators and control bytes must not get
    // through. Bytes of multi-byte UTF-8 characters do pass.
    for (const char* p = n; *p; p++) {
        unsigned char c = (unsigned char)*p;
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == '"' || c == '<' || c == '>')
            return false;
    }
    if (!hasStyleExtension(name)) return false;
    GrowString stem;  // without ".pvf"
    // The extension test above guarantees a dot and three letters at the end: "a.PVF" has length 5
    // and leaves "a".
    for (int i = 0; i < length - 4; i++) stem.appendChar(n[i]);
    if (stem.length() == 0) return false;
    fileName = name;
    styleName = stem;
    return true;
}

// Runs the cheap tests first and parses only what passes them. A length equal to maxBytes is still
// allowed. The first failed test decides the result, and a document over the limits is reported as
// such even if it holds no known step.
StyleDocumentCheck checkStyleDocument(const char* data, long length, const GrowArray<ImageMod*>& registry,
                                      long maxBytes) {
    if (data == nullptr || length <= 0) return StyleDocumentCheck::Empty;
    if (length > maxBytes) return StyleDocumentCheck::TooLarge;
    if (std::memchr(data, '\0', (size_t)length) != nullptr) return StyleDocumentCheck::NotText;
    XmlNode document;
    if (!readXmlText(data, (size_t)length, document)) return StyleDocumentCheck::OverLimits;
    if (document.children.numThings == 0) return StyleDocumentCheck::NotAStyle;
    // Only the first top-level element is considered.
    const XmlNode& filter = document.children.theArray[0];
    if (!filter.tag.equals(GrowString("filter"))) return StyleDocumentCheck::NotAStyle;
    GrowArray<ImageMod*> fileRegistry;
    GrowArray<ImageMod*> mods;
    bool withinLimits = readModsXml(mods, filter, fileRegistry, registry);
    // Taken before the lists are deleted. The mods are built merely to see whether the document
    // can be read, and both lists are freed whatever the outcome.
    bool anyMod = mods.numThings > 0;
    deleteModList(mods);
    deleteModList(fileRegistry);
    if (!withinLimits) return StyleDocumentCheck::OverLimits;
    return anyMod ? StyleDocumentCheck::Usable : StyleDocumentCheck::NoKnownMods;
}

bool styleDocumentIsUsable(const char* data, long length, const GrowArray<ImageMod*>& registry, long maxBytes) {
    return checkStyleDocument(data, length, registry, maxBytes) == StyleDocumentCheck::Usable;
}

// bytes receives the contents only when the result is Usable and is left alone otherwise.
StyleDocumentCheck checkStyleFile(const GrowString& path, const GrowArray<ImageMod*>& registry, bool followLinks,
                                  GrowArray<char>* bytes, long maxBytes) {
    struct stat info;
    if ((followLinks ? stat(path.c_str(), &info) : lstat(path.c_str(), &info)) != 0)
        return StyleDocumentCheck::Unreadable;
    if (!S_ISREG(info.st_mode)) return StyleDocumentCheck::NotAFile;
    if (info.st_size > maxBytes) return StyleDocumentCheck::TooLarge;
    // O_NOFOLLOW fails with ELOOP if the entry has become a link since the lstat, which is then
    // reported as NotAFile. O_NONBLOCK keeps a FIFO from blocking the open.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) return errno == ELOOP ? StyleDocumentCheck::NotAFile : StyleDocumentCheck::Unreadable;
    // The entry may have changed since it was looked at: what is read must be a regular file too.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return StyleDocumentCheck::NotAFile;
    }
    GrowArray<char> data;
    // One byte more than the limit tells an over-long file from one that just fits.
    const long capacity = maxBytes + 1;
    data.theArray = new char[capacity];
    data.maxThings = (int)capacity;
    while (data.numThings < capacity) {
        ssize_t got = read(fd, data.theArray + data.numThings, (size_t)(capacity - data.numThings));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // close may change errno, so the reason for the failed read is kept for the caller.
            int error = errno;
            close(fd);
            errno = error;
            return StyleDocumentCheck::Unreadable;
        }
        if (got == 0) break;
        data.numThings += (int)got;
    }
    close(fd);
    // With maxBytes 10 up to 11 bytes are read; a longer file fills all 11 and is found TooLarge
    // here.
    StyleDocumentCheck check = checkStyleDocument(data.theArray, data.numThings, registry, maxBytes);
    if (check == StyleDocumentCheck::Usable && bytes != nullptr) {
        // The buffer changes hands without a copy. bytes is emptied first, so data is left with
        // nothing of the caller's to free.
        bytes->freeArray();
        std::swap(bytes->theArray, data.theArray);
        std::swap(bytes->numThings, data.numThings);
        std::swap(bytes->maxThings, data.maxThings);
    }
    return check;
}

const char* styleDocumentProblem(StyleDocumentCheck check) {
    switch (check) {
    case StyleDocumentCheck::Usable: return "";
    case StyleDocumentCheck::Empty: return "the file is empty";
    case StyleDocumentCheck::TooLarge: return "the file is larger than a style can be (1 MB)";
    case StyleDocumentCheck::NotText: return "the file is not a style document (it is not text)";
    case StyleDocumentCheck::OverLimits: return "the style asks for more than a style may (too many or too costly steps)";
    case StyleDocumentCheck::NotAStyle: return "the file is not a style document";
    case StyleDocumentCheck::NoKnownMods: return "the style holds no step this program knows";
    case StyleDocumentCheck::NotAFile: return "it is not a plain file (a folder, link or special file)";
    case StyleDocumentCheck::Unreadable: return "the file could not be read";
    }
    return "the file could not be read";
}

// False means the address was refused: nothing is queued and done will not be called. Otherwise
// context must stay valid until done has run or the download is cancelled.
bool startStyleDownload(const GrowString& url, const GrowString& folder, StyleDownloadDone done,
                        void* context, const StyleDownloadLimits& limits) {
    GrowString fileName, styleName;
    if (!styleDownloadFileName(url, fileName, styleName)) return false;
    // curl needs its global setup before the first handle is made, and once is enough for the
    // whole program.
    std::call_once(curlInitialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // The worker reads the prototypes; build them here, on the requesting thread, before it starts.
    allModPrototypes();
    DownloadJob* job = new DownloadJob;
    job->url = url;
    job->folder = folder;
    job->done = done;
    job->context = context;
    job->limits = limits;
    job->result.url = url;
    job->result.fileName = fileName;
    job->result.styleName = styleName;
    job->result.targetPath = GrowString::concat(folder, fileName);
    {
        // The job must be in the list before the thread starts, since a worker that finds no
        // waiting job simply returns.
        std::lock_guard<std::mutex> hold(jobsMutex);
        waitingJobs.push(job);
    }
    // Comes before the start of the thread, so the worker's hide cannot overtake it.
    showActivityIndicator();
    startThreadObject(new ThreadObject(downloadWorker, nullptr, nullptr, 0.5f));
    return true;
}

// Marks every job with this context and removes none. The worker writes under the same lock, so a
// write in progress ends before this returns and none begins afterwards. Finished jobs are marked
// too, which stops a result that was waiting for delivery.
void cancelStyleDownloads(void* context) {
    std::lock_guard<std::mutex> hold(jobsMutex);
    GrowArray<DownloadJob*>* lists[3] = {&waitingJobs, &runningJobs, &finishedJobs};
    for (GrowArray<DownloadJob*>* list : lists)
        for (int i = 0; i < list->numThings; i++)
            if (list->theArray[i]->context == context) list->theArray[i]->cancelled.store(true);
}

// Counts waiting and undelivered jobs along with running ones, but not cancelled ones. Within done
// the job being delivered has already left the lists and is not counted.
int runningStyleDownloads() {
    std::lock_guard<std::mutex> hold(jobsMutex);
    int n = 0;
    GrowArray<DownloadJob*>* lists[3] = {&waitingJobs, &runningJobs, &finishedJobs};
    for (GrowArray<DownloadJob*>* list : lists)
        for (int i = 0; i < list->numThings; i++)
            if (!list->theArray[i]->cancelled.load()) n++;
    return n;
}
