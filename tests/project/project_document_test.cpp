/*
 * Checks how project files are read, from the bytes up to the two outfits of a merge. load_project
 * takes a path, load_document and load_whole_document an open stream; the reason they give for
 * refusing a file is compared as text, with its line where it has one. find_outfit then picks a
 * set in a loaded document, and load_source_outfits joins both steps for two inputs and says which
 * one failed. The tests with pipes, a device and a sparse file need POSIX calls and are left out
 * on Windows.
 */
#include "project/project_document.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <thread>
#endif

#include "cli/reports.h"
#include "replace/replace_file.h"
#include "support/test_support.h"

namespace {

using namespace std::string_literals;
using test_support::parse_project;
using test_support::write_file;

std::string nested_elements(int depth) {
    std::string xml;
    for (int level = 0; level < depth; ++level) {
        xml += "<e>";
    }
    for (int level = 0; level < depth; ++level) {
        xml += "</e>";
    }
    return xml;
}

class LoadProjectTest : public test_support::ScratchFolderTest {};

// One row: what stands at the path and the words of the refusal. Rows that give three values get
// `instead` from its default and mean a plain file; for the other two kinds the bytes are not
// used.
struct UnreadableFile {
    const char* label;
    std::string bytes;
    // Why it does not load.
    std::string reason;
    // What stands at the path instead of a file of these bytes.
    enum class Instead { nothing_else, no_file, folder } instead = Instead::nothing_else;
};

void PrintTo(const UnreadableFile& value, std::ostream* out) { *out << value.label; }

class LoadProjectRejectsTest : public test_support::ScratchFolderTest,
                               public ::testing::WithParamInterface<UnreadableFile> {};

TEST_P(LoadProjectRejectsTest, SaysWhyTheFileDoesNotLoad) {
    std::string path = path_of("project.osp");
    // Sets the scene before the load. For no_file nothing is made, so the path in the scratch
    // folder leads nowhere.
    switch (GetParam().instead) {
        case UnreadableFile::Instead::nothing_else:
            write_file(path, GetParam().bytes);
            break;
        case UnreadableFile::Instead::no_file:
            break;
        case UnreadableFile::Instead::folder:
            std::filesystem::create_directory(path);
            break;
    }
    // The arguments ask tinyxml2 to resolve entities and to keep white space in text; the other
    // documents constructed in these tests use the same two.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    Reason reason;
    EXPECT_FALSE(load_project(document, path.c_str(), reason));
    EXPECT_EQ(reason_text(reason), GetParam().reason);
}

const char* const no_xml = "the file holds no XML: it is empty, or white space alone";

INSTANTIATE_TEST_SUITE_P(
    BadInput, LoadProjectRejectsTest,
    ::testing::Values(
        UnreadableFile{"empty", "", no_xml},
        UnreadableFile{"spaces_and_line_ends", "  \n\t\r\n  \n", no_xml},
        UnreadableFile{"cut_off_in_a_start_tag", "<SliderSetInfo version=\"1\">\n<SliderSet na",
                       "line 2: an attribute is not well formed, or written twice in one tag"},
        UnreadableFile{
            "missing_end_tags", "<SliderSetInfo version=\"1\"><SliderSet name=\"A\">",
            "line 1: the element that starts here has no end tag, or one of another name"},
        UnreadableFile{
            "end_tag_that_does_not_match",
            "<SliderSetInfo version=\"1\">\r\n    <SliderSet name=\"A\">\r\n"
            "    </Slider>\r\n</SliderSetInfo>\r\n",
            "line 2: the element that starts here has no end tag, or one of another name"},
        UnreadableFile{"attribute_written_twice",
                       "<SliderSetInfo version=\"1\"><SliderSet name=\"A\" name=\"B\"/>"
                       "</SliderSetInfo>",
                       "line 1: an attribute is not well formed, or written twice in one tag"},
        UnreadableFile{"comment_not_closed", "<SliderSetInfo version=\"1\">\n\n<!-- note",
                       "line 3: a comment is not closed"},
        UnreadableFile{"declaration_after_content",
                       "<SliderSetInfo version=\"1\"/><?xml version=\"1.0\"?>",
                       "line 1: a declaration (<?...?>) is not closed, or stands after other "
                       "content"},
        UnreadableFile{"nested_99_deep", nested_elements(99),
                       "line 1: elements are nested too deeply: 99 levels or more"},
        UnreadableFile{"missing", "", error_text(ENOENT), UnreadableFile::Instead::no_file},
        UnreadableFile{"folder", "", error_text(EISDIR), UnreadableFile::Instead::folder}),
    [](const ::testing::TestParamInfo<UnreadableFile>& info) { return info.param.label; });

// 98 levels are one fewer than in the refused row of the table. The second file begins with the
// three bytes of a UTF-8 byte order mark and has a declaration and \r\n line ends, none of which
// may count as a fault.
TEST_F(LoadProjectTest, LoadsNesting98DeepAndWhatRealFilesBeginWith) {
    const std::string valid_files[] = {
        nested_elements(98),
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<SliderSetInfo "
        "version=\"1\">\r\n</SliderSetInfo>\r\n",
    };
    for (const std::string& bytes : valid_files) {
        std::string path = path_of("project.osp");
        write_file(path, bytes);
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        Reason reason;
        EXPECT_TRUE(load_project(document, path.c_str(), reason)) << reason_text(reason);
        EXPECT_NE(document.FirstChildElement(), nullptr);
    }
}

#ifndef _WIN32
const char* const too_large =
    "the file is larger than 1 GiB, more than any project: quorvel reads no more of it";

// Ends the test's process where the test outlives `seconds`: a read that
// does not stop fails it then, rather than at ctest's timeout.
class Deadline {
public:
    // alarm() sends SIGALRM after that many seconds, and its default action ends the process. A
    // process has one such alarm, so a second Deadline alive at the same time would replace the
    // first.
    explicit Deadline(unsigned seconds) { alarm(seconds); }
    ~Deadline() { alarm(0); }
    // A copy would call alarm(0) at its end and so cancel the deadline of the original.
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
};

// What never ends, and gives no size: a device, and a pipe that a thread
// fills for as long as it is read.
enum class EndlessSource { device, pipe };

class EndlessInputTest : public ::testing::TestWithParam<EndlessSource> {};

TEST_P(EndlessInputTest, StopsAtTheBoundWithTheReason) {
    const Deadline deadline(60);
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    Reason reason;
    // The device is loaded by its path and the pipe through load_document, so the bound is checked
    // on both ways in. /dev/zero gives NUL bytes without end, and the reason must still be the
    // size.
    if (GetParam() == EndlessSource::device) {
        EXPECT_FALSE(load_project(document, "/dev/zero", reason));
        EXPECT_EQ(reason_text(reason), too_large);
        return;
    }
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // Once the read end is closed, a write to the pipe raises SIGPIPE, which would end the whole
    // test program. Ignored, it lets write fail with -1, which stops the writer's loop.
    const auto ignored = std::signal(SIGPIPE, SIG_IGN);
    std::thread writer([write_end = ends[1]] {
        const std::string block(1 << 16, ' ');
        // write blocks while the pipe is full, so the thread goes at the reader's pace.
        while (write(write_end, block.data(), block.size()) > 0) {
        }
        close(write_end);
    });
    // The stream takes over ends[0]: closing the stream closes the descriptor too.
    std::FILE* read_end = fdopen(ends[0], "rb");
    ASSERT_NE(read_end, nullptr);
    EXPECT_FALSE(load_document(document, read_end, reason));
    EXPECT_EQ(reason_text(reason), too_large);
    (void)std::fclose(read_end);  // the writer's next write fails
    // Joining before the read end is closed would wait for ever, as the writer would still be
    // blocked on a full pipe.
    writer.join();
    // Restored only after the join: until then a late write could still raise the signal.
    std::signal(SIGPIPE, ignored);
}

INSTANTIATE_TEST_SUITE_P(Sources, EndlessInputTest,
                         ::testing::Values(EndlessSource::device, EndlessSource::pipe),
                         [](const ::testing::TestParamInfo<EndlessSource>& info) {
                             return info.param == EndlessSource::device ? "device" : "pipe";
                         });

// A pipe that ends within the bound is read to its end and parsed, as a
// file of its bytes.
TEST(PipedInputTest, LoadsAProjectGivenThroughAPipe) {
    const Deadline deadline(60);
    const std::string project =
        "<SliderSetInfo version=\"1\"><SliderSet name=\"A\"/></SliderSetInfo>";
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // The 64 bytes fit into the pipe's own buffer, so the write returns although nothing reads
    // yet.
    ASSERT_EQ(write(ends[1], project.data(), project.size()), static_cast<ssize_t>(project.size()));
    // The reader sees the end only when no write end is open; with this one left open the load
    // would wait until the deadline.
    close(ends[1]);
    std::FILE* read_end = fdopen(ends[0], "rb");
    ASSERT_NE(read_end, nullptr);
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    Reason reason;
    EXPECT_TRUE(load_document(document, read_end, reason)) << reason_text(reason);
    (void)std::fclose(read_end);
    Failure failure;
    EXPECT_NE(find_outfit(document, "A", failure), nullptr);
}

// The peak memory of this process so far, in kilobytes.
long peak_kilobytes() {
    // ru_maxrss is a high-water mark: it does not fall when memory is freed, so the difference of
    // two readings is how far the peak rose in between.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A regular file one byte larger than the bound, sparse, so that it costs
// no disk: refused by both loads from its size, with nothing of it read (the
// stream still at its start, and no memory taken for its bytes).
class LargeFileTest : public test_support::ScratchFolderTest {};

TEST_F(LargeFileTest, IsRefusedBeforeAnyOfItIsRead) {
    const Deadline deadline(60);
    const std::string path = path_of("large.osp");
    write_file(path, "<SliderSetInfo version=\"1\">");
    // The file grows by zero bytes, which take no blocks where the file system supports holes. A
    // loader that read on would meet a NUL byte right after the start tag, yet the reason must be
    // the size.
    std::filesystem::resize_file(path, most_project_bytes + 1);
    const long peak_before = peak_kilobytes();
    for (const bool whole : {false, true}) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        Reason reason;
        EXPECT_FALSE(whole ? load_whole_document(document, file, reason)
                           : load_document(document, file, reason));
        EXPECT_EQ(reason_text(reason), too_large) << whole;
        EXPECT_EQ(std::ftell(file), 0) << whole;
        (void)std::fclose(file);
    }
    // 64 * 1024 kilobytes are 64 MiB: room for what the run needs anyway, and far below the 1 GiB
    // that holding the file would take.
    EXPECT_LT(peak_kilobytes() - peak_before, 64 * 1024);
}
#endif

// A file to be written back, with character references in it: whether the
// library's reading of one ends a text or value early, and on which line,
// or the file loads.
struct ReferenceCase {
    const char* label;
    const char* xml;
    int refused_line;  // 0 where the file loads
};

void PrintTo(const ReferenceCase& value, std::ostream* out) { *out << value.label; }

class LoadWholeDocumentTest : public test_support::ScratchFolderTest,
                              public ::testing::WithParamInterface<ReferenceCase> {};

TEST_P(LoadWholeDocumentTest, RefusesAReferenceThatEndsATextOrValueEarly) {
    const std::string path = path_of("merged.osp");
    write_file(path, GetParam().xml);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    Reason reason;
    // Kept in a variable so that the file is closed before a check can end the test.
    const bool loaded = load_whole_document(document, file, reason);
    (void)std::fclose(file);
    // Lines count from 1, which leaves 0 free to mean that the file loads.
    if (GetParam().refused_line == 0) {
        EXPECT_TRUE(loaded) << reason_text(reason);
    } else {
        EXPECT_FALSE(loaded);
        EXPECT_EQ(reason_text(reason),
                  "line " + std::to_string(GetParam().refused_line) +
                      ": a character reference to NUL (&#0;), after which the XML "
                      "library reads nothing of that text or value: the rest of it "
                      "would be lost");
    }
}

INSTANTIATE_TEST_SUITE_P(
    References, LoadWholeDocumentTest,
    ::testing::Values(
        ReferenceCase{"decimal_zero_in_a_text", "<a>\n<b>&#0;rest</b></a>", 2},
        ReferenceCase{"hexadecimal_zero_in_a_value", "<a>\n\n<b c=\"x&#x0000;rest\"/></a>", 3},
        // The library reads the digits back from the ';' to the '#' or 'x'.
        ReferenceCase{"no_digits", "<a>&#;rest</a>", 1},
        ReferenceCase{"no_hexadecimal_digits", "<a b='&#x;rest'/>", 1},
        ReferenceCase{"a_zero_after_a_second_hash", "<a>&#1#0;rest</a>", 1},
        ReferenceCase{"after_other_references", "<a>&amp;#0; &#48; &#x30; &#0;</a>", 1},
        ReferenceCase{"other_characters", "<a b=\"&#48;&#x41;&#X0;\">&#x20;&#10;</a>", 0},
        ReferenceCase{"not_a_number", "<a>&#0a; &#x0g; &#0</a>", 0},
        ReferenceCase{"where_references_are_not_read",
                      "<a><!-- &#0; --><![CDATA[&#0;]]><b>&amp;#0;</b></a>", 0}),
    [](const ::testing::TestParamInfo<ReferenceCase>& info) { return info.param.label; });

// A file with NUL bytes that neither an input nor an output file loads from,
// and why.
struct NulByteCase {
    const char* label;
    // A std::string and not a pointer to characters, whose text would end at the first NUL.
    std::string bytes;
    std::string reason;
};

void PrintTo(const NulByteCase& value, std::ostream* out) { *out << value.label; }

class NulByteTest : public test_support::ScratchFolderTest,
                    public ::testing::WithParamInterface<NulByteCase> {};

TEST_P(NulByteTest, SaysWhereANulByteEndsTheFileAndOtherwiseWhatTheLibrarySays) {
    const std::string path = path_of("project.osp");
    write_file(path, GetParam().bytes);
    // The same bytes go through both ways of loading, each into a document of its own, and the two
    // must give the same words.
    tinyxml2::XMLDocument input(true, tinyxml2::PRESERVE_WHITESPACE);
    Reason input_reason;
    EXPECT_FALSE(load_project(input, path.c_str(), input_reason));
    EXPECT_EQ(reason_text(input_reason), GetParam().reason);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    tinyxml2::XMLDocument output(true, tinyxml2::PRESERVE_WHITESPACE);
    Reason reason;
    EXPECT_FALSE(load_whole_document(output, file, reason));
    (void)std::fclose(file);
    EXPECT_EQ(reason_text(reason), GetParam().reason);
}

// Gives the expected sentence; `where` is its ending and tells whether XML had begun before the
// NUL byte.
std::string nul_at_line(int line, const char* where) {
    return "line " + std::to_string(line) +
           ": a NUL byte, after which the XML library reads nothing: for it the file ends there, " +
           where;
}

// More than one block of the reading, with line ends in each.
std::string spread_over_blocks(const std::string& bytes) {
    return std::string(70000, '\n') + bytes + std::string(140000, '\0');
}

INSTANTIATE_TEST_SUITE_P(
    NulBytes, NulByteTest,
    ::testing::Values(
        NulByteCase{"inside_the_root",
                    "<SliderSetInfo version=\"1\">\n  <SliderSet name=\"A\">\n"
                    "\0    <Shape/>\n  </SliderSet>\n</SliderSetInfo>\n"s,
                    nul_at_line(3, "inside the XML")},
        NulByteCase{"inside_a_tag_after_a_byte_order_mark", "\xEF\xBB\xBF<a\0 b=\"c\"/>"s,
                    nul_at_line(1, "inside the XML")},
        NulByteCase{"inside_the_root_after_many_blocks", spread_over_blocks("<a>\n\0</a>"s),
                    nul_at_line(70002, "inside the XML")},
        NulByteCase{"alone", std::string(200000, '\0'), nul_at_line(1, "before any XML")},
        NulByteCase{"after_white_space", " \r\n\t\n\0<a/>"s, nul_at_line(3, "before any XML")},
        NulByteCase{"after_a_byte_order_mark", "\xEF\xBB\xBF\0<a/>"s,
                    nul_at_line(1, "before any XML")},
        NulByteCase{"after_the_white_space_of_many_blocks", spread_over_blocks(""),
                    nul_at_line(70001, "before any XML")},
        // What the library reads fails where it fails without the NUL bytes:
        // an error before them, text that is no XML.
        NulByteCase{"after_an_error", "<a b=\"1\" b=\"2\">\n\0</a>"s,
                    "line 1: an attribute is not well formed, or written twice in one tag"},
        NulByteCase{"after_text_that_is_no_xml", "Gamebryo File Format\n\x07\0<Shape>\0"s,
                    "line 1: text that no markup follows, or text that is not well formed"}),
    [](const ::testing::TestParamInfo<NulByteCase>& info) { return info.param.label; });

// find_outfit on one document: which set it yields, or why not.
struct Lookup {
    const char* label;
    const char* xml;
    const char* outfit_name;
    // The `id` of the set found, or null when the lookup fails.
    const char* found_id;
    Failure::Kind failure = Failure::Kind::none;
    const char* version = "";  // the version found, for an unsupported one
};

void PrintTo(const Lookup& value, std::ostream* out) { *out << value.label; }

class FindOutfitTest : public ::testing::TestWithParam<Lookup> {};

TEST_P(FindOutfitTest, YieldsTheFirstMatchingSetOrSaysWhyNot) {
    const Lookup& lookup = GetParam();
    auto document = parse_project(lookup.xml);
    Failure failure;
    const tinyxml2::XMLElement* found = find_outfit(*document, lookup.outfit_name, failure);
    if (lookup.found_id == nullptr) {
        EXPECT_EQ(found, nullptr);
    } else {
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->Name(), "SliderSet");
        EXPECT_STREQ(found->Attribute("id"), lookup.found_id);
    }
    // Checked for a found set as well: there the kind must be none and the version empty.
    EXPECT_EQ(failure.kind, lookup.failure);
    EXPECT_EQ(failure.version, lookup.version);
}

