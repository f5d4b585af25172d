#pragma once
// Bringing back what the history of changes shows was removed or changed:
// as a new change, made like any other (so it too is recorded, by whoever
// brings it back).
#include <optional>
#include <string>

#include "net/SyncProtocol.h"
#include "schedule/ScheduleEdit.h"

class TScheduleStore;

// The edit that brings back the entry as it was before the change: a
// removed entry is added again; a changed one replaces what it became (or
// is added again when that is gone too). Nothing when there is nothing to
// bring back: an add, or an entry the schedule holds again already.
std::optional<TScheduleEdit> RestoreEdit(const TSyncHistoryRecord& record, const TScheduleStore& store);

// Who may bring a change back: an admin, or the account that made it; in an
// office without accounts (nobody logged in, none offered) anyone.
bool MayRestore(const TSyncHistoryRecord& record, bool accounts, const std::string& account, bool admin);
