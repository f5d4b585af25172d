#pragma once
// What an entry's person and content may hold: the one set of rules the entry
// dialog, the page's API and import follow, with the one table of their
// messages. A half-width comma or blank (or any control character) is no
// fault: it is made full-width, one character for one, as the dialog does
// while it is typed.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The rules an entry can break, in the order they are checked.
enum class TEntryRule {
    NoContent,      // the content is empty
    NotInShiftJis,  // a character code page 932 has no code for
    TooLong,        // "[" + person + content + "]" longer than a list line maps back
};

// The rule's message (UTF-8); `character` fills the place of the character at
// fault where the message names one.
std::string EntryRuleMessage(TEntryRule rule, std::string_view character = {});

enum class TEntryField { Person, Content };

// The first rule broken: its message, and the bytes at fault in the field,
// as positions in the answer's normalised text (which keeps every character
// where it was typed, so a character index holds for both).
struct TEntryFault {
    TEntryRule Rule;
    std::string Message;
    TEntryField Field;
    std::size_t From = 0;
    std::size_t Length = 0;
};

// The person and content as an entry holds them, or the first rule broken.
struct TEntryCheck {
    std::string Person;
    std::string Content;
    std::optional<TEntryFault> Fault;
};

// Person and content in code page 932 bytes; the answer is in the same bytes.
TEntryCheck CheckEntry(std::string_view person, std::string_view content);
// Person and content as typed (UTF-8); the answer is UTF-8, its positions in
// its normalised bytes. Characters code page 932 lacks are found here.
TEntryCheck CheckTypedEntry(std::string_view person, std::string_view content);
