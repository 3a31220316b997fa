// The program's entry: reads the command line, hands its arguments to an instance already
// running, or opens the window and runs the application until it is closed.
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/PlatformFiles.h"
#include "platform/shell/PhotoLibrary.h"
#include "platform/shell/ShellApp.h"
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

}  // namespace

int main(int argc, char** argv) {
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
    if (!app.openWindow()) return 1;
    app.createWorld();
    for (const std::string& a : options.arguments) app.handleArgument(a);
    return app.run();
}
