#pragma once
// Messages of the server link: comma texts of code page 932 bytes, one message
// per send, no terminator. A client sends add and delete messages; the server
// echoes each as a data message ("1," + message) and may send notices.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// "1,," + entryLine.
std::string AddMessage(std::string_view entryLine);
// "2," + position (decimal, from 0, in the sorted list) + "," + entryLine.
std::string DeleteMessage(int position, std::string_view entryLine);
// "1," + clientMessage: what the server sends to every client.
std::string DataMessage(std::string_view clientMessage);

enum class TMessageKind {
    Invalid,    // too few fields for its kind (or a delete without a number): ignored entirely
    Add,        // data message, operation "1": EntryLine holds the line to append
    Delete,     // data message, operation "2": Position holds the list position (-1: none)
    OtherData,  // data message with another operation: nothing to apply
    Notice,     // anything but a data message: Name holds who changed the schedule
};

struct TReceivedMessage {
    TMessageKind Kind = TMessageKind::Invalid;
    // Add: f5,f5,f6,f7,,f8+f9,f10 of the received fields. Delete: the entry
    // line the sender meant, f4,f5,…,f10; empty when the message carries none.
    std::string EntryLine;
    int32_t Position = -1;  // Delete
    std::string Name;       // Notice; empty otherwise
};

// Splits a received text (comma-text rule) and tells what it asks for. An add needs
// 10 fields, a delete 3, another data message 2, a notice 2.
TReceivedMessage ParseMessage(std::string_view message);

// Status text after a notice: 予定データが<name>により更新されました。 (UTF-8).
std::string UpdatedStatusText(std::string_view name);
// Status text after any received message (UTF-8): a notice names who changed
// the schedule; a data message says what changed, e.g.
// 予定データが更新されました（追加: 2026年12月24日[山田年休]）.
std::string UpdatedStatusText(const TReceivedMessage& message);
// Status text once connected: <address>-<port>にログインしました。 (UTF-8).
std::string LoginStatusText(std::string_view serverAddress, int localPort);

// Framing. The wire has no terminator: bytes that reach a reader together
// may hold two messages (two sends joined), or part of one (a send cut in
// two). The structure of a data message frames it all the same: a client
// message is "1,," or "2," + position + ",", then an entry line of seven
// fields (from-year, to-year, month and day as digits, two more fields, then
// the name); an echo is "1," + a client message. The name is the last field
// and holds no comma, so when a comma follows it, the name's field has taken
// the first byte of the next message ("1" or "2": never a trail byte), and
// the next message starts at that byte.
//
// A message whose name runs to the end of the bytes is whole when the name
// ends with "]", as every entry the program makes does; otherwise more of it
// may still be on its way, and it is held. Held bytes wait for the next bytes
// or, once the line has been quiet for a moment, are taken as they are.
// Bytes that do not start like a data message (a notice, or anything else)
// are one message, as the reader got them.
enum class TWireSide {
    ClientMessages,  // what the server reads
    Echoes,          // what a client reads
};

class TMessageSplitter {
public:
    explicit TMessageSplitter(TWireSide side) : Side(side) {}

    // Adds received bytes; answers the whole messages they complete, in order.
    std::vector<std::string> Feed(std::string_view bytes);

    // Bytes held: the start of a message not yet known to be complete.
    std::size_t HeldSize() const { return Held.size(); }
    // The held bytes have a data message's whole structure up to its name
    // (only the name may go on); false for a cut-off start.
    bool HeldIsWhole() const;
    // Hands over the held bytes (the line went quiet, or they grew too long)
    // and holds nothing.
    std::string TakeHeld();

private:
    TWireSide Side;
    std::string Held;
};
