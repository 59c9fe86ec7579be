#include "project/save_document.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "cli/reports.h"
#include "project/failure.h"
#include "project/output_project.h"
#include "project/run_settings.h"
#include "replace/replace_file.h"
#include "support/test_support.h"

namespace {

using test_support::in_text_mode;
using test_support::parse_project;
using test_support::print_compact;
using test_support::read_file;
using test_support::write_file;

class SaveDocumentTest : public test_support::ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        target = path_of("merged.osp");
    }

    std::string target;
};

// Exposes the printer's printf-style entry point, which the library's own
// printing does not call.
class FormattingPrinter : public BufferedFilePrinter {
public:
    using BufferedFilePrinter::BufferedFilePrinter;
    using BufferedFilePrinter::Print;
};

TEST_F(SaveDocumentTest, PrinterFormatsTextOfAnyLengthWhole) {
    std::string long_text(1000, 'x');
    long_text.back() = 'E';
    {
        ReplacementFile file(target.c_str());
        std::FILE* stream = file.create();
        ASSERT_NE(stream, nullptr);
        {
            FormattingPrinter printer(stream);
            printer.Print("<%s %d/>", long_text.c_str(), 42);
            EXPECT_TRUE(printer.flush());
        }
        ASSERT_TRUE(file.commit());
    }
    EXPECT_EQ(read_file(target), "<" + long_text + " 42/>");
}

#ifndef _WIN32
// A wide character that has no form in the C locale's multibyte characters:
// vsnprintf fails, and the printing with it, rather than leave it out.
TEST_F(SaveDocumentTest, PrinterFailsWhereATextCannotBeFormatted) {
    ReplacementFile file(target.c_str());
    std::FILE* stream = file.create();
    ASSERT_NE(stream, nullptr);
    FormattingPrinter printer(stream);
    printer.Print("<%ls/>", L"\xDC80");
    EXPECT_FALSE(printer.flush());
    EXPECT_EQ(printer.error(), EILSEQ);
}
#endif

// A document of every kind of node, as the library prints it: the printer
// writes what SaveFile writes, byte for byte, where no carriage return and no
// text of white space alone calls for a reference.
struct SaveFileCase {
    const char* label;
    std::string xml;
    bool process_entities = true;
};

void PrintTo(const SaveFileCase& value, std::ostream* out) { *out << value.label; }

class SaveFileBytesTest : public SaveDocumentTest,
                          public ::testing::WithParamInterface<SaveFileCase> {};

TEST_P(SaveFileBytesTest, SavedDocumentHoldsTheBytesOfSaveFile) {
    tinyxml2::XMLDocument document(GetParam().process_entities, tinyxml2::PRESERVE_WHITESPACE);
    ASSERT_EQ(document.Parse(GetParam().xml.data(), GetParam().xml.size()), tinyxml2::XML_SUCCESS);
    std::string reference = path_of("reference.osp");
    ASSERT_EQ(document.SaveFile(reference.c_str()), tinyxml2::XML_SUCCESS);
    ReplacementFile file(target.c_str());
    std::string reason;
    ASSERT_TRUE(save_document(document, file, reason)) << reason;
    EXPECT_EQ(read_file(target), read_file(reference));
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, SaveFileBytesTest,
    ::testing::Values(
        SaveFileCase{"a_project",
                     "<?xml version=\"1.0\"?><SliderSetInfo version=\"1\"><!-- c --><SliderSet "
                     "name=\"a &amp; b\"><Shape target=\"x\">text  with  spaces &lt;&gt;</Shape>"
                     "<![CDATA[raw <x>]]><Slider name=\"S\" invert=\"false\"><Data/></Slider>"
                     "<Empty/></SliderSet></SliderSetInfo>"},
        SaveFileCase{"a_byte_order_mark_and_nodes_around_the_root",
                     "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!DOCTYPE x>\n<!-- before -->\n<r/>\n"
                     "<!-- after -->\n<!after>"},
        SaveFileCase{"every_escaped_character",
                     "<r a=\"&quot;&amp;&apos;&lt;&gt; \xC3\xA9 @\">&quot;&amp;&apos;&lt;&gt; "
                     "'\"</r>"},
        SaveFileCase{"elements_within_a_text",
                     "<r><a>x<b><c/>y<d>z</d></b><e/></a><f><g/></f>tail<h/></r>"},
        SaveFileCase{"nesting_and_empty_elements",
                     "<r><a><b><c><d/></c></b></a><e></e><f x=\"\"/></r>"},
        SaveFileCase{"references_kept_as_they_stand", "<r a=\"&amp;&#38;\">&lt;&amp;</r>", false}),
    [](const ::testing::TestParamInfo<SaveFileCase>& info) { return info.param.label; });

// A document with carriage returns, that the library reads only from a
// character reference, and the file that its save must give.
struct CarriageReturnCase {
    const char* label;
    std::string xml;
    std::string saved;
};

void PrintTo(const CarriageReturnCase& value, std::ostream* out) { *out << value.label; }

class SaveCarriageReturnTest : public SaveDocumentTest,
                               public ::testing::WithParamInterface<CarriageReturnCase> {};

TEST_P(SaveCarriageReturnTest, WritesEachAsAReferenceThatReadsBackAsIt) {
    auto document = parse_project(GetParam().xml);
    ReplacementFile file(target.c_str());
    std::string reason;
    ASSERT_TRUE(save_document(*document, file, reason)) << reason;
    const std::string saved = read_file(target);
    EXPECT_EQ(saved, in_text_mode(GetParam().saved));
    EXPECT_EQ(print_compact(*parse_project(saved)), print_compact(*document));
}

const std::string long_text(100000, 'x');

