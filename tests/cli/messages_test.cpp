/*
 * Checks the message texts by exact examples, then holds the message table and the reference
 * document to each other in both directions. One way, a table entry filled with the reference's
 * placeholders must occur in the document. The other way, the entries' texts become regular
 * expressions, and a message the document lists must match one of them. Both sides pass through
 * the same folding of white space, so line wraps and indents don't count.
 */
#include "cli/messages.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The count picks the word: 1 gives "1 data file", while 0 takes the plural, "0 data files".
TEST(MessageTextTest, PutsTheArgumentsInPlaceAndChoosesAWordByANumber) {
    EXPECT_EQ(message_text(Message::copied_data_files,
                           {Argument::number(1), Argument::from_file("Out/M")}),
              "Copied 1 data file to Out/M/");
    EXPECT_EQ(message_text(Message::copied_data_files,
                           {Argument::number(0), Argument::from_file("Out/M")}),
              "Copied 0 data files to Out/M/");
    EXPECT_EQ(message_text(Message::outfit_not_found,
                           {Argument::number(2), Argument::given("A"), Argument::given("b.osp")}),
              "outfit_2 (A) not found in osp_2 (b.osp)");
}

// The same newline becomes the four characters \x0a through from_file and stays a raw line break
// through given. Of ESC [31m the ESC byte alone is rewritten; the printable rest stays as it is.
TEST(MessageTextTest, EscapesTheControlBytesOfATextFromAFileAlone) {
    EXPECT_EQ(message_text(Message::did_you_mean, {Argument::from_file("a\nb\x1b[31m\x7f")}),
              "  did you mean \"a\\x0ab\\x1b[31m\\x7f\"?");
    EXPECT_EQ(message_text(Message::question, {Argument::given("a\nb")}),
              "Output file \"a\nb\" will be written to. Type 'yes' to proceed, anything else will "
              "abort.");
}

TEST(MessageTextTest, RefusesAMessageWithoutItsArguments) {
    EXPECT_THROW((void)message_text(Message::outfit_not_found, {Argument::number(1)}),
                 std::logic_error);
    EXPECT_THROW((void)plain_text(Message::question), std::logic_error);
    EXPECT_STREQ(plain_text(Message::success), "Success");
}

// ---- The table against doc/REFERENCE.md, which lists the messages ---------------