using Kind = Failure::Kind;
const Kind not_found = Kind::outfit_not_found;

// The root is the first top-level element named exactly SliderSetInfo: another element before it
// is passed over, and a different letter case does not count. The search does not go on to a
// second root, even where the first holds no sets.
INSTANTIATE_TEST_SUITE_P(
    Roots, FindOutfitTest,
    ::testing::Values(
        Lookup{"other_top_level_element", "<SliderSets><SliderSet name=\"Outfit\"/></SliderSets>",
               "Outfit", nullptr, Kind::no_root},
        Lookup{"root_in_other_letter_case",
               "<slidersetinfo version=\"1\"><SliderSet name=\"Outfit\"/></slidersetinfo>",
               "Outfit", nullptr, Kind::no_root},
        Lookup{"root_after_declaration_comment_and_element",
               "<?xml version=\"1.0\"?><!-- c --><Other/><SliderSetInfo version=\"1\">"
               "<SliderSet name=\"Outfit\" id=\"a\"/></SliderSetInfo>",
               "Outfit", "a"},
        Lookup{"only_the_first_root_is_searched",
               "<SliderSetInfo version=\"1\"/><SliderSetInfo version=\"1\">"
               "<SliderSet name=\"Outfit\"/></SliderSetInfo>",
               "Outfit", nullptr, not_found}),
    [](const ::testing::TestParamInfo<Lookup>& info) { return info.param.label; });

