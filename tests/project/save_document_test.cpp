#include "project/save_document.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "replace/replace_file.h"
#include "support/test_support.h"

namespace {

using test_support::read_file;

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

TEST_F(SaveDocumentTest, SavedDocumentHoldsTheBytesOfSaveFile) {
    auto document = test_support::parse_project(
        "<?xml version=\"1.0\"?><SliderSetInfo version=\"1\"><!-- c --><SliderSet name=\"a &amp; "
        "b\"><Shape target=\"x\">text  with  spaces &lt;&gt;</Shape><![CDATA[raw <x>]]>"
        "<Slider name=\"S\" invert=\"false\"><Data/></Slider><Empty/></SliderSet>"
        "</SliderSetInfo>");
    std::string reference = path_of("reference.osp");
    ASSERT_EQ(document->SaveFile(reference.c_str()), tinyxml2::XML_SUCCESS);
    ReplacementFile file(target.c_str());
    std::string reason;
    ASSERT_TRUE(save_document(*document, file, reason)) << reason;
    EXPECT_EQ(read_file(target), read_file(reference));
}

}  // namespace
