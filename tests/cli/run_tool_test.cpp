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
    status = run_tool(static_cast<int>(argv.size()), argv.data());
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

}  // namespace
