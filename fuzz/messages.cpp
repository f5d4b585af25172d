// The older protocol's messages: the splitter hands on every byte it got, in
// order, whether the bytes come at once or in parts; a delete's position and
// an add's line read back as the program wrote them.
#include "calendar/DayRules.h"
#include "fuzz/FuzzTarget.h"
#include "net/Messages.h"
#include "platform/base/Sjis.h"

#include <algorithm>

namespace {

void Split(TWireSide side, std::string_view input, std::size_t cut) {
    TMessageSplitter splitter(side);
    std::string got;
    for (std::string_view part : {input.substr(0, cut), input.substr(cut)}) {
        for (const std::string& message : splitter.Feed(part)) {
            FUZZ_CHECK(!message.empty());
            got += message;
            (void)ParseMessage(message);
            (void)UpdatedStatusText(ParseMessage(message));
        }
        FUZZ_CHECK(got.size() + splitter.HeldSize() <= input.size());
    }
    (void)splitter.HeldIsWhole();
    got += splitter.TakeHeld();
    FUZZ_CHECK(got == input);
    FUZZ_CHECK(splitter.HeldSize() == 0);
}

}  // namespace

KURALO_FUZZ_TARGET(messages) {
    const TReceivedMessage message = ParseMessage(input);
    (void)UpdatedStatusText(message);
    const std::size_t cut = input.empty() ? 0 : static_cast<unsigned char>(input.back()) % (input.size() + 1);
    Split(TWireSide::ClientMessages, input, cut);
    Split(TWireSide::Echoes, input, cut);

    // The input's fields as an entry line of seven fields, as the program
    // sends one: echoed back, an add gives the line, a delete its position.
    std::vector<std::string> fields = CommaTextSplit(input);
    if (fields.size() != 7) return;
    for (const std::string& f : fields)
        if (f.empty() || f.find_first_of(",\" ") != std::string::npos ||
            std::any_of(f.begin(), f.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
            return;
    const std::string line = CommaTextJoin(fields);
    const int position = static_cast<int>(input.size()) * (input.size() % 2 ? -1 : 1);
    const TReceivedMessage deleted = ParseMessage(DataMessage(DeleteMessage(position, line)));
    FUZZ_CHECK(deleted.Kind == TMessageKind::Delete && deleted.Position == position && deleted.EntryLine == line);
    const TReceivedMessage added = ParseMessage(DataMessage(AddMessage(line)));
    FUZZ_CHECK(added.Kind == TMessageKind::Add);
    // An add is rebuilt from the to-year and the fifth and sixth fields run together.
    FUZZ_CHECK(added.EntryLine == fields[1] + "," + fields[1] + "," + fields[2] + "," + fields[3] + ",," +
                                      fields[4] + fields[5] + "," + fields[6]);
}
