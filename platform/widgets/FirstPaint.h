#pragma once
// How a start benchmark (bench/start_time.py) sees a window appear: at the
// window's first paint, once it is ready, the program writes "painted" on
// standard output and ends at once.
#include <functional>

class QWidget;

// Whether KURALO_START_BENCH asks the program to end at its first paint.
bool StartBenchRequested();
// Ends the event loop (exit code 0, no close sequence) once a paint of
// `window` or of anything in it has been done while `ready` holds; without
// `ready`, at the first paint.
void ExitAtFirstPaint(QWidget& window, std::function<bool()> ready = {});
