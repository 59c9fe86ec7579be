#include "cli/run_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the tool on ten arguments and returns what it printed.
std::string run(const std::vector<std::string>& arguments, int& status) {
    std::vector<const char*> argv{"quorvel"};
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    ::testing::internal::CaptureStdout();
    status = run_tool(static_cast<int>(argv.size()), argv.data(), Started::from_a_shell);
    return ::testing::internal::GetCapturedStdout();
}

struct BlankSetting {
    const char* label;
    int position;  // of the argument, 1 to 10
    const char* value;
    const char* refusal;
};

void PrintTo(const BlankSetting& value, std::ostream* out) { *out << value.label; }

class BlankHeaderSettingTest : public ::testing::TestWithParam<BlankSetting> {};

// Every white-space character counts, a line feed among them: the XML
// library keeps no text of white space alone, and BodySlide fails on an
// outfit that lacks one of these texts. The end-to-end cases cannot carry a
// line feed in an argument.
TEST_P(BlankHeaderSettingTest, IsRefusedAfterTheEchoWithoutAQuestion) {
    const BlankSetting& blank = GetParam();
    std::vector<std::string> arguments{"a.osp",   "A",    "b.osp",       "B",   "mesh.nif",
                                       "out.osp", "Data", "meshes\\out", "out", "Merged"};
    arguments[static_cast<std::size_t>(blank.position) - 1] = blank.value;
    int status = 0;
    std::string printed = run(arguments, status);
    EXPECT_EQ(status, 1);
    const std::string refusal = std::string("\n\n") + blank.refusal + " must not be empty\n";
    ASSERT_GE(printed.size(), refusal.size()) << printed;
    EXPECT_EQ(printed.substr(printed.size() - refusal.size()), refusal) << printed;
    EXPECT_EQ(printed.find("Type 'yes'"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    WhiteSpace, BlankHeaderSettingTest,
    ::testing::Values(BlankSetting{"source_file_line_feed", 5, "\n", "source_file"},
                      BlankSetting{"data_folder_crlf", 7, "\r\n", "data_folder"},
                      BlankSetting{"output_path_tab_and_space", 8, "\t ", "output_path"},
                      BlankSetting{"output_name_vertical_tab_form_feed", 9, "\v\f", "output_name"},
                      BlankSetting{"source_file_empty", 5, "", "source_file"},
                      BlankSetting{"data_folder_every_kind", 7, " \t\n\v\f\r", "data_folder"}),
    [](const ::testing::TestParamInfo<BlankSetting>& info) { return info.param.label; });

// The version is the one of CMakeLists.txt, where alone it is written.
TEST(RunToolTest, VersionPrintsTheVersionOfTheBuild) {
    int status = 1;
    EXPECT_EQ(run({"--version"}, status), "quorvel " QUORVEL_EXPECTED_VERSION "\n");
    EXPECT_EQ(status, 0);
}

struct UsageRequest {
    const char* label;
    std::vector<std::string> arguments;
    bool quote_hint;
};

void PrintTo(const UsageRequest& value, std::ostream* out) { *out << value.label; }

class UsageRequestTest : public ::testing::TestWithParam<UsageRequest> {};

// A command line that is no run, no --help, --version or --list of files
// gets the usage text alone, with status 1; the quote line follows wherever
// an argument holds a quote, as many or as few as cmd.exe made of them.
TEST_P(UsageRequestTest, PrintsTheUsageWithStatus1) {
    const UsageRequest& request = GetParam();
    int status = 0;
    const std::string printed = run(request.arguments, status);
    EXPECT_EQ(status, 1);
    const std::string last_usage_line =
        "    display_name  name the outfit shows up in bodyslide as.\n";
    const std::string hint = "An argument holds a \" character";
    const std::size_t end = printed.find(last_usage_line);
    ASSERT_NE(end, std::string::npos) << printed;
    EXPECT_EQ(printed.compare(0, 8, "quorvel "), 0) << printed;
    EXPECT_EQ(printed.substr(end + last_usage_line.size(), hint.size()),
              request.quote_hint ? hint : "")
        << printed;
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, UsageRequestTest,
    ::testing::Values(
        UsageRequest{"version_and_one_more", {"--version", "extra"}, false},
        UsageRequest{"help_and_one_more", {"--help", "extra"}, false},
        UsageRequest{"list_without_files", {"--list"}, false},
        UsageRequest{"list_not_first", {"a.osp", "--list", "b.osp"}, false},
        UsageRequest{"nine_arguments", {"a", "b", "c", "d", "e", "f", "g", "h", "i"}, false},
        UsageRequest{"a_quote_in_osp_1_and_fewer_arguments",
                     {"C:\\Mods\" A", "B", "c.osp", "C", "m.nif", "o.osp", "D", "p", "o"},
                     true},
        UsageRequest{"a_quote_in_the_last_of_more_arguments",
                     {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k\""},
                     true},
        UsageRequest{"a_quote_in_the_only_argument", {"\""}, true}),
    [](const ::testing::TestParamInfo<UsageRequest>& info) { return info.param.label; });

}  // namespace
