#include "cli/console_window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "support/test_support.h"

namespace {

// The console that the fake calls report, and what the wait found.
struct FakeConsole {
    unsigned long processes = 0;
    bool input_is_console = false;
    std::string output_path;
    int waits = 0;
    // The output file's bytes when the wait began: what the window shows
    // while it waits.
    std::string shown_during_the_wait;
};

FakeConsole fake;

unsigned long fake_process_count() { return fake.processes; }

bool fake_input_is_console() { return fake.input_is_console; }

void fake_wait_for_enter() {
    ++fake.waits;
    fake.shown_during_the_wait = test_support::read_file(fake.output_path);
}

const ConsoleCalls fake_calls{fake_process_count, fake_input_is_console, fake_wait_for_enter};

struct ConsoleCase {
    const char* label;
    unsigned long processes;
    bool input_is_console;
    bool waits;
};

void PrintTo(const ConsoleCase& value, std::ostream* out) { *out << value.label; }

class HoldWindowTest : public test_support::ScratchFolderTest,
                       public ::testing::WithParamInterface<ConsoleCase> {};

TEST_P(HoldWindowTest, WaitsForEnterOnlyAloneOnAConsoleThatIsItsInput) {
    const ConsoleCase& console = GetParam();
    fake = FakeConsole{console.processes, console.input_is_console, path_of("shown"), 0, ""};
    std::FILE* output = std::fopen(fake.output_path.c_str(), "w");
    ASSERT_NE(output, nullptr);
    // Fully buffered, as standard output into a file is: the line reaches
    // the file before the wait only if it is flushed.
    static char buffer[1 << 16];
    ASSERT_EQ(std::setvbuf(output, buffer, _IOFBF, sizeof buffer), 0);

    const bool waited = hold_window_until_enter(how_started(fake_calls), fake_calls, output);
    ASSERT_EQ(std::fclose(output), 0);

    const std::string line =
        console.waits ? test_support::in_text_mode("Press Enter to close this window.\n") : "";
    EXPECT_EQ(waited, console.waits);
    EXPECT_EQ(fake.waits, console.waits ? 1 : 0);
    EXPECT_EQ(test_support::read_file(fake.output_path), line);
    EXPECT_EQ(fake.shown_during_the_wait, line);
}

INSTANTIATE_TEST_SUITE_P(Consoles, HoldWindowTest,
                         ::testing::Values(
                             // A double click in Explorer, or a file dropped on the program.
                             ConsoleCase{"alone_on_its_own_console", 1, true, true},
                             ConsoleCase{"in_the_console_of_cmd_or_powershell", 2, true, false},
                             ConsoleCase{"in_a_batch_file_started_from_explorer", 3, true, false},
                             // Alone on its console, but answered through a pipe or from a file.
                             ConsoleCase{"alone_with_input_from_a_pipe", 1, false, false},
                             ConsoleCase{"without_a_console", 0, false, false}),
                         [](const ::testing::TestParamInfo<ConsoleCase>& info) {
                             return info.param.label;
                         });

}  // namespace
