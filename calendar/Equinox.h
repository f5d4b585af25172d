#pragma once
// The equinox days, as the holiday rules name them: by the astronomical
// approximation, valid for any year.
#include <cstdint>

int32_t VernalEquinoxDay(int32_t Year);
int32_t AutumnalEquinoxDay(int32_t Year);
bool IsVernalEquinox(int32_t Year, uint8_t Month, uint8_t Day);
bool IsAutumnalEquinox(int32_t Year, uint8_t Month, uint8_t Day);
