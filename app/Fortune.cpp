#include "app/Fortune.h"

#include "platform/base/DateTime.h"

#include <array>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::array<std::string_view, 15> kColours = {
    "赤色", "緑色", "紫色", "青色", "水色", "黄色", "ピンク色", "うぐいす色",
    "どどめ色", "茶色", "白色", "金色", "銀色", "肌色", "深緑色"};

constexpr std::array<std::string_view, 15> kItems = {
    "紅茶", "ゲーム", "ダンボール", "クリップ", "鞄", "靴", "リボン", "花",
    "パソコン", "時計", "鉛筆", "電車", "めがね", "ガム", "キャンディ"};

constexpr std::array<std::string_view, 15> kSentences = {
    "今日はあまり外に出ず家で過ごした方がいいでしょう。",
    "最高の一日です。何をするにも今日しかありません。行動しましょう。",
    "最悪の一日です。もう何もしたくなくなるかもしれません。でも明日がありますから。",
    "特に何もない一日です。こういう日もありますね。",
    "すてきな出会いがあります。きっかけを見落とさないように。",
    "電子機器に運が向いています。メールや携帯電話を使ってみましょう。",
    "体を動かすといいことがありそうです。無理の無い程度に動いてみましょう。",
    "喧嘩しそうな一日です。今日はおとなしくしておいたほうがいいかも。",
    "新しい発見がありそうです。廻りに注意して過ごしてましょう。",
    "金運が上昇中です。思わぬ収入があるかも。",
    "健康運が停滞気味です。あまり無理をして動かないように。",
    "相談されやすい一日です。頼りがいがあるのかも。",
    "憂鬱な一日です。気分を変えて元気よくいきましょう。",
    "不思議な一日です。気がつけば大変なことになっているかも。。。",
    "楽しいことが続きそうな雰囲気の一日です。"};

// The message parts its lines with LF then CR, in this order.
constexpr std::string_view kBreak = "\n\r";

}  // namespace

uint32_t FortuneSeed(int year, int month, int day, std::string_view user, TFortuneDraw what) {
    // FNV-1a over the date, the user and the purpose, each ended by a NUL so
    // that no two of them run together; then MurmurHash3's finaliser, so
    // that one changed letter or day changes every bit and the upper bits,
    // which the draw reads, are as even as the lower.
    uint32_t h = 2166136261u;
    auto mix = [&h](std::string_view bytes) {
        for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
        h *= 16777619u;  // the NUL
    };
    mix(std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day));
    mix(user);
    mix(what == TFortuneDraw::Word ? "word" : "message");
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

std::string DesktopUserName() {
    // The account of the real user id; the environment only where the
    // account database has no entry (a container, a bare uid).
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    for (const char* variable : {"LOGNAME", "USER"})
        if (const char* value = std::getenv(variable); value && *value) return value;
    return {};
}

void TFortune::Randomize(TFortuneDraw what) {
    int year, month, day;
    DecodeDate(Date(), year, month, day);
    RandSeed = FortuneSeed(year, month, day, User, what);
}

uint32_t TFortune::Random(uint32_t range) {
    RandSeed = RandSeed * 134775813u + 1u;  // modulo 2^32
    return static_cast<uint32_t>((static_cast<uint64_t>(range) * RandSeed) >> 32);
}

std::string TFortune::DrawWord() {
    Randomize(TFortuneDraw::Word);
    return FortuneWord(Random(100));
}

std::string TFortune::DrawMessage() {
    // Colour, item and sentence of one row go together.
    Randomize(TFortuneDraw::Message);
    const uint32_t row = Random(15);
    return FortuneMessage(row, row, row);
}

std::string FortuneWord(uint32_t draw) {
    if (draw <= 5) return "大吉";
    if (draw <= 20) return "小吉";
    if (draw <= 35) return "末吉";
    if (draw <= 80) return "吉";
    if (draw <= 95) return "凶";
    return "大凶";
}

std::string FortuneMessage(uint32_t colour, uint32_t item, uint32_t sentence) {
    std::string m = "<ラッキーカラー>";
    for (std::string_view part : {kBreak, kColours.at(colour), kBreak, std::string_view("<ラッキーアイテム>"), kBreak,
                                  kItems.at(item), kBreak, std::string_view("<今日の運勢>"), kBreak,
                                  kSentences.at(sentence)})
        m += part;
    return m;
}
