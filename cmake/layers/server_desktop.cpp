// Built with a server room's include root: the desktop's settings are no
// part of the server.
#include "server/web/FeedService.h"
#include "settings/Settings.h"