// The version is compared as text after references are resolved: the reference to character
// hexadecimal 31 gives 1 and passes, while 1.0, 01 and a 1 between spaces are refused although the
// number is the same. An empty attribute is an unsupported version, not an absent one. The version
// is checked before the sets, and failure.version holds the decoded characters, a line end and the
// escape character included.
INSTANTIATE_TEST_SUITE_P(
    Versions, FindOutfitTest,
    ::testing::Values(
        Lookup{"absent", "<SliderSetInfo><SliderSet name=\"Outfit\"/></SliderSetInfo>", "Outfit",
               nullptr, Kind::no_version},
        Lookup{"one_point_zero", "<SliderSetInfo version=\"1.0\"/>", "Outfit", nullptr,
               Kind::unsupported_version, "1.0"},
        Lookup{"leading_zero", "<SliderSetInfo version=\"01\"/>", "Outfit", nullptr,
               Kind::unsupported_version, "01"},
        Lookup{"two", "<SliderSetInfo version=\"2\"/>", "Outfit", nullptr,
               Kind::unsupported_version, "2"},
        Lookup{"space_around", "<SliderSetInfo version=\" 1 \"/>", "Outfit", nullptr,
               Kind::unsupported_version, " 1 "},
        Lookup{"empty", "<SliderSetInfo version=\"\"/>", "Outfit", nullptr,
               Kind::unsupported_version, ""},
        Lookup{"unsupported_even_where_the_outfit_exists",
               "<SliderSetInfo version=\"2\"><SliderSet name=\"Outfit\"/></SliderSetInfo>",
               "Outfit", nullptr, Kind::unsupported_version, "2"},
        Lookup{"control_bytes_in_it_are_escaped", "<SliderSetInfo version=\"1&#10;&#x1b;[2J\"/>",
               "Outfit", nullptr, Kind::unsupported_version, "1\n\x1b[2J"},
        Lookup{"character_reference_to_one",
               "<SliderSetInfo version=\"&#x31;\"><SliderSet name=\"Outfit\" id=\"a\"/>"
               "</SliderSetInfo>",
               "Outfit", "a"}),
    [](const ::testing::TestParamInfo<Lookup>& info) { return info.param.label; });

