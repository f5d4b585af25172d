// Built with the schedule folder's include root: the main window is above it.
#include "app/MainWindow.h"
