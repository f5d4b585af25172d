// Built with the schedule core's include root: the settings folder is above it.
#include "settings/IniFile.h"
