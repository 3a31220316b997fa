// The style library on disk: the styles of "User Styles/" in the documents folder, the defaults
// shipped in the resources, downloads, rename, delete, import and saving of styles.
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/FilterPreviewPage.h"
#include "app/MainInterfacePage.h"
#include "app/PVWorldManager.h"
#include "engine/ImageModCompound.h"
#include "engine/StyleDocument.h"
#include "services/PlatformFiles.h"
#include "services/StyleDownload.h"
#include "services/SystemFunctionsHelper.h"
#include "scene/ResourcePaths.h"

namespace {

// Puts the quote marks around name itself, so callers pass the text on both sides without them:
// before "The style ", name Ink and after " is ready" give: The style "Ink" is ready.
GrowString quoted(const char* before, const GrowString& name, const char* after) {
    GrowString text(before);
    text.append("\"");
    text.append(name);
    text.append("\"");
    text.append(after);
    return text;
}

// The plain function handed to startStyleDownload. The context is the this pointer given in
// downloadStyle, so the cast must name the same class, and the manager has to exist still when the
// download reports.
void downloadDone(void* context, const StyleDownloadResult& result) {
    static_cast<PVWorldManager*>(context)->downloadFinished(result);
}

void showDownloadError() {
    systemFunctions().showAlert("Download Error",
                                "There was an error downloading the style. Please try again later.");
}

// A name in folder that no entry uses yet: "Name.pvf", else "Name 2.pvf", "Name 3.pvf", ...
GrowString freeStyleFileName(const GrowString& folder, const GrowString& fileName) {
    GrowString target = GrowString::concat(folder, fileName);
    if (!pathExists(target)) return fileName;
    GrowString extension = fileExtension(fileName);
    GrowString stem;
    // The extra 1 is the dot, which fileExtension does not return: "Ink.pvf" has length 7, 7 - (3
    // + 1) = 3, so the stem is "Ink". Without an extension the whole name is the stem.
    int stemLength = fileName.length() - (extension.length() > 0 ? extension.length() + 1 : 0);
    for (int i = 0; i < stemLength; i++) stem.appendChar(fileName.c_str()[i]);
    // Counting starts at 2 because the file already there counts as the first. The end at 99999
    // keeps the search finite in a folder that is full of such names.
    for (int n = 2; n < 100000; n++) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, " %d", n);
        GrowString candidate = GrowString::concat(stem, suffix);
        if (extension.length() > 0) {
            candidate.append(".");
            candidate.append(extension);
        }
        if (!pathExists(GrowString::concat(folder, candidate))) return candidate;
    }
    // An empty name means that no candidate was free. The importers test for length 0 and report
    // it as EEXIST.
    return GrowString();
}

// Why a file could not be written or moved, from errno, as a clause for the user.
GrowString fileFailureReason(int error, const GrowString& folder) {
    // Callers set errno to 0 before the file operation and pass on what it left, so an old error
    // is not reported as the cause. The clauses carry no full stop, since the caller's sentence
    // goes on after them.
    switch (error) {
    case EROFS:
    case EACCES:
    case EPERM: return quoted("the folder ", folder, " cannot be written to");
    case ENAMETOOLONG: return GrowString("its name is too long for the folder");
    case ENOSPC:
    case EDQUOT: return GrowString("there is not enough free space");
    // The operation failed without setting errno, so strerror would have nothing useful to say.
    case 0: return GrowString("the file could not be written");
    default: return GrowString(std::strerror(error));
    }
}

// The reason is a clause without a full stop; after ends the sentence, and may add another one
// about where the file is now.
void showImportFailed(const GrowString& fileName, const GrowString& reason, const char* after) {
    GrowString message = quoted("The style file ", fileName, " was not imported: ");
    message.append(reason);
    message.append(after);
    systemFunctions().showAlert("Import Failed", message);
}

