// The program's entry: reads the command line, hands its arguments to an instance already
// running, or opens the window and runs the application until it is closed.
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include <SDL.h>

#include "engine/ImageWriter.h"
#include "services/PlatformFiles.h"
#include "platform/PhotoLibrary.h"
#include "platform/ShellApp.h"
#include "scene/ResourcePaths.h"

namespace {

// Paths handed to another instance must not depend on this process's working folder.
std::string absoluteArgument(const std::string& a) {
    if (classifyArgument(a) == ArgumentKind::Link) return a;
    std::string path = localPathOfArgument(a);
    if (!path.empty() && path[0] == '/') return path;
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) != nullptr) return resolved;
    return path;
}

// Saves of an earlier run that was killed halfway leave hidden temporary files: the photo album's
// and the style folder's are removed (only those of processes no longer running).
void removeLeftOverSaves() {
    removeStalePhotoSaves(photoAlbumDirectory());
    GrowString documents;
    documentsDirectory(documents);
    removeStaleTemporaryFiles(std::string(documents.c_str()) + "User Styles/", "*", ".pvf.tmp-");
}

int runProgram(int argc, char** argv);

}  // namespace

int main(int argc, char** argv) {
    // Memory running out while the program starts (the catalogue, the fonts, the pages) or on the
    // main thread later ends it with a message instead of an abort. Renders catch their own.
    try {
        return runProgram(argc, argv);
    } catch (const std::bad_alloc&) {
        const char* text = "Vavivazir cannot run: there is not enough memory. Close other programs and start it again.";
        std::fprintf(stderr, "vavivazir: %s\n", text);
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Vavivazir", text, nullptr);
        return 1;
    }
}

namespace {

int runProgram(int argc, char** argv) {
    ShellOptions options;
    std::string error;
    if (!parseShellOptions(argc, argv, options, &error)) {
        std::fprintf(stderr, "vavivazir: %s\n\n%s", error.c_str(), shellUsage());
        return 2;
    }
    if (options.help) {
        std::fputs(shellUsage(), stdout);
        return 0;
    }
    std::signal(SIGPIPE, SIG_IGN);

    if (!options.documents.empty()) setDocumentsDirectory(options.documents.c_str());
    if (!options.config.empty()) setConfigDirectory(options.config.c_str());
    if (!options.pictures.empty()) setPhotoAlbumDirectory(options.pictures.c_str());
    std::string resources = options.resources.empty() ? locateResourceFolder() : options.resources;
    if (!resources.empty()) setBundleResourceDirectory(resources.c_str());

    for (std::string& a : options.arguments) a = absoluteArgument(a);

    ShellApp app(options);
    if (options.joinsInstanceChannel()) {
        GrowString config;
        configDirectory(config);
        InstanceChannel::Role role =
            app.instance.claim(instanceSocketPath(instanceKey(config.c_str())), options.arguments);
        if (role == InstanceChannel::Forwarded) {
            std::printf("vavivazir: handed over to the running window\n");
            return 0;
        }
    }
    removeLeftOverSaves();
    if (!app.openWindow()) return 1;
    app.createWorld();
    for (const std::string& a : options.arguments) app.handleArgument(a);
    return app.run();
}

}  // namespace
