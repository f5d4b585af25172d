#pragma once
// The first paint of a window: work that can wait until the user sees the
// window runs right after it, and a start benchmark (bench/start_time.py)
// sees the window appear by it.
#include <functional>

class QWidget;

// Runs `job` once, from the event loop, after a paint of `window` (or of
// anything in it) done while `ready` holds (always, without `ready`).
void AfterFirstPaint(QWidget& window, std::function<void()> job, std::function<bool()> ready = {});

// Whether KURALO_START_BENCH asks the program to end at its first paint.
bool StartBenchRequested();
// After that paint, writes "painted" on standard output and ends the event
// loop at once (exit code 0, no close sequence).
void ExitAtFirstPaint(QWidget& window, std::function<bool()> ready = {});