// Files of the documents folder that were not imported, told in one alert.
struct ImportRefusals {
    // Parallel arrays: reasons[i] belongs to names[i]. Add to both through add(), or show() pairs
    // a file with the wrong reason.
    GrowArray<GrowString> names;
    GrowArray<GrowString> reasons;

    void add(const GrowString& name, const GrowString& reason) {
        names.push(name);
        reasons.push(reason);
    }
    // One refusal reads as a single sentence, several become a list, and none shows no alert, so
    // this can be called without a check.
    void show() const {
        if (names.numThings == 1) {
            showImportFailed(names.theArray[0], reasons.theArray[0], ". It was left in the documents folder.");
            return;
        }
        if (names.numThings == 0) return;
        GrowString message("These style files were not imported and were left in the documents folder:");
        for (int i = 0; i < names.numThings; i++) {
            // The first entry follows the heading's colon on a new line, later ones first close
            // the entry before them with ";", and the full stop after the loop closes the last.
            message.append(i == 0 ? "\n" : ";\n");
            message.append(quoted("", names.theArray[i], ": "));
            message.append(reasons.theArray[i]);
        }
        message.append(".");
        systemFunctions().showAlert("Import Failed", message);
    }
};

// The files of the documents folder already refused in this run, with their size and time, so
// that opening the chooser again does not repeat the alert for a file nobody changed.
GrowArray<GrowString> refusedImports;

// Asks and records in one step: the first call for a file in a given state returns false and
// remembers it, and the next returns true. Call it once per refusal, and show the alert when it
// returns false.
bool refusedBefore(const GrowString& path) {
    struct stat info;
    char key[96];
    // lstat describes a link itself, not what it leads to. Size and modification time are part of
    // the entry, so a file that was edited or replaced counts as new and is reported again.
    if (lstat(path.c_str(), &info) == 0)
        std::snprintf(key, sizeof key, "|%lld|%lld.%09ld", (long long)info.st_size, (long long)info.st_mtim.tv_sec,
                      info.st_mtim.tv_nsec);
    else
        std::snprintf(key, sizeof key, "|gone");
    GrowString entry = GrowString::concat(path, key);
    for (int i = 0; i < refusedImports.numThings; i++)
        if (refusedImports.theArray[i].equals(entry)) return true;
    refusedImports.push(entry);
    return false;
}

}  // namespace

// Turns a file name into the name shown to the user: "Old_Ink.pvf" gives "Old Ink". Just the last
// dot counts, so "v1.5.pvf" gives "v1.5", and a dot at the very end is kept as part of the name.
// Reloading and saving both use this, which is how a style just saved is found again in the list.
GrowString styleNameOfFile(const GrowString& fileName) {
    const char* text = fileName.c_str();
    const char* dot = std::strrchr(text, '.');
    int length = (dot != nullptr && dot[1] != '\0') ? (int)(dot - text) : fileName.length();
    GrowString name;
    for (int i = 0; i < length; i++) name.appendChar(text[i] == '_' ? ' ' : text[i]);
    return name;
}

// Quicksort in place on displayName, ignoring case; first and last are both inclusive. Just the
// pointers move. Styles whose names differ in case alone may come out in either order.
void sortModsByName(GrowArray<ImageMod*>& list, int first, int last) {
    while (first < last) {
        // The loop condition keeps last - first at 1 or more, so the remainder is defined. The
        // random pick avoids the slow case of a list that is already sorted.
        int p = first + std::rand() % (last - first);
        ImageMod* swap = list.theArray[p];
        list.theArray[p] = list.theArray[last];
        list.theArray[last] = swap;
        // Points into the style's own string, not into the array slot, so the swaps below leave it
        // valid.
        const char* pivot = list.theArray[last]->displayName.c_str();
        int i = first;
        // At each step the entries from first to i - 1 sort before the pivot, and those from i to
        // j - 1 do not. After the loop, i is therefore the pivot's final place.
        for (int j = first; j < last; j++) {
            if (strcasecmp(list.theArray[j]->displayName.c_str(), pivot) < 0) {
                swap = list.theArray[i];
                list.theArray[i] = list.theArray[j];
                list.theArray[j] = swap;
                i++;
            }
        }
        swap = list.theArray[last];
        list.theArray[last] = list.theArray[i];
        list.theArray[i] = swap;
        // The left part is sorted by recursion and the right part by going round the loop again.
        // An empty or single-entry part ends at once.
        sortModsByName(list, first, i - 1);
        first = i + 1;
    }
}