// Names are compared exactly, and only among the direct children of the root. Of two sets with one
// name the first is taken, whereas list_outfits marks the last as shown. A set without a name
// attribute differs from one whose name is empty: a search for the empty name finds the second and
// passes over the first.
INSTANTIATE_TEST_SUITE_P(
    Sets, FindOutfitTest,
    ::testing::Values(
        Lookup{"no_sets", "<SliderSetInfo version=\"1\"/>", "Outfit", nullptr, not_found},
        Lookup{"other_letter_case",
               "<SliderSetInfo version=\"1\"><SliderSet name=\"outfit\"/></SliderSetInfo>",
               "Outfit", nullptr, not_found},
        Lookup{"surrounding_spaces",
               "<SliderSetInfo version=\"1\"><SliderSet name=\" Outfit \"/></SliderSetInfo>",
               "Outfit", nullptr, not_found},
        Lookup{"first_of_two_of_one_name",
               "<SliderSetInfo version=\"1\"><SliderSet name=\"Outfit\" id=\"a\"/>"
               "<SliderSet name=\"Outfit\" id=\"b\"/></SliderSetInfo>",
               "Outfit", "a"},
        Lookup{"after_comments_other_elements_and_other_sets",
               "<SliderSetInfo version=\"1\"><!-- c --><Group/><SliderSet name=\"Other\"/>"
               "<!-- d --><Note>text</Note><SliderSet name=\"Outfit\" id=\"b\"/></SliderSetInfo>",
               "Outfit", "b"},
        Lookup{"not_below_another_child_of_the_root",
               "<SliderSetInfo version=\"1\"><Group><SliderSet name=\"Outfit\"/></Group>"
               "</SliderSetInfo>",
               "Outfit", nullptr, not_found},
        Lookup{"set_without_name_is_passed_over",
               "<SliderSetInfo version=\"1\"><SliderSet id=\"a\"/>"
               "<SliderSet name=\"Outfit\" id=\"b\"/></SliderSetInfo>",
               "Outfit", "b"},
        Lookup{"set_without_name_does_not_match_the_empty_name",
               "<SliderSetInfo version=\"1\"><SliderSet id=\"a\"/></SliderSetInfo>", "", nullptr,
               not_found},
        Lookup{"empty_name_matches_empty_name",
               "<SliderSetInfo version=\"1\"><SliderSet name=\"x\"/><SliderSet name=\"\" id=\"b\"/>"
               "</SliderSetInfo>",
               "", "b"},
        Lookup{"reference_in_the_name_is_resolved",
               "<SliderSetInfo version=\"1\"><SliderSet name=\"A &amp; B&#x27;s\" id=\"a\"/>"
               "</SliderSetInfo>",
               "A & B's", "a"},
        Lookup{"name_of_a_differently_named_element_is_not_read",
               "<SliderSetInfo version=\"1\"><SliderSet name=\"x\"/><Slider name=\"Outfit\"/>"
               "</SliderSetInfo>",
               "Outfit", nullptr, not_found}),
    [](const ::testing::TestParamInfo<Lookup>& info) { return info.param.label; });

