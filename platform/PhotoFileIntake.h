// Photo intake: a picked, dropped or command-line photo is decoded on a worker thread with the
// program's image loader (turned upright by its EXIF orientation, 3 channels) together with its
// metadata from the same file, and both reach WorldManager::imageLoaded on the main thread as one
// image. A file that cannot be decoded, or is larger than the loader's pixel cap, raises the alert
// "Cannot Open Photo" and delivers nothing, so the current photo stays.
#pragma once

#include <string>

#include "engine/FlexImage.h"

class WorldManager;

// Starts the intake of the file for wm (callable from any thread). The activity indicator runs
// while the worker decodes. One worker decodes the photos one at a time, each only once the world
// manager has taken the one before, so photos handed over together are never held all at once.
void openPhotoFile(WorldManager* wm, const std::string& path);
// Photos being decoded now.
int photoIntakesRunning();
// Waits until no intake runs, at most seconds; true when none runs. Photos still waiting are
// dropped and the worker waits for no delivery meanwhile (the main thread is closing); the one
// being decoded finishes. The shell calls it before the world manager goes away, so no worker
// hands a photo to a deleted world manager.
bool waitForPhotoIntakes(double seconds);

// Decodes the file into a new upright 3-channel image with its metadata attached; null when the
// file cannot be read or decoded (why, when given, says so). Any thread.
FlexImage<unsigned char>* decodePhotoFile(const std::string& path, std::string* why = nullptr);
