// User defaults: the program's settings and usage counters, strings and integers under fixed keys,
// kept in a key=value file ("defaults") in the config folder (configDirectory). The file is read on
// first use and rewritten whole after every change, through a temporary file and a rename, so a
// crash never leaves it half-written. Main thread.
#pragma once

#include "engine/GrowString.h"

// The value stored under key; "" when absent.
GrowString userDefaultString(const char* key);
// The integer under key; 0 when absent or not a number.
int userDefaultInt(const char* key);
bool hasUserDefault(const char* key);
void setUserDefaultString(const char* key, const GrowString& value);
void setUserDefaultInt(const char* key, int value);
// Reads the counter, adds one and stores it; returns the new value.
int incrementUserDefault(const char* key);
// Forgets what was read, so the next use reads the file again (after the config folder changed).
void reloadUserDefaults();
// The file's path.
GrowString userDefaultsPath();
// False when the last write failed (the values stay in memory).
bool userDefaultsWriteOk();