class LoadSourceOutfitsTest : public test_support::ScratchFolderTest {};

// The merge reads set 2 while it writes copies of set 1: the two must be
// separate documents even where they come from one file.
TEST_F(LoadSourceOutfitsTest, OneFileForBothInputsGivesEqualSetsOfTwoDocuments) {
    const std::string path = path_of("project.osp");
    write_file(path,
               "<SliderSetInfo version=\"1\"><SliderSet name=\"Other\"/>"
               "<SliderSet name=\"Outfit\"><Shape>S</Shape></SliderSet></SliderSetInfo>");
    // By position: the two paths with their outfit names are followed by six values that describe
    // the output and are not needed to load the inputs.
    const RunSettings settings{path.c_str(), "Outfit", path.c_str(), "Outfit", "",
                               "",           "",       "",           "",       ""};
    SourceOutfits outfits;
    Failure failure;
    ASSERT_TRUE(load_source_outfits(outfits, settings, failure));
    EXPECT_EQ(failure.kind, Failure::Kind::none);
    // The sets are pointers into the documents held by `outfits`, so they are valid only as long
    // as it is. Comparing addresses shows that each set belongs to its own document, though the
    // file was the same.
    EXPECT_EQ(outfits.set_1->GetDocument(), &outfits.project_1);
    EXPECT_EQ(outfits.set_2->GetDocument(), &outfits.project_2);
    EXPECT_STREQ(outfits.set_1->Attribute("name"), "Outfit");
    EXPECT_EQ(test_support::print_compact(*outfits.set_1),
              test_support::print_compact(*outfits.set_2));
}

