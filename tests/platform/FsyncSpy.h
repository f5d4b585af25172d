#pragma once
// The fsync calls of the core's test program, seen as they happen: a test
// learns which files and folders are synced, and in which order, and may look
// at the disk at that moment (what a power cut there would leave).
#include <functional>
#include <string>

// Called with each descriptor before it is synced; empty: no one watches.
void WatchFsync(std::function<void(int fd)> watcher);
// The path a descriptor names, and whether it is a folder.
std::string PathOfDescriptor(int fd);
bool IsFolderDescriptor(int fd);
