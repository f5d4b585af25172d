#pragma once
// The shortcut words a desk starts with: the entry dialog's buttons that put
// a word such as 年休 after a name. The office's page offers the same ones and
// reads the names written before them. Code page 932.
#include <array>
#include <string>

#include "platform/base/Sjis.h"

inline std::array<std::string, 6> DefaultShortcutWords() {
    return {Sjis(u8"年休"), Sjis(u8"午前半休"), Sjis(u8"午後半休"),
            Sjis(u8"出張"), Sjis(u8"午前出張"), Sjis(u8"午後出張")};
}