// The path ends in "/", so file names are appended directly. It is not created here; downloading,
// importing and saving call createDirectoryForPath before they write.
GrowString PVWorldManager::styleFolder() const {
    GrowString folder;
    documentsDirectory(folder);
    folder.append("User Styles/");
    return folder;
}

// Copies the shipped style files into the user's folder and returns true when at least one was
// copied and none failed. Other files in the resource folder are passed over and do not count as
// failures.
bool PVWorldManager::restoreDefaultStyles() {
    GrowString defaults;
    bundleResourceDirectory(defaults);
    defaults.append("Default Styles/");
    GrowString folder = styleFolder();
    GrowArray<GrowString> names;
    listDirectory(defaults, names);
    int copied = 0, failed = 0, lastError = 0;
    for (int i = 0; i < names.numThings; i++) {
        const GrowString& name = names.theArray[i];
        if (!hasStyleExtension(name)) continue;
        GrowString target = GrowString::concat(folder, name);
        errno = 0;
        if (copyFile(GrowString::concat(defaults, name), target)) {
            copied++;
        } else {
            // Read before printf, which may change errno itself. A later failure overwrites it, so
            // the alert gives the reason of the last one.
            lastError = errno;
            failed++;
            std::printf("failed to copy file %s\n", target.c_str());
        }
    }
    // Runs before the result is judged, so the styles that did arrive are listed even when others
    // failed.
    reloadStyles();
    // The set counts as installed only when every file is in place; the caller then records it,
    // and otherwise the next start copies the set again.
    if (copied > 0 && failed == 0) return true;
    GrowString message;
    // Nothing was tried at all: the resource folder could not be listed or holds no style file.
    if (copied + failed == 0) {
        message = quoted("The default styles could not be found in ", defaults, ".");
    } else {
        char counts[96];
        std::snprintf(counts, sizeof counts, "%d of the %d default styles could not be copied into ", failed,
                      copied + failed);
        message = quoted(counts, folder, " (");
        message.append(fileFailureReason(lastError, folder));
        message.append("). They will be installed again at the next start.");
    }
    systemFunctions().showAlert("Default Styles Not Installed", message);
    return false;
}

