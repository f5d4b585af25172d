// The synced protocol's records and requests: what parses, written again,
// parses to the same; numbers stay in range; lines cut from a stream are the
// same however the bytes arrive.
#include "fuzz/FuzzTarget.h"
#include "net/SyncProtocol.h"

namespace {

// The longest wait a NO wait may carry: a day.
constexpr int64_t kMostWaitSeconds = 24 * 60 * 60;

// Every writer's record must end in one LF; the parsers are then given the record without it, as
// the splitter hands on lines (no line it gives holds an LF).
std::string_view WithoutLf(const std::string& record) {
    FUZZ_CHECK(!record.empty() && record.back() == '\n');
    return std::string_view(record).substr(0, record.size() - 1);
}

// Kind, Line and Old are the parts of a change that a written and re-read record must keep.
bool SameChange(const TSyncChange& a, const TSyncChange& b) {
    return a.Kind == b.Kind && a.Line == b.Line && a.Old == b.Old;
}

// The protocol's lines hold no LF; a change that would is not sent.
bool OneLine(const TSyncChange& c) {
    return c.Line.find('\n') == std::string::npos && c.Old.find('\n') == std::string::npos;
}

// Each parser is tried on the same line, since a line may be taken by none of them or by several.
// Any parse that succeeds is checked for range where a limit applies. It is then written by the
// matching writer and parsed again, and the result must match the first parse.
void OneLineOf(std::string_view line) {
    if (const auto hello = ParseHello(line)) {
        FUZZ_CHECK(hello->Version > 0 && hello->Version <= 1000);
        const auto again = ParseHello(WithoutLf(HelloMessage(hello->Epoch, hello->Seq, hello->Version)));
        FUZZ_CHECK(again && again->Version == hello->Version && again->Epoch == hello->Epoch &&
                   again->Seq == hello->Seq);
    }
    // A request holding an LF is not written again: its record would come back as two lines.
    if (const auto request = ParseRequest(line); request && OneLine(*request)) {
        const auto again = ParseRequest(WithoutLf(RequestRecord(*request)));
        FUZZ_CHECK(again && SameChange(*again, *request));
    }
    if (const auto n = ParseBatchHead(line)) {
        // A batch head is checked against the text "B <n>" built here, not against a writer's
        // output.
        FUZZ_CHECK(ParseBatchHead("B " + std::to_string(*n)) == n);
    }
    if (const auto record = ParseRecord(line)) {
        FUZZ_CHECK(record->Version >= 0 && record->Version <= 1000);
        if (record->Kind == TSyncRecord::Changed && OneLine(record->Change)) {
            const auto again = ParseRecord(WithoutLf(ChangeRecord(record->Seq, record->Change)));
            FUZZ_CHECK(again && again->Kind == TSyncRecord::Changed && again->Seq == record->Seq &&
                       SameChange(again->Change, record->Change));
        }
        if (record->Kind == TSyncRecord::Whole) {
            const auto again = ParseRecord(WithoutLf(WholeRecord(record->Seq, record->Count)));
            FUZZ_CHECK(again && again->Kind == TSyncRecord::Whole && again->Count == record->Count);
        }
    }
    if (const auto offer = ParseLoginRecord(line)) {
        const auto again = ParseLoginRecord(WithoutLf(LoginRecord(offer->Mode, offer->Secure)));
        FUZZ_CHECK(again && again->Mode == offer->Mode && again->Secure == offer->Secure);
    }
    if (const auto auth = ParseAuthRecord(line)) {
        // Any line the auth parser takes must also be one IsAuthRecord recognizes, so the two
        // never disagree.
        FUZZ_CHECK(IsAuthRecord(line));
        const auto again = ParseAuthRecord(WithoutLf(AuthRecord(*auth)));
        FUZZ_CHECK(again && again->Kind == auth->Kind && again->Name == auth->Name && again->Secret == auth->Secret);
    }
    if (const auto answer = ParseAuthAnswer(line)) {
        // A wait is a time a person can wait.
        FUZZ_CHECK(answer->WaitSeconds >= 0 && answer->WaitSeconds <= kMostWaitSeconds);
        const auto again = ParseAuthAnswer(WithoutLf(AuthAnswerRecord(*answer)));
        FUZZ_CHECK(again && again->Ok == answer->Ok && again->Name == answer->Name &&
                   again->Member == answer->Member && again->Admin == answer->Admin &&
                   again->Token == answer->Token && again->Why == answer->Why &&
                   again->WaitSeconds == answer->WaitSeconds);
    }
    if (const auto n = ParseHistoryRequest(line)) {
        FUZZ_CHECK(*n >= 1 && *n <= kMaxHistoryAsked);
        // A history request asks for 1 to kMaxHistoryAsked entries. A head may announce 0, so it
        // has only the upper bound.
        FUZZ_CHECK(ParseHistoryRequest(WithoutLf(HistoryRequest(*n))) == n);
    }
    if (const auto n = ParseHistoryHead(line)) {
        FUZZ_CHECK(*n <= kMaxHistoryAsked);
        FUZZ_CHECK(ParseHistoryHead(WithoutLf(HistoryHeadRecord(*n))) == n);
    }
    if (const auto h = ParseHistoryLine(line)) {
        // HistoryLineRecord may decline to write a record. Only a record it writes must read back
        // equal.
        if (const auto text = HistoryLineRecord(*h)) {
            const auto again = ParseHistoryLine(WithoutLf(*text));
            FUZZ_CHECK(again && *again == *h);
        }
    }
}

}  // namespace

KURALO_FUZZ_TARGET(sync_protocol) {
    // The stream cut into lines, whole and in two parts at a point the
    // input names.
    constexpr std::size_t kMaxLine = 4096;
    TLineSplitter whole(kMaxLine);
    const std::vector<std::string> lines = whole.Feed(input);
    // With 10 input bytes and a first byte of 25, the cut is 25 % 11 = 3. The modulus is size + 1,
    // so the cut can fall at either end and leave one part empty.
    const std::size_t cut = input.empty() ? 0 : static_cast<unsigned char>(input[0]) % (input.size() + 1);
    TLineSplitter parts(kMaxLine);
    std::vector<std::string> pieces = parts.Feed(input.substr(0, cut));
    for (std::string& line : parts.Feed(input.substr(cut))) pieces.push_back(std::move(line));
    // A line over kMaxLine must be noticed the same way whether its bytes arrive at once or in two
    // parts.
    FUZZ_CHECK(parts.Overflow == whole.Overflow);
    if (!whole.Overflow) {
        FUZZ_CHECK(pieces == lines);
        std::string joined;
        for (const std::string& line : lines) joined += line + "\n";
        // Each line plus its LF, and then the held unterminated tail, must account for every input
        // byte. The splitter therefore drops nothing, adds nothing, and strips nothing but the LF.
        FUZZ_CHECK(joined.size() + whole.HeldSize() == input.size());
    }
    for (const std::string& line : lines) {
        FUZZ_CHECK(line.size() <= kMaxLine && line.find('\n') == std::string::npos);
        OneLineOf(line);
    }
    // The raw input goes to the parsers too, so they also see text with LFs or beyond kMaxLine,
    // which the splitter never hands on.
    OneLineOf(input);
}
