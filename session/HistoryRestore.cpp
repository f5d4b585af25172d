/*
 * Turns a history record into an edit that brings its old line back, either adding it or replacing
 * what it became, and decides by accounts, admin rights and the record's author who may do so.
 */
#include "session/HistoryRestore.h"

#include "schedule/ScheduleStore.h"

std::optional<TScheduleEdit> RestoreEdit(const TSyncHistoryRecord& record, const TScheduleStore& store) {
    if (record.Op == "add" || record.Old.empty() || store.IndexOf(record.Old) >= 0) return std::nullopt;
    if (record.Op == "modify" && !record.New.empty() && store.IndexOf(record.New) >= 0)
        return TScheduleEdit::Replace(record.New, record.Old);
    return TScheduleEdit::Add(record.Old);
}

bool MayRestore(const TSyncHistoryRecord& record, bool accounts, const std::string& account, bool admin) {
    if (!accounts) return true;
    return admin || (!account.empty() && record.Kind == "account" && record.Who == account);
}
