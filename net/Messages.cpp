#include "net/Messages.h"

#include "calendar/DayRules.h"
#include "platform/base/Exception.h"
#include "platform/base/Sjis.h"
#include "platform/base/SysUtils.h"
#include "schedule/EntryLine.h"

std::string AddMessage(std::string_view entryLine) { return "1,," + std::string(entryLine); }

std::string DeleteMessage(int position, std::string_view entryLine) {
    return "2," + IntToStr(position) + "," + std::string(entryLine);
}

std::string DataMessage(std::string_view clientMessage) { return "1," + std::string(clientMessage); }

TReceivedMessage ParseMessage(std::string_view message) {
    const auto f = CommaTextSplit(message);
    TReceivedMessage m;
    if (f.size() < 2)
        return m;
    if (f[0] != "1") {
        m.Kind = TMessageKind::Notice;
        m.Name = f[1];
        return m;
    }
    if (f[1] == "1") {
        if (f.size() < 10)
            return m;
        // Built from the to-year twice; for an echoed add of ours from-year and to-year are equal.
        m.Kind = TMessageKind::Add;
        m.EntryLine = f[4] + "," + f[4] + "," + f[5] + "," + f[6] + ",," + f[7] + f[8] + "," + f[9];
    } else if (f[1] == "2") {
        if (f.size() < 3)
            return m;
        try {
            m.Position = StrToInt(f[2]);
        } catch (const EConvertError&) {
            // A position that is not a number cannot name a line: ignore the message.
            return m;
        }
        m.Kind = TMessageKind::Delete;
        if (f.size() >= 10)
            m.EntryLine = f[3] + "," + f[4] + "," + f[5] + "," + f[6] + "," + f[7] + "," + f[8] + "," + f[9];
    } else {
        m.Kind = TMessageKind::OtherData;
    }
    return m;
}

std::string UpdatedStatusText(std::string_view name) {
    return "予定データが" + SjisToUtf8(name) + "により更新されました。";
}

std::string UpdatedStatusText(const TReceivedMessage& message) {
    if (message.Kind == TMessageKind::Notice) return UpdatedStatusText(message.Name);
    const char* what = message.Kind == TMessageKind::Add ? "追加" : message.Kind == TMessageKind::Delete ? "削除" : nullptr;
    const std::optional<std::string> line = what ? ListLineOf(message.EntryLine) : std::nullopt;
    if (!line) return "予定データが更新されました。";
    return std::string("予定データが更新されました（") + what + ": " + SjisToUtf8(*line) + "）";
}

std::string LoginStatusText(std::string_view serverAddress, int localPort) {
    return std::string(serverAddress) + "-" + IntToStr(localPort) + "にログインしました。";
}

namespace {

enum class TMatch { No, Partial, Whole };

// One expected byte at i.
TMatch Literal(std::string_view b, std::size_t& i, char c) {
    if (i >= b.size()) return TMatch::Partial;
    if (b[i] != c) return TMatch::No;
    ++i;
    return TMatch::Whole;
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number field and its comma: at least one digit, after a minus sign when
// signed is set.
TMatch NumberField(std::string_view b, std::size_t& i, bool isSigned) {
    if (isSigned && i < b.size() && b[i] == '-') ++i;
    const std::size_t digits = i;
    while (i < b.size() && IsDigit(b[i])) ++i;
    if (i >= b.size()) return TMatch::Partial;
    if (i == digits || b[i] != ',') return TMatch::No;
    ++i;
    return TMatch::Whole;
}

// Any field without a comma or a control byte, and its comma.
TMatch TextField(std::string_view b, std::size_t& i) {
    while (i < b.size() && b[i] != ',') {
        if (static_cast<unsigned char>(b[i]) < 0x20) return TMatch::No;
        i += CharLength(b, i);
    }
    if (i >= b.size()) return TMatch::Partial;
    ++i;
    return TMatch::Whole;
}

// The structure of a data message from p up to its name: No when the bytes
// cannot start one, Partial when they end before the name, Whole with
// nameStart set otherwise.
TMatch MatchMessage(std::string_view b, std::size_t p, TWireSide side, std::size_t& nameStart) {
    std::size_t i = p;
    TMatch m = TMatch::Whole;
    auto step = [&m](TMatch next) {
        if (m == TMatch::Whole) m = next;
        return m == TMatch::Whole;
    };
    if (side == TWireSide::Echoes && !(step(Literal(b, i, '1')) && step(Literal(b, i, ','))))
        return m;
    if (i >= b.size()) return TMatch::Partial;
    const char op = b[i++];
    if (op != '1' && op != '2') return TMatch::No;
    if (!step(Literal(b, i, ','))) return m;
    if (!step(op == '1' ? Literal(b, i, ',') : NumberField(b, i, true))) return m;
    for (int field = 0; field < 4; ++field)  // from-year, to-year, month, day
        if (!step(NumberField(b, i, false))) return m;
    for (int field = 0; field < 2; ++field)  // day of week, week of the month
        if (!step(TextField(b, i))) return m;
    nameStart = i;
    return TMatch::Whole;
}

}  // namespace

std::vector<std::string> TMessageSplitter::Feed(std::string_view bytes) {
    Held.append(bytes);
    std::vector<std::string> messages;
    const std::string_view b = Held;
    std::size_t p = 0;
    while (p < b.size()) {
        std::size_t nameStart = 0;
        const TMatch m = MatchMessage(b, p, Side, nameStart);
        if (m == TMatch::Partial) break;
        if (m == TMatch::No) {  // not a data message: the bytes as they came
            messages.emplace_back(b.substr(p));
            p = b.size();
            break;
        }
        std::size_t i = nameStart, last = std::string_view::npos;
        while (i < b.size() && b[i] != ',') {
            last = i;
            i += CharLength(b, i);
        }
        if (i == b.size()) {  // the name runs to the end
            if (last != std::string_view::npos && b[last] == ']') {
                messages.emplace_back(b.substr(p));
                p = b.size();
            }
            break;
        }
        std::size_t next = 0;
        if (i > nameStart && MatchMessage(b, i - 1, Side, next) != TMatch::No) {
            messages.emplace_back(b.substr(p, i - 1 - p));
            p = i - 1;
        } else {  // a comma that starts no message: no cut can be trusted
            messages.emplace_back(b.substr(p));
            p = b.size();
        }
    }
    Held.erase(0, p);
    return messages;
}

bool TMessageSplitter::HeldIsWhole() const {
    std::size_t nameStart = 0;
    return !Held.empty() && MatchMessage(Held, 0, Side, nameStart) == TMatch::Whole;
}

std::string TMessageSplitter::TakeHeld() {
    std::string held;
    held.swap(Held);
    return held;
}
