// Where the application's resources (texture atlases, interface images, fonts) are found.
#pragma once

#include "engine/GrowString.h"

// Overrides the resource folder (tests, or a folder given on the command line); "" restores the
// default: the environment variable VV_RESOURCES, else "resources/" beside the executable.
void setBundleResourceDirectory(const char* folder);
// out := the resource folder, ending in exactly one "/".
void bundleResourceDirectory(GrowString& out);
// out := the full path of the named resource (base name and extension split at the last "."), or
// "" when the resource folder holds no such regular file. Names that climb out of the folder ("..")
// or are absolute are not resources.
void bundlePathForResource(GrowString& out, const GrowString& name);
