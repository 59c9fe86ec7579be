// Helpers shared by the unit tests: scratch folders, whole-file reads and
// writes, and documents made from inline text.
#ifndef QUORVEL_TESTS_SUPPORT_TEST_SUPPORT_H
#define QUORVEL_TESTS_SUPPORT_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

// A fresh, empty folder for one test, removed with everything in it after.
class ScratchFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The path of `name` inside the scratch folder, as a narrow string.
    [[nodiscard]] std::string path_of(const std::string& name) const;

    std::filesystem::path folder;
};

// Paths under `folder` where no file can be written, which the save must
// refuse without creating or changing anything, in this order: in a folder
// that does not exist, a folder itself, through a regular file (made here,
// holding "plain"), and the empty path.
std::vector<std::string> unwritable_paths(const std::filesystem::path& folder);

// The bytes that a text-mode write of `text` puts in a file: each line feed
// becomes a carriage return and a line feed on Windows.
std::string in_text_mode(const std::string& text);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// A project document as the tool makes them, parsed from `xml`; the test
// fails when the text does not parse.
std::unique_ptr<tinyxml2::XMLDocument> parse_project(const std::string& xml);

// The node printed without white space between elements.
std::string print_compact(const tinyxml2::XMLNode& node);

// The warning lines of the merge of `set_1` and `set_2` (merge_outfits, then
// MergedOutfit::warnings).
std::vector<std::string> merge_warnings(const tinyxml2::XMLElement& set_1,
                                        const tinyxml2::XMLElement& set_2);

}  // namespace test_support

#endif  // QUORVEL_TESTS_SUPPORT_TEST_SUPPORT_H
