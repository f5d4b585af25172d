#pragma once
// A schedule as an office's grows, for the benchmarks of the server's feed
// and page.
#include <string>
#include <vector>

#include "platform/base/Sjis.h"
#include "schedule/EntryLine.h"
#include "schedule/ScheduleStore.h"

// `count` entries as an office's schedule grows: forty people, a few kinds
// of absence, ten years of days; hardly two lines alike.
inline void FillStore(TScheduleStore& store, int count) {
    const std::string people[] = {Sjis(u8"山田"), Sjis(u8"鈴木"), Sjis(u8"佐藤"), Sjis(u8"田中"), Sjis(u8"伊藤"),
                                  Sjis(u8"渡辺"), Sjis(u8"中村"), Sjis(u8"小林"), Sjis(u8"加藤"), Sjis(u8"吉田")};
    const std::string kinds[] = {Sjis(u8"年休"), Sjis(u8"出張（大阪）"), Sjis(u8"午前半休"), Sjis(u8"午後半休")};
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int day = i / 40, who = i % 40;
        lines.push_back(MakeEntryLine(2020 + day / 336 % 10, 1 + day / 28 % 12, 1 + day % 28,
                                      people[who % 10] + std::to_string(who / 10) + kinds[(i / 7) % 4]));
    }
    store.Assign(std::move(lines));
}