INSTANTIATE_TEST_SUITE_P(
    CarriageReturns, SaveCarriageReturnTest,
    ::testing::Values(
        CarriageReturnCase{"in_a_text", "<a>x&#13;y</a>", "<a>x&#13;y</a>\n"},
        CarriageReturnCase{"in_an_attribute_value", "<a b=\"x&#13;y\"/>", "<a b=\"x&#13;y\"/>\n"},
        CarriageReturnCase{"hexadecimal_and_alone", "<a b=\"&#xD;\">&#xd;</a>",
                           "<a b=\"&#13;\">&#13;</a>\n"},
        CarriageReturnCase{
            "before_line_feeds_and_among_escapes",
            "<a b=\"&quot;&#13;&#10;&amp;\" c=\"&#13;\">&lt;&#13;\r\n&gt;&#13;"
            "&#13;</a>",
            "<a b=\"&quot;&#13;\n&amp;\" c=\"&#13;\">&lt;&#13;\n&gt;&#13;&#13;</a>\n"},
        CarriageReturnCase{"in_a_kept_outfit",
                           "<SliderSetInfo version=\"1\">\r\n<SliderSet name=\"Kept&#13;\">"
                           "<Shape target=\"T&#13;\">Top&#13;</Shape><!-- c -->"
                           "<![CDATA[d]]></SliderSet>\r\n</SliderSetInfo>",
                           "<SliderSetInfo version=\"1\">\n    <SliderSet name=\"Kept&#13;\">\n"
                           "        <Shape target=\"T&#13;\">Top&#13;</Shape>\n"
                           "        <!-- c --><![CDATA[d]]></SliderSet>\n</SliderSetInfo>\n"},
        // Longer than the printer's buffer, which such a text passes by.
        CarriageReturnCase{"at_both_ends_of_a_long_text", "<a>&#13;" + long_text + "&#13;</a>",
                           "<a>&#13;" + long_text + "&#13;</a>\n"}),
    [](const ::testing::TestParamInfo<CarriageReturnCase>& info) { return info.param.label; });

// A text of white space alone comes only from references: written as it is,
// it would read back as no text at all (a DataFolder of " " as none, on
// which BodySlide fails).
INSTANTIATE_TEST_SUITE_P(
    WhiteSpaceAlone, SaveCarriageReturnTest,
    ::testing::Values(
        CarriageReturnCase{"a_space", "<a>&#32;</a>", "<a>&#32;</a>\n"},
        CarriageReturnCase{"a_line_feed_and_a_tab", "<a>&#10;&#9;</a>", "<a>&#10;\t</a>\n"},
        CarriageReturnCase{"spaces_around_a_reference", "<a>  &#32; </a>", "<a>&#32;   </a>\n"},
        CarriageReturnCase{"a_carriage_return_first", "<a>&#13;&#32;</a>", "<a>&#13; </a>\n"},
        CarriageReturnCase{"in_a_kept_outfit",
                           "<SliderSetInfo version=\"1\"><SliderSet name=\"Kept\">"
                           "<DataFolder>&#32;</DataFolder><Shape a=\" \">x</Shape>"
                           "</SliderSet></SliderSetInfo>",
                           "<SliderSetInfo version=\"1\">\n    <SliderSet name=\"Kept\">\n"
                           "        <DataFolder>&#32;</DataFolder>\n"
                           "        <Shape a=\" \">x</Shape>\n    </SliderSet>\n"
                           "</SliderSetInfo>\n"},
        // Only a text of white space alone: one with more in it, and CDATA,
        // read back as they are printed.
        CarriageReturnCase{"white_space_around_a_word", "<a> &#32;x </a>", "<a>  x </a>\n"},
        CarriageReturnCase{"cdata_of_a_space", "<a><![CDATA[ ]]></a>", "<a><![CDATA[ ]]></a>\n"}),
    [](const ::testing::TestParamInfo<CarriageReturnCase>& info) { return info.param.label; });

// The whole run into a project that holds a carriage return in an outfit it
// keeps, with settings that hold one too.
TEST_F(SaveDocumentTest, KeptOutfitAndSettingsWithCarriageReturnsReadBackAsTheyWere) {
    const std::string existing =
        "<SliderSetInfo version=\"1\">\n"
        "    <SliderSet name=\"Kept&#13;\">\n"
        "        <Shape target=\"Top&#13;&#10;\">Top&#xD;</Shape>\n"
        "    </SliderSet>\n"
        "</SliderSetInfo>\n";
    write_file(target, existing);
    auto before = parse_project(existing);
    auto source = parse_project("<SliderSet name=\"In\"/>");
    const RunSettings settings{"a.osp",        "In",           "b.osp", "In",   "mesh\r.nif",
                               target.c_str(), "data\rfolder", "out",   "name", "Merged\r"};
    Failure failure;
    ASSERT_TRUE(build_output_project(
        merge_outfits(*source->FirstChildElement(), *source->FirstChildElement()), settings, {},
        failure))
        << reason_text(failure.reason);
    auto after = parse_project(read_file(target));
    const tinyxml2::XMLElement* root = after->FirstChildElement("SliderSetInfo");
    ASSERT_NE(root, nullptr);
    const tinyxml2::XMLElement* kept = root->FirstChildElement("SliderSet");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(print_compact(*kept),
              print_compact(*before->FirstChildElement()->FirstChildElement("SliderSet")));
    const tinyxml2::XMLElement* merged = kept->NextSiblingElement("SliderSet");
    ASSERT_NE(merged, nullptr);
    EXPECT_STREQ(merged->Attribute("name"), "Merged\r");
    EXPECT_STREQ(merged->FirstChildElement("DataFolder")->GetText(), "data\rfolder");
    EXPECT_STREQ(merged->FirstChildElement("SourceFile")->GetText(), "mesh\r.nif");
}

}  // namespace