// Rebuilds the style list from the folder and replaces all the style objects. An ImageMod pointer
// taken from styles or userStyles before this call is dangling after it, so callers copy the names
// or paths they still need. The old objects are deleted last, after the page and the current style
// have moved to the new ones.
void PVWorldManager::reloadStyles() {
    GrowArray<ImageMod*> registry;
    prototypeRegistry(registry);

    bool hadCurrent = currentStyle != nullptr;
    // Copied as text, because the object that holds the name is deleted further down.
    GrowString currentName = hadCurrent ? currentStyle->typeName : GrowString();
    int position = 0;
    for (int i = 0; i < styles.numThings; i++)
        if (styles.theArray[i] == currentStyle) position = i;
    // Keeps the old pointers for the deletion at the end. userStyles holds some of the same
    // objects, so deleting through that list as well would free them twice.
    GrowArray<ImageMod*> oldStyles = styles;
    styles.freeArray();
    userStyles.freeArray();

    GrowString folder = styleFolder();
    GrowArray<GrowString> names;
    listDirectory(folder, names);
    for (int i = 0; i < names.numThings; i++) {
        const GrowString& name = names.theArray[i];
        if (!hasStyleExtension(name)) continue;
        GrowString styleName = styleNameOfFile(name);
        ImageModCompound* style = new ImageModCompound(styleName);
        // Keeps the real path, since the shown name cannot be turned back into it: "Old_Ink.pvf"
        // and "Old Ink.pvf" are both shown as "Old Ink". Renaming and deleting work from this
        // path.
        style->sourcePath = GrowString::concat(folder, name);
        GrowArray<ImageMod*> mods;
        // A file that cannot be read, or is over the document limits, gives a style without
        // sub-mods; it is still listed so that it can be deleted.
        if (!readStyleFile(style->sourcePath, mods, registry))
            std::printf("could not read the style file %s\n", style->sourcePath.c_str());
        for (int k = 0; k < mods.numThings; k++) style->addSubMod(mods.theArray[k]);
        mods.freeArray();
        style->storeVariables();
        style->setNames(styleName, styleName);
        styles.push(style);
        userStyles.push(style);
    }

    // Sorts styles alone; userStyles stays in the order of the directory listing.
    if (styles.numThings > 1) sortModsByName(styles, 0, styles.numThings - 1);
    if (styles.numThings == 0) styles.push(new ImageModCompound(GrowString("Original")));
    if (filterPreviewPage) filterPreviewPage->setStyleList(styles);

    if (hadCurrent) {
        ImageMod* next = findStyle(currentName);
        // The current style's file is gone, so the style now at its old position is taken. After
        // deleting position 2 of 5 that is the next style; after deleting position 4, 4 % 4 = 0
        // wraps round to the first.
        if (next == nullptr) next = styles.theArray[position % styles.numThings];
        setStyle(next);
        markStyleSelected(currentStyle);
        refreshMainPage();
    }

    // Must stay after setStyle and setStyleList, which until then may still refer to the old
    // objects.
    for (int i = 0; i < oldStyles.numThings; i++) delete oldStyles.theArray[i];
    // Both may point to an object just deleted, so a delete question still open loses its target
    // here.
    pendingDeleteStyle = nullptr;
    heldStyle = nullptr;
}

// An unknown name keeps the current style if it is still in the list, and otherwise falls back to
// the first one. A match goes through setStyle even when it is already current; just the selection
// mark is skipped then.
void PVWorldManager::selectStyleByName(const GrowString& name) {
    ImageMod* previous = currentStyle;
    ImageMod* match = findStyle(name);
    if (match == nullptr) {
        for (int i = 0; i < styles.numThings; i++)
            if (styles.theArray[i] == currentStyle) return;
        if (styles.numThings == 0) return;
        match = styles.theArray[0];
    }
    setStyle(match);
    if (match != previous) markStyleSelected(match);
}

// Accepts the app's own scheme, in lower case, with a non-empty "?url=" part. What follows the
// first "?url=" is taken whole, including later "?" or "&" signs. True means that the link was
// recognised, not that a download began: the user is asked first, and downloadStyle may still
// refuse the address.
bool PVWorldManager::openURL(const GrowString& url) {
    const char* text = url.c_str();
    const char* schemeEnd = std::strstr(text, "://");
    // Without "://" the whole text counts as the scheme, so a link that also carries "?url=" is
    // longer than 9 characters and is refused.
    size_t schemeLength = schemeEnd ? (size_t)(schemeEnd - text) : std::strlen(text);
    const char* query = std::strstr(text, "?url=");
    const char* address = query ? query + 5 : "";
    if (schemeLength != 9 || std::strncmp(text, "vavivazir", 9) != 0 || address[0] == '\0') return false;
    downloadStyle(GrowString(address), true);
    return true;
}

// Returns true when the link names a style file and has been taken over as a download. Links of
// the app's own scheme are turned down first, even if they end in a style extension; openURL is
// what reads those.
bool PVWorldManager::webLinkRequested(const GrowString& url) {
    if (std::strncmp(url.c_str(), "vavivazir://", 12) == 0) return false;
    if (!hasStyleExtension(url, true)) return false;
    downloadStyle(url, true);
    return true;
}

