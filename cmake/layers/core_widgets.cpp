// Built with the schedule core's include root: the core sees the platform's
// Qt-free base, never its widgets.
#include "platform/base/Files.h"
#include "platform/widgets/Controls.h"
