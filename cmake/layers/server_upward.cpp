// Built with the office room's include root: the schedule's room is above it.
#include "server/office/Accounts.h"
#include "server/sync/ServerRules.h"