// Works in two steps. With confirm it keeps the address in pendingDownloadURL, asks, and returns
// with nothing fetched; without it the download starts at once.
void PVWorldManager::downloadStyle(const GrowString& url, bool confirm) {
    GrowString fileName, styleName;
    // Addresses that are not http(s), or that name no plain ".pvf" file, are refused before
    // anything is asked or fetched.
    if (!styleDownloadFileName(url, fileName, styleName)) {
        std::printf("refusing to download %s\n", url.c_str());
        showDownloadError();
        return;
    }
    if (confirm) {
        pendingDownloadURL = url;
        GrowArray<GrowString> choices;
        choices.push(GrowString("Download"));
        systemFunctions().showChoiceAlert(
            this, "ConfirmDownloadChoice", "Download Style?",
            quoted("Do you want to download and install the style ", styleName,
                   "? If you have an existing style with the same name, it will be overwritten with "
                   "the new style."),
            choices);
        return;
    }
    GrowString folder = styleFolder();
    createDirectoryForPath(folder);
    // A download that cannot start is reported here. One that starts reports through downloadDone
    // to downloadFinished.
    if (!startStyleDownload(url, folder, downloadDone, this, downloadLimits)) showDownloadError();
}

// Ends a download with one alert for either result. The list is reloaded after a success, since
// the new file has no style object until then.
void PVWorldManager::downloadFinished(const StyleDownloadResult& result) {
    std::printf("downloading file %s to %s worked %i", result.url.c_str(), result.targetPath.c_str(),
                result.ok ? 1 : 0);
    if (!result.ok) std::printf(" (%s)", result.error.c_str());
    std::printf("\n");
    if (!result.ok) {
        showDownloadError();
        return;
    }
    systemFunctions().showAlert("Style Downloaded",
                                quoted("The style ", result.styleName,
                                       " is now downloaded and available to use!"));
    reloadStyles();
}

// Called twice for one rename. An empty newName stores the old name in renameOldName and opens the
// prompt; a call with a name moves the file.
void PVWorldManager::renameStyle(const GrowString& styleName, const GrowString& newName) {
    if (newName.length() == 0) {
        renameOldName = styleName;
        systemFunctions().showTextPrompt(this, "PreviewPageRenameSavedStyle", "Rename Style",
                                         quoted("Enter a new name for the style ", styleName, "."));
        return;
    }
    // A slash would turn the name into a path leading out of the style folder.
    if (std::strchr(newName.c_str(), '/') != nullptr) return;
    GrowString folder = styleFolder();
    // The style's own file: its name may hold "_" (shown as " ") or end in ".PVF".
    GrowString from;
    ImageMod* style = findStyle(styleName);
    if (style != nullptr) from = style->getSourcePath();
    if (from.length() == 0) from = GrowString::concat(folder, GrowString::concat(styleName, ".pvf"));
    // The name is written as typed, but an underscore is shown as a space after the reload:
    // "Old_Ink" is listed as "Old Ink".
    GrowString to = GrowString::concat(folder, GrowString::concat(newName, ".pvf"));
    if (to.equals(from)) return;
    if (!isRegularFile(from)) return;  // not a file style: nothing to rename
    std::printf("renaming %s to %s\n", from.c_str(), to.c_str());
    if (!moveFile(from, to)) {
        // Another style's file is never replaced.
        if (pathExists(to))
            systemFunctions().showAlert(
                "Rename Error",
                quoted("There is already a style named ", newName, ". Please choose another name."));
        else
            systemFunctions().showAlert("Rename Error",
                                        quoted("The style ", styleName, " could not be renamed."));
        return;
    }
    reloadStyles();
}

