/*
 * Turns a resource name into the path of an existing file. bundlePathForResource refuses
 * unsuitable names, then builds the path on the folder from bundleResourceDirectory, which tries
 * the override, the environment and the executable's location in that order. The folder is worked
 * out on every call, so a new override applies to the next lookup.
 */
#include "scene/ResourcePaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

static GrowString overrideFolder;

void setBundleResourceDirectory(const char* folder) { overrideFolder.assign(folder ? folder : ""); }

static void withOneSlash(GrowString& out, const char* folder)
{
    out.assign(folder);
    int n = out.length();
    // "/data//" becomes "/data/", and "/" is emptied and then restored.
    while (n > 0 && out.c_str()[n - 1] == '/') {
        out.eraseAt(n - 1);
        n--;
    }
    out.append("/");
}

void bundleResourceDirectory(GrowString& out)
{
    if (overrideFolder.c_str()[0]) {
        withOneSlash(out, overrideFolder.c_str());
        return;
    }
    const char* env = std::getenv("VV_RESOURCES");
    if (env && env[0]) {
        withOneSlash(out, env);
        return;
    }
    char exe[4096];
    // readlink writes no terminating NUL, so one byte is kept free for it.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        out.assign("resources/");
        // Relative to the current working directory.
        return;
    }
    exe[n] = '\0';
    char* slash = std::strrchr(exe, '/');
    if (slash)
        slash[1] = '\0';
    // The slash is kept: /opt/app/run gives /opt/app/resources/.
    out.assign(exe);
    out.append("resources/");
}

static bool climbsOut(const char* name)
{
    if (name[0] == '/')
        return true;
    for (const char* p = name; *p;) {
        const char* end = std::strchr(p, '/');
        size_t len = end ? (size_t)(end - p) : std::strlen(p);
        // Only a whole component counts: "a/../b" is refused, "a..b" is not.
        if (len == 2 && p[0] == '.' && p[1] == '.')
            return true;
        if (!end)
            break;
        p = end + 1;
    }
    return false;
}

void bundlePathForResource(GrowString& out, const GrowString& name)
{
    out.assign("");
    const char* n = name.c_str();
    if (!n[0] || climbsOut(n))
        return;
    // Base name and extension, split at the last "." (none when absent or last).
    const char* dot = std::strrchr(n, '.');
    GrowString base, extension;
    // "name." keeps its dot in the base, so rejoining below restores the name as given.
    if (dot && dot[1] != '\0') {
        for (const char* p = n; p < dot; p++)
            base.appendChar(*p);
        extension.assign(dot + 1);
    } else {
        base.assign(n);
    }
    GrowString path;
    bundleResourceDirectory(path);
    path.append(base);
    if (extension.c_str()[0]) {
        path.append(".");
        path.append(extension);
    }
    struct stat st;
    // Otherwise out stays "", which also covers directories.
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        out = path;
}
