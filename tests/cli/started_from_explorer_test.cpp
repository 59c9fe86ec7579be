// The run as main() makes it on each console: how_started() decides from the
// console's calls, and run_tool() takes the decision.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cli/console_window.h"
#include "cli/run_tool.h"
#include "support/test_support.h"

namespace {

// The wait for Enter is main()'s, after the run: a run that waits itself
// would wait twice.
void no_wait_in_the_run() { ADD_FAILURE() << "run_tool waited for Enter"; }

// A double click in Explorer, or files dropped on the program.
const ConsoleCalls explorer{[]() -> unsigned long { return 1; }, []() { return true; },
                            no_wait_in_the_run};
// The console of cmd.exe, PowerShell or a .bat file.
const ConsoleCalls command_prompt{[]() -> unsigned long { return 2; }, []() { return true; },
                                  no_wait_in_the_run};
// Alone on a console of its own, with standard input from a pipe.
const ConsoleCalls input_from_a_pipe{[]() -> unsigned long { return 1; }, []() { return false; },
                                     no_wait_in_the_run};

// Explorer starts the program by its whole path.
const char* const program = "C:\\Tools\\quorvel\\quorvel.exe";

const char* const last_usage_line = "    display_name  name the outfit shows up in bodyslide as.\n";

class StartedFromExplorerTest : public test_support::ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        const std::string header = "<SliderSetInfo version=\"1\">";
        write("Armor.osp", header +
                               "<SliderSet name=\"Ranger Armor\"><Shape>Body</Shape></SliderSet>"
                               "<SliderSet name=\"Ranger Boots\"/></SliderSetInfo>");
        write("Cloak.OSP", header + "<SliderSet name=\"Ranger Cloak\"/></SliderSetInfo>");
        write("Hood.xml", header + "<SliderSet name=\"Hood\"/></SliderSetInfo>");
        write("Twice.osp", header +
                               "<SliderSet name=\"Cape\"/><SliderSet/><SliderSet name=\"Cape\"/>"
                               "<SliderSet name=\"Scarf\"/></SliderSetInfo>");
        write("Empty.osp", header + "</SliderSetInfo>");
        write("Broken.osp", header + "<SliderSet name=\"Cut off\">");
        write("mesh.nif", "not a project");
        std::filesystem::create_directory(folder / "Folder.osp");
    }

    void write(const std::string& name, const std::string& bytes) {
        test_support::write_file(folder / name, bytes);
    }

    // The paths of `names` in the scratch folder, as Explorer gives them.
    [[nodiscard]] std::vector<std::string> paths_of(const std::vector<std::string>& names) const {
        std::vector<std::string> paths;
        paths.reserve(names.size());
        for (const std::string& name : names) {
            paths.push_back(path_of(name));
        }
        return paths;
    }

    // Runs the tool on `arguments` as started on `console`; returns what it
    // printed.
    static std::string run_on(const ConsoleCalls& console,
                              const std::vector<std::string>& arguments, int& status) {
        std::vector<const char*> argv{program};
        for (const std::string& argument : arguments) {
            argv.push_back(argument.c_str());
        }
        ::testing::internal::CaptureStdout();
        status = run_tool(static_cast<int>(argv.size()), argv.data(), how_started(console));
        return ::testing::internal::GetCapturedStdout();
    }
};

// The lines after the usage text: how to give the ten arguments from
// Windows, and where the README is.
TEST_F(StartedFromExplorerTest, WithoutArgumentsTheUsageIsFollowedByTheWaysToGiveThem) {
    int shell_status = 0;
    const std::string usage = run_on(command_prompt, {}, shell_status);
    int status = 0;
    const std::string printed = run_on(explorer, {}, status);

    ASSERT_GE(usage.size(), std::string(last_usage_line).size());
    EXPECT_EQ(usage.substr(usage.size() - std::string(last_usage_line).size()), last_usage_line);
    EXPECT_EQ(printed,
              usage +
                  "\n"
                  "quorvel.exe takes its ten arguments on a command line, in one of two ways:\n"
                  "  - in a command prompt: in Explorer, in the folder of quorvel.exe, click the\n"
                  "    address bar, type cmd and press Enter; there, type quorvel.exe, the ten\n"
                  "    arguments, and Enter;\n"
                  "  - in a .bat file: copy merge-example.bat, beside quorvel.exe, open the copy\n"
                  "    in Notepad, put your ten arguments in place of the example's, save it and\n"
                  "    double-click it.\n"
                  "Drop .osp files on quorvel.exe to see their outfits and the command line that\n"
                  "merges them. README.md, beside quorvel.exe in its zip, shows every step.\n");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(shell_status, 1);
}

struct DroppedFiles {
    const char* label;
    std::vector<std::string> files;
    // The outfits that the command line names, by file and name; empty
    // where it is not printed.
    std::vector<std::pair<std::string, std::string>> merged;
    int status;
};

void PrintTo(const DroppedFiles& value, std::ostream* out) { *out << value.label; }

class DroppedFilesTest : public StartedFromExplorerTest,
                         public ::testing::WithParamInterface<DroppedFiles> {};