// With confirm it just asks and remembers the style in pendingDeleteStyle; without it the file is
// removed. A reload in between clears the remembered pointer.
void PVWorldManager::deleteStyle(ImageMod* style, bool confirm) {
    if (style == nullptr) return;
    if (confirm) {
        GrowArray<GrowString> choices;
        choices.push(GrowString("Delete"));
        systemFunctions().showChoiceAlert(
            this, "PreviewPageDeleteSavedStyleConfirmed", "Confirm Delete",
            quoted("Are you sure you want to delete the style ", style->typeName,
                   "? You can download deleted default styles from the Online Style Library."),
            choices);
        pendingDeleteStyle = style;
        return;
    }
    bool isUserStyle = false;
    // Compares addresses without reading the object, so a pointer that is no longer in the list is
    // dropped before it is used. Styles without a file of their own are turned away here too.
    for (int i = 0; i < userStyles.numThings; i++)
        if (userStyles.theArray[i] == style) isUserStyle = true;
    if (!isUserStyle) return;
    GrowString path = style->getSourcePath();
    std::printf("deleting a saved mod %s\n", path.c_str());
    GrowString error;
    // A failed removal is just printed. The file is then still in the folder, so the reload lists
    // the style again.
    if (!removeFile(path, &error)) std::printf("deleting file error %s\n", error.c_str());
    reloadStyles();
    refreshMainPage();
}

// Moves style files from the documents folder into the style folder, then asks for the chooser to
// open. The chooser opens even if nothing was found or the folder could not be listed. All files
// are checked before the first one is moved.
void PVWorldManager::importSharedFiles(int chooserMode) {
    GrowString documents;
    documentsDirectory(documents);
    GrowArray<GrowString> names;
    if (!listDirectory(documents, names))
        std::printf("Error reading contents of documents directory: %s\n", documents.c_str());
    GrowArray<ImageMod*> registry;
    prototypeRegistry(registry);
    GrowArray<GrowString> files;
    ImportRefusals refusals;
    for (int i = 0; i < names.numThings; i++) {
        if (!hasStyleExtension(names.theArray[i])) continue;
        // Checked as a download is: a plain file (no folder, link or FIFO) holding a style. A
        // refused file stays where it is, and the user is told why once.
        GrowString path = GrowString::concat(documents, names.theArray[i]);
        // The false means that a link is not followed, unlike in importStyleFile, where the user
        // named the file.
        StyleDocumentCheck check = checkStyleFile(path, registry, false);
        if (check == StyleDocumentCheck::Usable) {
            files.push(names.theArray[i]);
            continue;
        }
        std::printf("not importing %s: %s\n", path.c_str(), styleDocumentProblem(check));
        if (!refusedBefore(path)) refusals.add(names.theArray[i], GrowString(styleDocumentProblem(check)));
    }
    if (files.numThings > 0) {
        std::printf("there are %i files being imported now\n", files.numThings);
        GrowString folder = styleFolder();
        createDirectoryForPath(folder);
        for (int i = 0; i < files.numThings; i++) {
            GrowString source = GrowString::concat(documents, files.theArray[i]);
            // A file named like an existing style comes in under a free name; nothing is replaced.
            GrowString name = freeStyleFileName(folder, files.theArray[i]);
            GrowString target = GrowString::concat(folder, name);
            std::printf("   itunes file %s going to\n        %s\n", source.c_str(), target.c_str());
            errno = 0;
            if (name.length() == 0 || !moveFile(source, target)) {
                // Taken before printf can change errno. EEXIST stands for a missing free name,
                // which has its own sentence below instead of the one from fileFailureReason.
                int error = name.length() == 0 ? EEXIST : errno;
                std::printf("could not import %s\n", source.c_str());
                if (!refusedBefore(source))
                    refusals.add(files.theArray[i], error == EEXIST
                                                        ? GrowString("no free name is left for it in the style folder")
                                                        : fileFailureReason(error, folder));
            }
        }
        reloadStyles();
    }
    refusals.show();
    // kKeepChooserMode leaves the page in the mode it had.
    if (chooserMode != kKeepChooserMode && filterPreviewPage) filterPreviewPage->setMode(chooserMode);
    transitionState = kTransitionOpenChooser;
}

