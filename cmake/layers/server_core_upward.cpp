// Built with the sync room's core include root: the web's room is above it.
#include "server/sync/OfficeSchedule.h"
#include "server/web/PageApi.h"