// Two inputs, each a file of these bytes (null: none), and the first
// failure: both files are loaded before either is examined.
struct InputPair {
    const char* label;
    const char* osp_1;
    const char* osp_2;
    Failure::Kind failure;
    int input_number;
};

void PrintTo(const InputPair& value, std::ostream* out) { *out << value.label; }

class LoadSourceOutfitsFailureTest : public test_support::ScratchFolderTest,
                                     public ::testing::WithParamInterface<InputPair> {};

TEST_P(LoadSourceOutfitsFailureTest, SaysWhichInputFailedFirstAndHow) {
    const InputPair& pair = GetParam();
    const std::string path_1 = path_of("1.osp");
    const std::string path_2 = path_of("2.osp");
    // Null leaves the path without a file, which gives the ENOENT checked below.
    if (pair.osp_1 != nullptr) {
        write_file(path_1, pair.osp_1);
    }
    if (pair.osp_2 != nullptr) {
        write_file(path_2, pair.osp_2);
    }
    const RunSettings settings{path_1.c_str(), "A", path_2.c_str(), "B", "", "", "", "", "", ""};
    SourceOutfits outfits;
    Failure failure;
    EXPECT_FALSE(load_source_outfits(outfits, settings, failure));
    EXPECT_EQ(failure.kind, pair.failure);
    EXPECT_EQ(failure.file, pair.input_number == 1 ? ProjectFile::osp_1 : ProjectFile::osp_2);
    // The unreadable rows are all caused by an absent file; a row with another cause would need a
    // reason of its own.
    if (pair.failure == Failure::Kind::unreadable) {
        EXPECT_EQ(reason_text(failure.reason), error_text(ENOENT));
    }
}