// Whatever their number, the files are listed as --list lists them, with its
// status; the command line that follows names the first two outfits that
// the listed files hold, each name once, or leaves the second to fill in.
TEST_P(DroppedFilesTest, AreListedAndFollowedByTheCommandLineThatMergesTheFirstTwoOutfits) {
    const DroppedFiles& dropped = GetParam();
    const std::vector<std::string> paths = paths_of(dropped.files);
    std::vector<std::string> list_command{"--list"};
    list_command.insert(list_command.end(), paths.begin(), paths.end());
    int list_status = 0;
    const std::string listed = run_on(command_prompt, list_command, list_status);
    int status = 0;
    const std::string printed = run_on(explorer, paths, status);

    std::string expected = listed;
    const auto& merged = dropped.merged;
    if (!merged.empty()) {
        const bool both = merged.size() == 2;
        expected += std::string("\nTo merge ") +
                    (both ? "the first two outfits listed" : "the outfit listed with another") +
                    ", run this line in a command prompt or\n"
                    "a copy of merge-example.bat, with your own values in place of " +
                    (both ? "source_file" : "osp_2") +
                    " and\n"
                    "the names after it, as the usage text says (double-click quorvel.exe for "
                    "it):\n"
                    "  \"" +
                    program + "\" \"" + path_of(merged[0].first) + "\" \"" + merged[0].second +
                    "\" " +
                    (both ? "\"" + path_of(merged[1].first) + "\" \"" + merged[1].second + "\""
                          : std::string("osp_2 outfit_2")) +
                    " source_file output_file data_folder output_path output_name display_name\n";
    }
    EXPECT_EQ(printed, expected);
    EXPECT_EQ(status, dropped.status);
    EXPECT_EQ(list_status, dropped.status);
    EXPECT_EQ(printed.find("Usage:"), std::string::npos) << printed;
}

INSTANTIATE_TEST_SUITE_P(
    Files, DroppedFilesTest,
    ::testing::Values(DroppedFiles{"one_file_of_two_outfits",
                                   {"Armor.osp"},
                                   {{"Armor.osp", "Ranger Armor"}, {"Armor.osp", "Ranger Boots"}},
                                   0},
                      DroppedFiles{"three_files_the_first_without_outfits",
                                   {"Empty.osp", "Cloak.OSP", "Hood.xml"},
                                   {{"Cloak.OSP", "Ranger Cloak"}, {"Hood.xml", "Hood"}},
                                   0},
                      DroppedFiles{"a_name_twice_and_a_set_without_a_name",
                                   {"Twice.osp", "Armor.osp"},
                                   {{"Twice.osp", "Cape"}, {"Twice.osp", "Scarf"}},
                                   0},
                      DroppedFiles{"one_file_that_does_not_load", {"Broken.osp"}, {}, 1},
                      DroppedFiles{"a_file_that_does_not_load_before_one_of_one_outfit",
                                   {"Broken.osp", "Cloak.OSP"},
                                   {{"Cloak.OSP", "Ranger Cloak"}},
                                   1}),
    [](const ::testing::TestParamInfo<DroppedFiles>& info) { return info.param.label; });

struct UsageAsBefore {
    const char* label;
    const ConsoleCalls* console;
    std::vector<std::string> files;
};

void PrintTo(const UsageAsBefore& value, std::ostream* out) { *out << value.label; }

class UsageAsBeforeTest : public StartedFromExplorerTest,
                          public ::testing::WithParamInterface<UsageAsBefore> {};

// Anything but project files that exist gets the usage text alone, as it
// does from a command prompt; there, and with input from a pipe, files
// alone are no merge either.
TEST_P(UsageAsBeforeTest, PrintsTheUsageAloneWithStatus1) {
    const UsageAsBefore& run = GetParam();
    int status = 0;
    const std::string printed = run_on(*run.console, paths_of(run.files), status);

    const std::string banner =
        "quorvel - merges two BodySlide outfits into one slider-set project\n";
    ASSERT_GE(printed.size(), banner.size() + std::string(last_usage_line).size()) << printed;
    EXPECT_EQ(printed.substr(0, banner.size()), banner);
    EXPECT_EQ(printed.substr(printed.size() - std::string(last_usage_line).size()),
              last_usage_line);
    EXPECT_EQ(status, 1);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, UsageAsBeforeTest,
    ::testing::Values(
        UsageAsBefore{"explorer_a_mesh", &explorer, {"mesh.nif"}},
        UsageAsBefore{"explorer_a_project_and_a_mesh", &explorer, {"Armor.osp", "mesh.nif"}},
        UsageAsBefore{"explorer_a_folder_named_like_a_project", &explorer, {"Folder.osp"}},
        UsageAsBefore{"explorer_a_project_that_does_not_exist", &explorer, {"Missing.osp"}},
        UsageAsBefore{"command_prompt_without_arguments", &command_prompt, {}},
        UsageAsBefore{"command_prompt_a_project", &command_prompt, {"Armor.osp"}},
        UsageAsBefore{"command_prompt_three_projects",
                      &command_prompt,
                      {"Empty.osp", "Cloak.OSP", "Hood.xml"}},
        UsageAsBefore{"pipe_a_project", &input_from_a_pipe, {"Armor.osp"}},
        UsageAsBefore{"pipe_without_arguments", &input_from_a_pipe, {}}),
    [](const ::testing::TestParamInfo<UsageAsBefore>& info) { return info.param.label; });

}  // namespace
