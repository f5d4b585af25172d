#pragma once
// The fortune of the day: a small linear congruential generator seeded from
// the day and the person, the fortune word and the lucky colour, item and
// sentence. One person gets the same fortune all day, at every start, and a
// new one the next day. Every text here is UTF-8: it is only ever shown,
// never stored.
#include <cstdint>
#include <string>
#include <string_view>

// What a seed is for: the word and the message are drawn apart, so that
// neither foretells the other.
enum class TFortuneDraw : uint8_t { Word, Message };

// The seed of one person's draw on one day (year, month, day of the local
// calendar): a hash of the three spreading evenly over 32 bits.
uint32_t FortuneSeed(int year, int month, int day, std::string_view user, TFortuneDraw what);

// The login name of the user running the program, or empty when the system
// does not say.
std::string DesktopUserName();

class TFortune {
public:
    // The generator's state; one per program, shared by all its draws.
    uint32_t RandSeed = 0;
    // Whose fortune it is.
    std::string User = DesktopUserName();

    // RandSeed := FortuneSeed of the program clock's local date, User and what.
    void Randomize(TFortuneDraw what);
    // RandSeed := RandSeed * 134775813 + 1; answers the upper 32 bits of range * RandSeed (0 … range-1).
    uint32_t Random(uint32_t range);

    // Seeds, draws below 100 and answers the word for the draw (for the panel).
    std::string DrawWord();
    // Seeds, draws one row below 15 and answers the message with that row's
    // colour, item and sentence (for the message box).
    std::string DrawMessage();
};

// The word for a draw of 0 … 99: 大吉 (0-5), 小吉 (6-20), 末吉 (21-35), 吉 (36-80), 凶 (81-95), 大凶 (96-99).
std::string FortuneWord(uint32_t draw);
// The message for colour, item and sentence rows 0 … 14, its lines parted by LF CR (0x0A 0x0D).
std::string FortuneMessage(uint32_t colour, uint32_t item, uint32_t sentence);
