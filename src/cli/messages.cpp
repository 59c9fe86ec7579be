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

}  // namespace

void Argument::append_to(std::string& line) const {
    switch (kind_) {
        case Kind::given:
            line += text_;
            return;
        case Kind::number:
            line += std::to_string(value_);
            return;
        case Kind::from_file:
            for (const char c : text_) {
                const auto byte = static_cast<unsigned char>(c);
                if (byte < 0x20 || byte == 0x7f) {
                    line += "\\x";
                    line += "0123456789abcdef"[byte >> 4U];
                    line += "0123456789abcdef"[byte & 0xFU];
                } else {
                    line += c;
                }
            }
            return;
    }
}

std::string message_text(Message message, std::initializer_list<Argument> arguments) {
    const MessageEntry& entry = entry_of(message);
    std::string line;
    for (const char* at = entry.text; *at != '\0'; ++at) {
        if (*at != '%') {
            line += *at;
            continue;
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
            line.append(number.count() == 1 ? one : bar + 1, number.count() == 1 ? bar : end);
            at = end;
            continue;
        }
        argument_at(arguments, at[1], entry).append_to(line);
        ++at;
    }
    return line;
}

Stream stream_of(Message message) { return entry_of(message).stream; }

void say(Message message, std::initializer_list<Argument> arguments) {
    const std::string line = message_text(message, arguments);
    std::fprintf(stream_of(message) == Stream::err ? stderr : stdout, "%s\n", line.c_str());
}

const MessageEntry* message_table(std::size_t& count) {
    count = sizeof entries / sizeof entries[0];
    return entries;
}
