// Every text that quorvel prints, declared once, in messages.def, and
// printed by its name.
#ifndef QUORVEL_CLI_MESSAGES_H
#define QUORVEL_CLI_MESSAGES_H

#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

enum class Message {
#define QUORVEL_MESSAGE(name, stream, text, reference) name,
#include "cli/messages.def"
#undef QUORVEL_MESSAGE
};

// Where a message goes: standard output, or standard error for the
// `warning:` lines.
enum class Stream { out, err };

// What stands for a %N of a message's text.
class Argument {
public:
    // A text that the command line gave, printed as it is.
    static Argument given(std::string_view text) { return {Kind::given, text, 0}; }
    // A text from a file or the disk (a name, a path, a version), printed
    // with each byte below 0x20 and 0x7f as \x and two hex digits, so that a
    // line feed or an escape in it cannot break its line or reach the
    // terminal.
    static Argument from_file(std::string_view text) { return {Kind::from_file, text, 0}; }
    // A number; %sN{one|many} chooses a word by it.
    static Argument number(std::size_t value) { return {Kind::number, {}, value}; }
    // The text of another message, or the system's words, as they stand.
    static Argument worded(std::string_view text) { return {Kind::given, text, 0}; }

    // Hands `write(piece, size)` the text of the argument as the message
    // prints it, allocating nothing.
    template <typename Write>
    void write_to(Write write) const {
        switch (kind_) {
            case Kind::given:
                write(text_.data(), text_.size());
                return;
            case Kind::number: {
                char digits[24];
                const int length = std::snprintf(digits, sizeof digits, "%zu", value_);
                write(digits, static_cast<std::size_t>(length));
                return;
            }
            case Kind::from_file:
                write_printable(write);
                return;
        }
    }

    [[nodiscard]] std::size_t count() const { return value_; }

private:
    enum class Kind { given, from_file, number };
    Argument(Kind kind, std::string_view text, std::size_t value)
        : kind_(kind), text_(text), value_(value) {}

    // The text with each byte below 0x20, and 0x7f, as \x and two hex digits.
    template <typename Write>
    void write_printable(Write write) const {
        std::size_t start = 0;
        for (std::size_t at = 0; at < text_.size(); ++at) {
            const auto byte = static_cast<unsigned char>(text_[at]);
            if (byte < 0x20 || byte == 0x7f) {
                write(text_.data() + start, at - start);
                const char escaped[4] = {'\\', 'x', "0123456789abcdef"[byte >> 4U],
                                         "0123456789abcdef"[byte & 0xFU]};
                write(escaped, sizeof escaped);
                start = at + 1;
            }
        }
        write(text_.data() + start, text_.size() - start);
    }

    Kind kind_;
    std::string_view text_;
    std::size_t value_;
};

// The text of `message` with `arguments` in place of its %0 to %9; where
// the text holds %sN{one|many}, the word `one` where argument N is the
// number 1, else `many`.
std::string message_text(Message message, std::initializer_list<Argument> arguments = {});

[[nodiscard]] Stream stream_of(Message message);

// The text of `message`, which takes no arguments, as it stands in the
// table: it allocates nothing.
const char* plain_text(Message message);

// Prints `message` (message_text) as one line on its stream, allocating
// nothing.
void say(Message message, std::initializer_list<Argument> arguments = {});

// @return each message's name, stream, text and the reference's form of its
// arguments (messages.def), for the tests that hold the documents to them.
struct MessageEntry {
    const char* name;
    Stream stream;
    const char* text;
    const char* reference;
};
const MessageEntry* message_table(std::size_t& count);

#endif  // QUORVEL_CLI_MESSAGES_H