// Brings in one file by copying it into the documents folder and letting importSharedFiles move it
// on from there. The user's own file stays where it is.
bool PVWorldManager::importStyleFile(const GrowString& path) {
    GrowString fileName = fileNameOf(path);
    GrowArray<ImageMod*> registry;
    prototypeRegistry(registry);
    GrowArray<char> bytes;
    // Named by the user: a link is followed, but what it leads to is checked like any file.
    errno = 0;
    // The check also hands back the bytes it read, and those are written below. What is stored is
    // thus exactly what was checked, even if the file changes meanwhile.
    StyleDocumentCheck check = checkStyleFile(path, registry, true, &bytes);
    if (check != StyleDocumentCheck::Usable) {
        GrowString reason(styleDocumentProblem(check));
        if (check == StyleDocumentCheck::Unreadable && errno != 0) {
            reason.append(" (");
            reason.append(std::strerror(errno));
            reason.append(")");
        }
        std::printf("not importing %s: %s\n", path.c_str(), reason.c_str());
        showImportFailed(fileName, reason, ".");
        return false;
    }
    GrowString documents;
    documentsDirectory(documents);
    errno = 0;
    bool ok = createDirectoryForPath(documents);
    // Stays empty when the folder could not be created; ok is then false already, so the errno of
    // that failure is kept and not replaced by EEXIST.
    GrowString name = ok ? freeStyleFileName(documents, fileName) : GrowString();
    if (ok && name.length() == 0) {
        errno = EEXIST;
        ok = false;
    }
    ok = ok && writeFileAtomically(GrowString::concat(documents, name), bytes.theArray, bytes.numThings);
    if (!ok) {
        int error = errno;
        std::printf("could not import %s into %s\n", path.c_str(), documents.c_str());
        showImportFailed(fileName,
                         error == EEXIST ? GrowString("no free name is left for it in the documents folder")
                                         : fileFailureReason(error, documents),
                         ".");
        return false;
    }
    // The new style is shown among the styles, whichever chooser was open last.
    importSharedFiles(FilterPreviewPage::kModeStyles);
    // True means that the copy reached the documents folder. If the move into the style folder
    // fails, importSharedFiles tells the user itself.
    return true;
}

// Writes the current look as a style file and selects it. Unlike an import, saving under the name
// of an existing file replaces that file.
bool PVWorldManager::saveCurrentStyle(const GrowString& name) {
    const char* text = name.c_str();
    // An empty name is taken like a cancelled prompt; a name that cannot be a file name is
    // refused with a word to the user.
    if (name.length() == 0) return false;
    if (std::strchr(text, '/') != nullptr || std::strcmp(text, ".") == 0 || std::strcmp(text, "..") == 0) {
        systemFunctions().showAlert(
            "Style Not Saved",
            quoted("A style cannot be named ", name,
                   std::strchr(text, '/') != nullptr ? ": a style name cannot contain \"/\". Please choose another name."
                                                     : ". Please choose another name."));
        return false;
    }
    // The chain is written out before the reload, which deletes the old style objects that its
    // pointers may lead to.
    GrowArray<ImageMod*> chain;
    buildProcessingChain(chain, true);
    GrowString folder = styleFolder();
    createDirectoryForPath(folder);
    GrowString path = GrowString::concat(folder, GrowString::concat(name, ".pvf"));
    // Written beside the target and renamed over it: a failed write keeps the old file whole.
    if (!writeStyleFile(path, chain)) {
        systemFunctions().showAlert("Style Not Saved",
                                    quoted("The style ", name,
                                           " could not be saved. Please check that there is enough "
                                           "free space and try again."));
        return false;
    }
    // Must come before the selection, because the new file has no style object until the folder is
    // read again.
    reloadStyles();
    // Passes the name through the same conversion as the reload, so "Old_Ink" is looked up as "Old
    // Ink". Adding ".pvf" first protects a dot in the name: "v1.5" stays "v1.5" instead of
    // becoming "v1".
    selectStyleByName(styleNameOfFile(GrowString::concat(name, ".pvf")));
    refreshMainPage();
    return true;
}
