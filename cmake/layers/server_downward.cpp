// Built with the web room's core include root: its own room, the rooms below
// it and the core folders the server uses.
#include "calendar/DayRules.h"
#include "net/SyncProtocol.h"
#include "platform/base/Exception.h"
#include "server/office/Accounts.h"
#include "server/sync/ServerRules.h"
#include "server/web/PageApi.h"
