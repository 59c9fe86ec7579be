#include "test_support.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <random>

#include "cli/reports.h"
#include "project/merge.h"

namespace test_support {

void ScratchFolderTest::SetUp() {
    // Parameterised tests are named "Suite/Case/0": keep the name a single
    // path component.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
            c = '_';
        }
    }
    std::random_device entropy;
    folder = std::filesystem::temp_directory_path() /
             ("quorvel-test-" + name + "-" + std::to_string(entropy()));
    std::filesystem::create_directories(folder);
}

void ScratchFolderTest::TearDown() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::string ScratchFolderTest::path_of(const std::string& name) const {
    return (folder / name).string();
}

std::vector<std::string> unwritable_paths(const std::filesystem::path& folder) {
    std::filesystem::create_directory(folder / "folder");
    write_file(folder / "plain.txt", "plain");
    return {(folder / "missing" / "merged.osp").string(), (folder / "folder").string(),
            (folder / "plain.txt" / "merged.osp").string(), std::string()};
}

std::string in_text_mode(const std::string& text) {
#ifdef _WIN32
    std::string written;
    for (char c : text) {
        if (c == '\n') {
            written += '\r';
        }
        written += c;
    }
    return written;
#else
    return text;
#endif
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    out.close();
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::unique_ptr<tinyxml2::XMLDocument> parse_project(const std::string& xml) {
    auto document = std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
    EXPECT_EQ(document->Parse(xml.c_str(), xml.size()), tinyxml2::XML_SUCCESS)
        << document->ErrorStr();
    return document;
}

std::string print_compact(const tinyxml2::XMLNode& node) {
    tinyxml2::XMLPrinter printer(nullptr, true);
    node.Accept(&printer);
    return printer.CStr();
}

std::vector<std::string> merge_warnings(const tinyxml2::XMLElement& set_1,
                                        const tinyxml2::XMLElement& set_2) {
    return warning_lines(merge_warnings(merge_outfits(set_1, set_2)));
}

}  // namespace test_support
