// Printing the messages of messages.def by name.
#include "messages.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

constexpr Stream out = Stream::out;
constexpr Stream err = Stream::err;

const MessageEntry entries[] = {
#define QUORVEL_MESSAGE(name, stream, text, reference) {#name, stream, text, reference},
#include "cli/messages.def"
#undef QUORVEL_MESSAGE
};

const MessageEntry& entry_of(Message message) { return entries[static_cast<std::size_t>(message)]; }

const Argument& argument_at(std::initializer_list<Argument> arguments, char digit,
                            const MessageEntry& entry) {
    const auto at = static_cast<std::size_t>(digit - '0');
    if (digit < '0' || digit > '9' || at >= arguments.size()) {
        throw std::logic_error(std::string("message ") + entry.name + " lacks an argument");
    }
    return *(arguments.begin() + at);
}

// Hands `write` the text of `entry` with `arguments` in place, piece by
// piece: printing a message allocates nothing, so that it can tell that
// memory ran out.
template <typename Write>
void format(const MessageEntry& entry, std::initializer_list<Argument> arguments, Write write) {
    const char* piece = entry.text;
    for (const char* at = piece;; ++at) {
        if (*at != '%' && *at != '\0') {
            continue;
        }
        write(piece, static_cast<std::size_t>(at - piece));
        if (*at == '\0') {
            return;
        }
        if (at[1] == 's') {
            // %sN{one|many}
            const Argument& number = argument_at(arguments, at[2], entry);
            const char* one = at + 4;
            const char* bar = std::strchr(one, '|');
            const char* end = bar != nullptr ? std::strchr(bar, '}') : nullptr;
            if (at[3] != '{' || end == nullptr) {
                throw std::logic_error(std::string("message ") + entry.name + " is malformed");
            }
            if (number.count() == 1) {
                write(one, static_cast<std::size_t>(bar - one));
            } else {
                write(bar + 1, static_cast<std::size_t>(end - bar - 1));
            }
            at = end;
        } else {
            argument_at(arguments, at[1], entry).write_to(write);
            ++at;
        }
        piece = at + 1;
    }
}

}  // namespace

std::string message_text(Message message, std::initializer_list<Argument> arguments) {
    std::string line;
    format(entry_of(message), arguments,
           [&line](const char* piece, std::size_t size) { line.append(piece, size); });
    return line;
}

Stream stream_of(Message message) { return entry_of(message).stream; }

const char* plain_text(Message message) {
    const MessageEntry& entry = entry_of(message);
    if (std::strchr(entry.text, '%') != nullptr) {
        throw std::logic_error(std::string("message ") + entry.name + " takes arguments");
    }
    return entry.text;
}

void say(Message message, std::initializer_list<Argument> arguments) {
    std::FILE* stream = stream_of(message) == Stream::err ? stderr : stdout;
    format(entry_of(message), arguments, [stream](const char* piece, std::size_t size) {
        (void)std::fwrite(piece, 1, size, stream);
    });
    (void)std::fputc('\n', stream);
}

const MessageEntry* message_table(std::size_t& count) {
    count = sizeof entries / sizeof entries[0];
    return entries;
}