const char* const project_a =
    "<SliderSetInfo version=\"1\"><SliderSet name=\"A\"/></SliderSetInfo>";
const char* const project_b =
    "<SliderSetInfo version=\"1\"><SliderSet name=\"B\"/></SliderSetInfo>";

// The third row fixes the order of the work: the first file has no usable root, yet the failure is
// the second file's, since both are loaded before a root is looked at. In the two rows on outfits
// both files are the same, so one of the two names is in neither; the failure names the input that
// asks for it, although the other outfit is there.
INSTANTIATE_TEST_SUITE_P(
    Inputs, LoadSourceOutfitsFailureTest,
    ::testing::Values(InputPair{"first_missing", nullptr, project_b, Failure::Kind::unreadable, 1},
                      InputPair{"both_missing", nullptr, nullptr, Failure::Kind::unreadable, 1},
                      InputPair{"second_missing_after_a_first_without_root", "<Other/>", nullptr,
                                Failure::Kind::unreadable, 2},
                      InputPair{"first_without_root", "<Other/>", project_b, Failure::Kind::no_root,
                                1},
                      InputPair{"second_of_no_version", project_a, "<SliderSetInfo/>",
                                Failure::Kind::no_version, 2},
                      InputPair{"outfit_1_in_the_second_file_alone", project_b, project_b,
                                Failure::Kind::outfit_not_found, 1},
                      InputPair{"outfit_2_in_the_first_file_alone", project_a, project_a,
                                Failure::Kind::outfit_not_found, 2}),
    [](const ::testing::TestParamInfo<InputPair>& info) { return info.param.label; });

#ifndef _WIN32
// osp_1 that cannot be opened ends the load before anything of osp_2 is
// touched: here a pipe that no one writes, whose open would wait for ever.
TEST_F(LoadSourceOutfitsTest, AFirstFileThatCannotBeOpenedLeavesTheSecondUnopened) {
    // Opening a pipe to read waits until someone opens it to write. A load that got as far as the
    // second file would hang there and be ended after 20 seconds.
    const Deadline deadline(20);
    const std::string path_2 = path_of("2.osp");
    ASSERT_EQ(mkfifo(path_2.c_str(), 0600), 0);
    const std::string path_1 = path_of("missing.osp");
    const RunSettings settings{path_1.c_str(), "A", path_2.c_str(), "B", "", "", "", "", "", ""};
    SourceOutfits outfits;
    Failure failure;
    EXPECT_FALSE(load_source_outfits(outfits, settings, failure));
    EXPECT_EQ(failure.kind, Failure::Kind::unreadable);
    EXPECT_EQ(failure.file, ProjectFile::osp_1);
    EXPECT_EQ(reason_text(failure.reason), error_text(ENOENT));
}
#endif

}  // namespace