std::string reference_text() {
    std::ifstream in(QUORVEL_REFERENCE_PATH, std::ios::binary);
    // EXPECT, because gtest's ASSERT macros don't compile in a function that returns a value. A
    // file that can't be opened goes on as an empty text.
    EXPECT_TRUE(in.good()) << "cannot read " << QUORVEL_REFERENCE_PATH;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `text` with each run of white space one space, none at either end: the
// reference wraps its lines inside a message.
std::string normalized(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            // A space is added only after a character that isn't one: "  a \n b " gives "a b "
            // here, and the loop below takes off the last space.
            if (!out.empty() && out.back() != ' ') {
                out += ' ';
            }
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

// Keeps empty pieces, so placeholders hold their positions: "2||b" split at '|' gives "2", "" and
// "b", and an empty text gives one empty piece.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string::npos;
         at = text.find(separator, start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// The message of `entry` with the reference's placeholders for arguments: a
// number where the placeholder is one, else the placeholder's text, which
// chooses the word for many.
std::string with_placeholders(std::size_t index, const MessageEntry& entry) {
    const std::vector<std::string> placeholders = split(entry.reference, '|');
    std::vector<Argument> arguments;
    for (const std::string& placeholder : placeholders) {
        // An empty placeholder must not count as digits: find_first_not_of finds nothing in it
        // either, and std::stoul would throw on it.
        const bool digits = !placeholder.empty() &&
                            placeholder.find_first_not_of("0123456789") == std::string::npos;
        arguments.push_back(digits ? Argument::number(std::stoul(placeholder))
                                   : Argument::given(placeholder));
    }
    // The braced list below has a fixed length and reads ten elements, so a shorter vector is
    // filled up with empty texts first.
    while (arguments.size() < 10) {
        arguments.push_back(Argument::given(""));
    }
    // Relies on the table standing in the order of the enum's values.
    const auto message = static_cast<Message>(index);
    return message_text(message,
                        {arguments[0], arguments[1], arguments[2], arguments[3], arguments[4],
                         arguments[5], arguments[6], arguments[7], arguments[8], arguments[9]});
}

TEST(MessageTableTest, EveryMessageTheReferenceListsStandsThereInItsWords) {
    const std::string reference = normalized(reference_text());
    std::size_t count = 0;
    const MessageEntry* entries = message_table(count);
    for (std::size_t at = 0; at < count; ++at) {
        if (std::string(entries[at].reference) == "-") {
            continue;
        }
        const std::string text = normalized(with_placeholders(at, entries[at]));
        EXPECT_NE(reference.find(text), std::string::npos)
            << entries[at].name << ": \"" << text << "\" is not in the reference";
    }
}

// A pattern that the texts of `entry`'s message, with any arguments, match.
std::regex pattern_of(const MessageEntry& entry) {
    std::string pattern;
    const std::string text = normalized(entry.text);
    for (std::size_t at = 0; at < text.size(); ++at) {
        // A choice of words: the first word starts four characters after the '%', the bar parts it
        // from the second and '}' ends it. "%s1{file|files}" gives "(file|files)". Other places, a
        // '%' and one character, become ".*"; the remaining characters are escaped so that a '.'
        // or '?' stands for itself.
        if (text[at] == '%' && at + 1 < text.size() && text[at + 1] == 's') {
            const std::size_t bar = text.find('|', at);
            const std::size_t end = text.find('}', bar);
            pattern += "(" +
                       std::regex_replace(text.substr(at + 4, bar - at - 4),
                                          std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                       "|" +
                       std::regex_replace(text.substr(bar + 1, end - bar - 1),
                                          std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                       ")";
            at = end;
        } else if (text[at] == '%') {
            pattern += ".*";
            ++at;
        } else {
            pattern += std::regex_replace(std::string(1, text[at]),
                                          std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
        }
    }
    return std::regex(pattern);
}

// The first span in backticks of each row of the table under "## Messages",
// and of each item of the list under "## Warnings".
std::vector<std::string> listed_messages(const std::string& reference) {
    std::vector<std::string> listed;
    std::string section;
    for (const std::string& line : split(reference, '\n')) {
        // A deeper heading, "### ", doesn't start with "## " and so leaves the section as it was.
        if (line.rfind("## ", 0) == 0) {
            section = line;
        }
        const bool row = section == "## Messages" && line.rfind("| `", 0) == 0;
        const bool item = section == "## Warnings" && line.rfind("- `", 0) == 0;
        if (row || item) {
            // Both row and item openings are three characters long, so the span's text starts at
            // 3.
            const std::size_t end = line.find('`', 3);
            listed.push_back(normalized(line.substr(3, end - 3)));
        }
    }
    return listed;
}

TEST(MessageTableTest, EveryMessageOfTheReferencesListsIsInTheTable) {
    std::size_t count = 0;
    const MessageEntry* entries = message_table(count);
    std::vector<std::regex> patterns;
    for (std::size_t at = 0; at < count; ++at) {
        patterns.push_back(pattern_of(entries[at]));
    }
    const std::vector<std::string> listed = listed_messages(reference_text());
    // Guards the loop below, which would pass without checking anything if the headings or the row
    // layout changed and no message was found.
    EXPECT_GT(listed.size(), 20U);
    for (const std::string& message : listed) {
        bool found = false;
        for (const std::regex& pattern : patterns) {
            found = found || std::regex_match(message, pattern);
        }
        EXPECT_TRUE(found) << "\"" << message << "\" is in no message of the table";
    }
}

}  // namespace
